#pragma once
// Analytics: named reports with integer and string parameters, buffered until a send.
//
// Implemented: [x] the reporting service: on every send its reports are appended to
//                  <data>/analytics.jsonl, one {"name":...,"params":{...}} a line, keys in the
//                  order they were added  [x] an event log line per report
//              [x] a second service that is only initialised (it has no back end here)
//              [ ] a network back end
//
// A report that cannot be written (a full disk, a folder or a pipe at the file's name) is said
// once on the log and dropped, and the file keeps only whole lines; play goes on.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace Kelvara {

// The parameters of one report, in the order they were added.
class AnalyticsParams {
public:
    using Value = std::variant<int32_t, std::string>;
    void Add(std::string key, int32_t value) { items_.emplace_back(std::move(key), value); }
    void Add(std::string key, std::string value) {
        items_.emplace_back(std::move(key), std::move(value));
    }
    void Add(std::string key, const char* value) { Add(std::move(key), std::string(value)); }
    const std::vector<std::pair<std::string, Value>>& GetItems() const { return items_; }

private:
    std::vector<std::pair<std::string, Value>> items_;
};

class AnalyticsService {
public:
    virtual ~AnalyticsService() = default;
    virtual void Initialize() = 0;
    virtual bool IsInitialized() const = 0;
    virtual void ReportEvent(std::string_view name, const AnalyticsParams& params) = 0;
    // Hands the buffered reports on now.
    virtual void SendEventsNow() = 0;
    // Reports seen since start (tests and the state of the second service).
    virtual int GetReportCount() const = 0;
};

namespace Analytics {
// The reporting service, writing into the data folder of the moment of each send.
AnalyticsService& GetInstance();
// The second service: initialised at start-up, never handed a report.
AnalyticsService& GetSecondService();
// Replaces a service (tests); nullptr puts the built-in one back.
void SetInstance(std::unique_ptr<AnalyticsService> service);
void SetSecondService(std::unique_ptr<AnalyticsService> service);
// One report as its analytics.jsonl line, without the newline.
std::string FormatReport(std::string_view name, const AnalyticsParams& params);
}  // namespace Analytics

}  // namespace Kelvara
