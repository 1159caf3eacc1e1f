/*
 * Sends a message to its stream first and then to the registered listeners, all through one shared
 * state. Text bound for stderr has control characters and malformed bytes escaped, while text
 * bound for stdout has its markup turned into terminal colours or dropped. Listeners get the
 * unaltered text, even when quiet mode silences both streams. A message logged from inside a
 * listener still reaches its stream but is passed to no listener.
 */
#include "engine/base/log.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace Kelvara {

// ---- Log --------------------------------------------------------------------------------
namespace {
struct LogState {
    struct Entry {
        int id;
        Log::Listener listener;
    };
    std::vector<Entry> listeners;
    int nextId = 1;
    bool quiet = false;
    bool writing = false;  // a listener that logs must not recurse forever
};
// Built on first use, so code that logs during static initialisation finds it ready.
LogState& GetLogState() {
    static LogState state;
    return state;
}

// The length of the well-formed UTF-8 sequence at `text[i]`, or 0.
size_t SequenceLength(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b = byte(i);
    size_t n = 0;
    unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
    if (b < 0x80)
        return 1;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        low = b == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
        high = b == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        low = b == 0xF0 ? 0x90 : 0x80;
        high = b == 0xF4 ? 0x8F : 0xBF;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    // The length test comes first so that byte(i + 1) is not read past the end. E2 82 AC gives 3;
    // cut off after 82, it gives 0.
    if (i + n > text.size() || byte(i + 1) < low || byte(i + 1) > high)
        return 0;
    for (size_t k = 2; k < n; ++k)
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
    return n;
}

void AppendHex(std::string& out, const char* prefix, unsigned value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += prefix;
    out += kDigits[(value >> 4) & 0xF];
    out += kDigits[value & 0xF];
}
// The colours a terminal can draw, by their rich-text names.
const char* AnsiColor(std::string_view name) {
    static constexpr std::pair<std::string_view, const char*> kColors[] = {
        {"black", "\033[30m"},  {"red", "\033[31m"},   {"green", "\033[32m"},
        {"yellow", "\033[33m"}, {"blue", "\033[34m"},  {"magenta", "\033[35m"},
        {"cyan", "\033[36m"},   {"white", "\033[37m"}, {"orange", "\033[33m"},
        {"purple", "\033[35m"}, {"grey", "\033[90m"},  {"gray", "\033[90m"}};
    for (const auto& [n, code] : kColors) {
        if (n == name)
            return code;
    }
    return nullptr;
}

void Tell(LogState& s, std::string_view text) {
    if (s.writing)
        return;
    s.writing = true;
    // By index: a listener may remove itself (or add another) while we go through them.
    for (size_t i = 0; i < s.listeners.size(); ++i) {
        // The copy keeps the callable alive if the listener removes itself, or if adding another
        // makes the vector reallocate during the call.
        Log::Listener l = s.listeners[i].listener;
        l(text);
    }
    s.writing = false;
}
}  // namespace

std::string Log::Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t n = SequenceLength(text, i);
        const auto b = static_cast<unsigned char>(text[i]);
        if (n == 0) {
            AppendHex(out, "\\x", b);
            // Stepping over a single byte lets a valid sequence right after a bad byte still be
            // recognised.
            ++i;
            continue;
        }
        if (n == 1 && (b < 0x20 || b == 0x7F)) {
            AppendHex(out, "\\x", b);
        } else if (n == 2 && b == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            // U+0080..U+009F: the C1 controls, which some terminals take as escapes too.
            AppendHex(out, "\\u00", static_cast<unsigned char>(text[i + 1]));
        } else {
            out.append(text.substr(i, n));
        }
        i += n;
    }
    return out;
}

std::string Log::RenderMarkup(std::string_view text, bool ansi) {
    std::string out;
    out.reserve(text.size());
    bool colored = false;
    size_t i = 0;
    while (i < text.size()) {
        const size_t close = text[i] == '<' ? text.find('>', i) : std::string_view::npos;
        if (close == std::string_view::npos) {
            out += text[i++];
            continue;
        }
        const std::string_view tag = text.substr(i + 1, close - i - 1);
        if (tag.starts_with("color=")) {
            if (const char* code = ansi ? AnsiColor(tag.substr(6)) : nullptr) {
                out += code;
                colored = true;
            }
        } else if (tag == "/color") {
            // The reset ends all colour, so colours do not nest: after an inner close the text is
            // plain, and the outer close adds nothing.
            if (colored)
                out += "\033[0m";
            colored = false;
        } else if (tag != "b" && tag != "/b" && tag != "i" && tag != "/i") {
            // Only the bracket is copied and scanning resumes at the next character. In "a < b"
            // followed by a bold tag, the first candidate runs up to the bold tag's '>' and fails,
            // yet the bold tag itself is still found and stripped.
            out += text[i++];  // not markup: a plain '<'
            continue;
        }
        i = close + 1;
    }
    // An unclosed colour must not spill into whatever the terminal prints next.
    if (colored)
        out += "\033[0m";
    return out;
}

void Log::Write(std::string_view text) {
    LogState& s = GetLogState();
    if (!s.quiet) {
        const std::string shown = Printable(text);
        std::fwrite(shown.data(), 1, shown.size(), stderr);
        std::fputc('\n', stderr);
    }
    Tell(s, text);
}

void Log::Note(std::string_view text) {
    LogState& s = GetLogState();
    if (!s.quiet) {
        // Tested on each call, so output redirected to a file or pipe gets no colour codes from
        // the tags.
        const std::string shown = RenderMarkup(text, isatty(fileno(stdout)) != 0);
        std::fwrite(shown.data(), 1, shown.size(), stdout);
        std::fputc('\n', stdout);
        // A redirected stdout is usually block-buffered; the flush makes the line appear at once.
        std::fflush(stdout);
    }
    Tell(s, text);
}

int Log::AddListener(Listener listener) {
    LogState& s = GetLogState();
    // Ids count up and are not reused after a removal, so a stale id cannot remove a newer
    // listener.
    const int id = s.nextId++;
    s.listeners.push_back({id, std::move(listener)});
    return id;
}

void Log::RemoveListener(int id) {
    auto& ls = GetLogState().listeners;
    for (auto it = ls.begin(); it != ls.end(); ++it) {
        if (it->id == id) {
            // Erasing invalidates the iterator, so the loop must end here. An unknown id changes
            // nothing.
            ls.erase(it);
            return;
        }
    }
}

void Log::SetQuiet(bool quiet) {
    GetLogState().quiet = quiet;
}

bool Log::IsQuiet() {
    return GetLogState().quiet;
}

}  // namespace Kelvara
