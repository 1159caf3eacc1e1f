#include "engine/base/data_dir.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "engine/base/log.h"
#include "engine/base/settings.h"

namespace Kelvara {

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
        DataDirMade() = true;
        std::error_code ec;
        std::filesystem::create_directories(path, ec);
        if (ec)
            Log::Write("data: cannot create " + path.string() + ": " + ec.message());
    }
    return path;
}

namespace {
void (*&ChangeListener())() {
    static void (*listener)() = nullptr;
    return listener;
}
}  // namespace

void DataDir::SetChangeListener(void (*listener)()) {
    ChangeListener() = listener;
}

void DataDir::NotifyChanged() {
    if (ChangeListener() != nullptr)
        ChangeListener()();
}

// ---- Atomic file writes -----------------------------------------------------------------
namespace {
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

// An already open descriptor the path names (/dev/stdout, /dev/fd/3...), or -1.
int NamedDescriptor(const std::filesystem::path& path) {
    const std::string p = path.string();
    if (p == "/dev/stdout")
        return 1;
    if (p == "/dev/stderr")
        return 2;
    for (std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        if (p.rfind(prefix, 0) == 0 && p.size() > prefix.size() && p.size() < prefix.size() + 6 &&
            p.find_first_not_of("0123456789", prefix.size()) == std::string::npos)
            return std::stoi(p.substr(prefix.size()));
    }
    return -1;
}

// Where a write to `path` really goes: symbolic links followed, so a linked settings file
// stays a link and its target is what changes. A dangling link names the file to create.
std::filesystem::path RealTarget(const std::filesystem::path& path) {
    std::filesystem::path p = path;
    std::error_code ec;
    for (int hops = 0; hops < 40 && NamedDescriptor(p) < 0 && std::filesystem::is_symlink(p, ec);
         ++hops) {
        const std::filesystem::path to = std::filesystem::read_symlink(p, ec);
        if (ec)
            break;
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    return p;
}

bool Fail(const std::string& what, int err) {
    Log::Write(what + std::strerror(err));
    return false;
}
}  // namespace

namespace {
constexpr const char* kLockName = ".kelvara.lock";
int& LockFd() {
    static int fd = -1;
    return fd;
}
}  // namespace

bool DataDir::Claim(std::string* error) {
    std::filesystem::path& dir = DataDirPath();
    if (dir.empty())
        dir = DefaultDataDir();
    const std::string where = "data: " + dir.string() + ": ";
    auto fail = [&](const std::string& what) {
        if (error != nullptr)
            *error = where + what;
        return false;
    };
    // Made here rather than in Get, so what is wrong is said once, with its reason.
    DataDirMade() = true;
    std::error_code ec;
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 && !std::filesystem::create_directories(dir, ec) && ec)
        return fail("cannot be created (" + ec.message() + ")");
    if (::stat(dir.c_str(), &st) != 0)
        return fail(std::string("cannot be created (") + std::strerror(errno) + ")");
    if (!S_ISDIR(st.st_mode))
        return fail("is not a folder");
    Release();
    const std::filesystem::path lock = dir / kLockName;
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        // What is in the way is the lock file, not the folder: say which and what it is.
        const int err = errno;
        const std::string named = "data: " + lock.string() + ": ";
        struct stat ls {};
        if (::lstat(lock.c_str(), &ls) != 0)
            return fail(std::string("is not writable (") + std::strerror(err) + ")");
        std::string what;
        if (S_ISDIR(ls.st_mode))
            what = "the game's lock file is a folder; remove it";
        else if (S_ISLNK(ls.st_mode))
            what = "the game's lock file is a symbolic link; remove it";
        else if (!S_ISREG(ls.st_mode))
            what = "the game's lock file is not a regular file; remove it";
        else
            what =
                std::string("the game's lock file cannot be opened (") + std::strerror(err) + ")";
        if (error != nullptr)
            *error = named + what;
        return false;
    }
    // The lock belongs to the open file: it goes with the process, however that ends.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK)
            return fail("is in use by another running game");
        return fail(std::string("cannot be locked (") + std::strerror(err) + ")");
    }
    // root writes anywhere the permissions say no: a test write says what the folder allows.
    if (::faccessat(AT_FDCWD, dir.c_str(), W_OK, AT_EACCESS) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(std::string("is not writable (") + std::strerror(err) + ")");
    }
    LockFd() = fd;
    CleanTemporaries(dir);
    return true;
}

