#include "engine/base/analytics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>

#include "engine/base/data_dir.h"
#include "engine/base/event_log.h"
#include "engine/base/log.h"

namespace Kelvara {

namespace {

nlohmann::ordered_json ParamsJson(const AnalyticsParams& params) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    // A named pair rather than a structured binding: Clang 14 cannot capture those.
    for (const auto& item : params.GetItems()) {
        const auto& key = item.first;
        std::visit([&j, &key](const auto& v) { j[key] = v; }, item.second);
    }
    return j;
}

// Appends `lines` to a regular file, all of them or none: a write cut short (a full disk) is
// cut back to where the file ended, so no torn report is left for the next line to run into.
// Anything else at the name (a folder, a pipe nobody reads, a device) is refused without
// waiting on it. Returns why it failed, or "" once written.
std::string AppendWhole(const std::filesystem::path& path, std::string_view lines) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "is not a regular file";
    // Non-blocking, so a pipe put there after the look above cannot hold the game up either.
    const int fd = ::open(path.c_str(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (fd < 0)
        return std::strerror(errno);
    std::string why;
    if (::fstat(fd, &st) != 0) {
        why = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        why = "is not a regular file";
    } else {
        const off_t before = st.st_size;
        const char* p = lines.data();
        size_t left = lines.size();
        while (left > 0) {
            const ssize_t n = ::write(fd, p, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                why = n < 0 ? std::strerror(errno) : "nothing written";
                break;
            }
            p += n;
            left -= size_t(n);
        }
        if (!why.empty() && left < lines.size() && ::ftruncate(fd, before) != 0)
            why += std::string(", and the part written could not be taken back (") +
                   std::strerror(errno) + ")";
    }
    if (::close(fd) != 0 && why.empty())
        why = std::strerror(errno);
    return why;
}

// Appends to <data>/analytics.jsonl on every send. The file is opened per send: sends are rare
// (two a level) and the data folder may change between them (tests, --data-dir).
class FileAnalyticsService : public AnalyticsService {
public:
    void Initialize() override { initialized_ = true; }
    bool IsInitialized() const override { return initialized_; }

    void ReportEvent(std::string_view name, const AnalyticsParams& params) override {
        ++reports_;
        pending_ += Analytics::FormatReport(name, params);
        pending_ += '\n';
        if (EventLog::IsOpen())
            EventLog::WritePlatform("analytics",
                                    {{"name", std::string(name)}, {"params", ParamsJson(params)}});
    }

    void SendEventsNow() override {
        if (pending_.empty())
            return;
        const std::filesystem::path path = DataDir::Get() / "analytics.jsonl";
        const std::string why = AppendWhole(path, pending_);
        pending_.clear();
        if (!why.empty() && !saidFailure_) {
            saidFailure_ = true;
            Log::Write("analytics: cannot write " + path.string() + ": " + why +
                       "; reports are dropped");
        }
    }

    int GetReportCount() const override { return reports_; }

private:
    std::string pending_;
    int reports_ = 0;
    bool initialized_ = false;
    bool saidFailure_ = false;
};

// Nothing on our platforms stands behind the second service; it only keeps its state.
class SilentAnalyticsService : public AnalyticsService {
public:
    void Initialize() override { initialized_ = true; }
    bool IsInitialized() const override { return initialized_; }
    void ReportEvent(std::string_view, const AnalyticsParams&) override { ++reports_; }
    void SendEventsNow() override {}
    int GetReportCount() const override { return reports_; }

private:
    int reports_ = 0;
    bool initialized_ = false;
};

std::unique_ptr<AnalyticsService>& Primary() {
    static std::unique_ptr<AnalyticsService> service;
    return service;
}
std::unique_ptr<AnalyticsService>& Second() {
    static std::unique_ptr<AnalyticsService> service;
    return service;
}

}  // namespace

AnalyticsService& Analytics::GetInstance() {
    if (!Primary()) {
        Primary() = std::make_unique<FileAnalyticsService>();
        Primary()->Initialize();  // our reporting service needs no set-up of its own
    }
    return *Primary();
}

AnalyticsService& Analytics::GetSecondService() {
    if (!Second())
        Second() = std::make_unique<SilentAnalyticsService>();
    return *Second();
}

void Analytics::SetInstance(std::unique_ptr<AnalyticsService> service) {
    Primary() = std::move(service);
}

void Analytics::SetSecondService(std::unique_ptr<AnalyticsService> service) {
    Second() = std::move(service);
}

std::string Analytics::FormatReport(std::string_view name, const AnalyticsParams& params) {
    nlohmann::ordered_json line = nlohmann::ordered_json::object();
    line["name"] = std::string(name);
    line["params"] = ParamsJson(params);
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace Kelvara
