#include "engine/base/log.h"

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
}  // namespace

std::string Log::Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t n = SequenceLength(text, i);
        const auto b = static_cast<unsigned char>(text[i]);
        if (n == 0) {
            AppendHex(out, "\\x", b);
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

void Log::Write(std::string_view text) {
    LogState& s = GetLogState();
    if (!s.quiet) {
        const std::string shown = Printable(text);
        std::fwrite(shown.data(), 1, shown.size(), stderr);
        std::fputc('\n', stderr);
    }
    if (s.writing)
        return;
    s.writing = true;
    // By index: a listener may remove itself (or add another) while we go through them.
    for (size_t i = 0; i < s.listeners.size(); ++i) {
        Listener l = s.listeners[i].listener;
        l(text);
    }
    s.writing = false;
}

int Log::AddListener(Listener listener) {
    LogState& s = GetLogState();
    const int id = s.nextId++;
    s.listeners.push_back({id, std::move(listener)});
    return id;
}

void Log::RemoveListener(int id) {
    auto& ls = GetLogState().listeners;
    for (auto it = ls.begin(); it != ls.end(); ++it) {
        if (it->id == id) {
            ls.erase(it);
            return;
        }
    }
}

void Log::SetQuiet(bool quiet) {
    GetLogState().quiet = quiet;
}

}  // namespace Kelvara
