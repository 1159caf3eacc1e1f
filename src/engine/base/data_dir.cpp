#include "engine/base/data_dir.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

void DataDir::Set(std::filesystem::path dir) {
    DataDirPath() = std::move(dir);
    DataDirMade() = false;
    Settings::ReloadForTests();  // the store belongs to the folder it was read from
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
}  // namespace

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view contents,
                         std::string_view area) {
    const std::string what = std::string(area) + ": cannot write " + path.string() + ": ";
    if (path.empty() || !path.has_filename()) {
        Log::Write(what + "not a file name");
        return false;
    }
    // The temporary name is per process, so two runs writing the same file never share one.
    std::filesystem::path temp = path;
    temp += ".tmp-" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        Log::Write(what + std::strerror(errno));
        return false;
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
    DataDir::NotifyChanged();
    return true;
}

}  // namespace Kelvara
