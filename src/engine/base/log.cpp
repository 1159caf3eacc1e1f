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
LogState& GetLogState() {
    static LogState state;
    return state;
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
        Log::Listener l = s.listeners[i].listener;
        l(text);
    }
    s.writing = false;
}
}  // namespace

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
            if (colored)
                out += "\033[0m";
            colored = false;
        } else if (tag != "b" && tag != "/b" && tag != "i" && tag != "/i") {
            out += text[i++];  // not markup: a plain '<'
            continue;
        }
        i = close + 1;
    }
    if (colored)
        out += "\033[0m";
    return out;
}

void Log::Write(std::string_view text) {
    LogState& s = GetLogState();
    if (!s.quiet) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fputc('\n', stderr);
    }
    Tell(s, text);
}

void Log::Note(std::string_view text) {
    LogState& s = GetLogState();
    if (!s.quiet) {
        const std::string shown = RenderMarkup(text, isatty(fileno(stdout)) != 0);
        std::fwrite(shown.data(), 1, shown.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    Tell(s, text);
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
