/*
 * Holds the process-wide state behind the log, the data folder and the application shell, each in
 * a function-local static that is built on first use. Requests for a scene reload or a screen
 * capture are only recorded here; the frame loop collects them later through the AppState Take
 * functions, which clear them as they are read. The data folder is created lazily, and files are
 * replaced by writing a temporary one and renaming it. Failures in both are reported through the
 * log.
 */
#include "platform/app.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/base/app_state.h"
#include "platform/settings.h"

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

// Quiet silences stderr only. A line logged from inside a listener still reaches stderr, but the
// writing flag keeps it from the listeners, which ends the recursion after one level.
void Log::Write(std::string_view text) {
    LogState& s = GetLogState();
    if (!s.quiet) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fputc('\n', stderr);
    }
    if (s.writing)
        return;
    s.writing = true;
    // By index: a listener may remove itself (or add another) while we go through them.
    for (size_t i = 0; i < s.listeners.size(); ++i) {
        // The call runs on a copy, since the listener may erase its own entry or grow the vector,
        // and either could destroy the function while it is running.
        Listener l = s.listeners[i].listener;
        l(text);
    }
    s.writing = false;
}

int Log::AddListener(Listener listener) {
    LogState& s = GetLogState();
    // Ids count up from 1 and are not handed out again, so removing an id a second time finds
    // nothing and does nothing.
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

// ---- Data folder ------------------------------------------------------------------------
namespace {
std::filesystem::path& DataDirPath() {
    static std::filesystem::path path;
    return path;
}
bool& DataDirMade() {
    static bool made = false;
    return made;
}

std::filesystem::path DefaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored and HOME is tried next, so this setting cannot make the
    // folder depend on the working directory.
    if (xdg != nullptr && xdg[0] == '/')
        return std::filesystem::path(xdg) / "kelvara";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        return std::filesystem::path(home) / ".local" / "share" / "kelvara";
    // No home at all (a bare container): keep the files beside the process, not nowhere.
    return std::filesystem::current_path() / "kelvara-data";
}
}  // namespace

const std::filesystem::path& DataDir::Get() {
    std::filesystem::path& path = DataDirPath();
    if (path.empty())
        path = DefaultDataDir();
    if (!DataDirMade()) {
        // Set before the attempt, so a failure is logged once instead of on each call, and a log
        // listener that asks for the folder does not start the creation again.
        DataDirMade() = true;
        std::error_code ec;
        std::filesystem::create_directories(path, ec);
        if (ec)
            Log::Write("data: cannot create " + path.string() + ": " + ec.message());
    }
    return path;
}

void DataDir::Set(std::filesystem::path dir) {
    DataDirPath() = std::move(dir);
    // Makes the next Get create the new folder. The path is already replaced by the time the
    // settings reload below.
    DataDirMade() = false;
    Settings::ReloadForTests();  // the store belongs to the folder it was read from
}

// ---- Atomic file writes -----------------------------------------------------------------
namespace {
// write may take only part of the data, so the loop advances by what was accepted: 10 bytes with 4
// taken leaves 6 for the next round. On failure errno is left for the caller to read.
bool WriteAll(int fd, std::string_view contents) {
    const char* p = contents.data();
    size_t left = contents.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= size_t(n);
    }
    return true;
}

void SyncFolder(const std::filesystem::path& folder) {
    // Makes the rename itself durable; a folder that cannot be opened is no reason to fail.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}
}  // namespace

// The order matters: data is written and synced before the rename, so the target name never points
// at contents still waiting to reach the disk. Up to the rename an error leaves the old target
// untouched.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view contents,
                         std::string_view area) {
    const std::string what = std::string(area) + ": cannot write " + path.string() + ": ";
    if (path.empty() || !path.has_filename()) {
        Log::Write(what + "not a file name");
        return false;
    }
    // The temporary name is per process, so two runs writing the same file never share one.
    std::filesystem::path temp = path;
    // With process id 42, "save.json" becomes "save.json.tmp-42". Being in the same folder keeps
    // the rename within one file system.
    temp += ".tmp-" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        Log::Write(what + std::strerror(errno));
        return false;
    }
    bool ok = WriteAll(fd, contents);
    // Saved at once, because the later close and unlink calls can overwrite errno before the
    // message is built.
    int err = ok ? 0 : errno;
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        err = errno;
    }
    // The close runs even after a failed write, so the descriptor is not leaked, but its own error
    // counts only when nothing failed earlier.
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        Log::Write(what + std::strerror(err));
        return false;
    }
    SyncFolder(path.parent_path());
    return true;
}

// ---- Application ------------------------------------------------------------------------
namespace {
struct AppData {
    PlatformBackend* backend = nullptr;
    bool reloadRequested = false;
    std::function<void(Scene&)> assembler;
    std::vector<std::filesystem::path> captures;
};
AppData& GetAppData() {
    static AppData data;
    return data;
}
}  // namespace

PlatformBackend* App::Backend() {
    return GetAppData().backend;
}
// The pointer is kept without ownership, so the back end must outlive its use here or be replaced
// with nullptr first.
void App::SetBackend(PlatformBackend* backend) {
    GetAppData().backend = backend;
}

int App::ScreenWidth() {
    PlatformBackend* b = GetAppData().backend;
    return b != nullptr ? b->ScreenWidth() : 1080;
}

int App::ScreenHeight() {
    PlatformBackend* b = GetAppData().backend;
    return b != nullptr ? b->ScreenHeight() : 1920;
}

void App::RequestSceneReload() {
    GetAppData().reloadRequested = true;
}
bool App::IsSceneReloadRequested() {
    return GetAppData().reloadRequested;
}
void App::SetSceneAssembler(std::function<void(Scene&)> assemble) {
    GetAppData().assembler = std::move(assemble);
}

void App::RequestScreenCapture(std::filesystem::path file) {
    GetAppData().captures.push_back(std::move(file));
}

// Reads and clears in one step, so several requests before this call lead to one reload.
bool AppState::TakeSceneReloadRequest() {
    return std::exchange(GetAppData().reloadRequested, false);
}

const std::function<void(Scene&)>& AppState::SceneAssembler() {
    return GetAppData().assembler;
}

// The caller's old entries are dropped first; otherwise the swap would queue them as new captures.
void AppState::TakeScreenCaptures(std::vector<std::filesystem::path>& out) {
    out.clear();
    std::swap(out, GetAppData().captures);
}

void AppState::ResetForTests() {
    GetAppData() = AppData{};
}

}  // namespace Kelvara
