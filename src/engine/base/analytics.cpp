#include "engine/base/analytics.h"

#include <cerrno>
#include <cstdio>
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
        // One write of whole lines, so a crash leaves no half report behind a good one.
        std::FILE* f = std::fopen(path.c_str(), "a");
        bool ok = f != nullptr;
        int err = ok ? 0 : errno;
        if (ok && std::fwrite(pending_.data(), 1, pending_.size(), f) != pending_.size()) {
            ok = false;
            err = errno;
        }
        if (ok && std::fflush(f) != 0) {
            ok = false;
            err = errno;
        }
        if (f != nullptr && std::fclose(f) != 0 && ok) {
            ok = false;
            err = errno;
        }
        pending_.clear();
        if (!ok && !saidFailure_) {
            saidFailure_ = true;
            Log::Write("analytics: cannot write " + path.string() + ": " + std::strerror(err) +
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