void DataDir::Release() {
    if (LockFd() >= 0)
        ::close(LockFd());
    LockFd() = -1;
}

int DataDir::CleanTemporaries(const std::filesystem::path& dir) {
    // The folder and its designer saves; a broken entry is skipped, never a reason to stop.
    int removed = 0;
    std::error_code ec;
    auto it = std::filesystem::recursive_directory_iterator(
        dir, std::filesystem::directory_options::skip_permission_denied, ec);
    for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it.depth() > 4) {
            it.disable_recursion_pending();
            continue;
        }
        const std::string name = it->path().filename().string();
        if (name.size() <= kTemporarySuffix.size() || !name.ends_with(kTemporarySuffix))
            continue;
        std::error_code fileEc;
        if (it->is_symlink(fileEc))
            continue;
        if (it->is_directory(fileEc)) {
            // An empty folder at a temporary's name would fail every save of its file; one
            // holding anything is not ours to empty, and the save names it.
            it.disable_recursion_pending();
            if (std::filesystem::is_empty(it->path(), fileEc) && !fileEc &&
                std::filesystem::remove(it->path(), fileEc))
                ++removed;
            continue;
        }
        if (it->is_regular_file(fileEc) && std::filesystem::remove(it->path(), fileEc))
            ++removed;
    }
    return removed;
}

bool DataDir::OwnsFile(const std::filesystem::path& file) {
    // The folder as named, not made: a folder that cannot be made is Claim's to report.
    std::filesystem::path& named = DataDirPath();
    if (named.empty())
        named = DefaultDataDir();
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::weakly_canonical(named, ec);
    if (ec)
        return false;
    const std::filesystem::path target =
        std::filesystem::weakly_canonical(std::filesystem::absolute(RealTarget(file), ec), ec);
    if (ec)
        return false;
    const std::filesystem::path rel = target.lexically_relative(dir);
    if (rel.empty() || *rel.begin() == "..")
        return false;
    const std::string first = rel.begin()->string();
    if (first == "." || first == "settings.json" || first == "analytics.jsonl" || first == "GAME" ||
        first == kLockName || first.rfind("settings.json.", 0) == 0)
        return true;
    // A hard link to the settings file is the settings file.
    return std::filesystem::equivalent(target, dir / "settings.json", ec);
}

void DataDir::Set(std::filesystem::path dir) {
    DataDirPath() = std::move(dir);
    DataDirMade() = false;
    Settings::ReloadForTests();  // the store belongs to the folder it was read from
}

std::filesystem::path TemporaryNameFor(const std::filesystem::path& file) {
    std::filesystem::path temp = file;
    temp += kTemporarySuffix;
    return temp;
}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view contents,
                         std::string_view area) {
    const std::string what = std::string(area) + ": cannot write " + path.string() + ": ";
    if (path.empty() || !path.has_filename()) {
        Log::Write(what + "not a file name");
        return false;
    }
    const std::filesystem::path target = RealTarget(path);
    // A terminal, a pipe or a file the process already holds: straight into it.
    if (const int fd = NamedDescriptor(target); fd >= 0) {
        if (!WriteAll(fd, contents))
            return Fail(what, errno);
        return true;
    }
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            Log::Write(what + "is a directory");
            return false;
        }
        if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
            // A device or a pipe is written to, never replaced by a file of the same name.
            const int fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            if (fd < 0)
                return Fail(what, errno);
            const bool ok = WriteAll(fd, contents);
            const int err = errno;
            ::close(fd);
            return ok ? true : Fail(what, err);
        }
        if (!S_ISREG(st.st_mode)) {
            Log::Write(what + "is not a regular file, a terminal or a pipe");
            return false;
        }
    }
    // One fixed temporary name per file: an interrupted save leaves at most that one, which
    // the next save of the file overwrites and the next start removes (CleanTemporaries).
    const std::filesystem::path temp = TemporaryNameFor(target);
    const int fd =
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        // Say it is the temporary that is in the way when it is (a folder at its name).
        const int err = errno;
        struct stat ts {};
        if (::lstat(temp.c_str(), &ts) == 0) {
            Log::Write(what + "its temporary " + temp.string() + " cannot be written (" +
                       std::strerror(err) + ")");
            return false;
        }
        return Fail(what, err);
    }
    bool ok = WriteAll(fd, contents);
    int err = ok ? 0 : errno;
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        err = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && std::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return Fail(what, err);
    }
    SyncFolder(target.parent_path());
    DataDir::NotifyChanged();
    return true;
}

}  // namespace Kelvara
