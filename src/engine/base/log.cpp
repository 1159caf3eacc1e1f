/*
 * Prints log lines to stderr and passes them to registered listeners in the order they were added.
 * All functions share one state object, built on first use, so no set-up call is needed. Ids come
 * from a counter that removal does not rewind, so a stale id removes nothing.
 */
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
}  // namespace

void Log::Write(std::string_view text) {
    LogState& s = GetLogState();
    if (!s.quiet) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fputc('\n', stderr);
    }
    // A line logged by a listener during delivery still reaches stderr above, unless quiet, but
    // goes to no listener.
    if (s.writing)
        return;
    s.writing = true;
    // By index: a listener may remove itself (or add another) while we go through them.
    for (size_t i = 0; i < s.listeners.size(); ++i) {
        // The copy keeps the callable alive while it runs, even if it removes itself or an added
        // listener makes the vector reallocate.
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
