/*
 * Appends JSON objects, one per line, to a single log file held in a function-local static. Open
 * must succeed before anything is recorded; until then both writers return early. Each writer
 * starts from the shared header, adds its own keys and hands the object to one output routine.
 * While open, the log also listens to the program's text log, so those messages land among the
 * events in order.
 */
#include "engine/base/event_log.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/base/clock.h"
#include "engine/base/log.h"

namespace Kelvara::EventLog {

namespace {

struct LogFile {
    std::FILE* file = nullptr;
    std::filesystem::path path;
    // 0 means no listener is registered; Close relies on that.
    int logListener = 0;
    bool failed = false;  // reported once, then the log stays silent
};

LogFile& Get() {
    static LogFile f;
    return f;
}

// Simulated time to the millisecond: frame n at n / 60 s prints as 3.517, the same everywhere.
double RoundedTime() {
    return std::round(Time::GetTimeExact() * 1000.0) / 1000.0;
}

void WriteLine(const nlohmann::ordered_json& line) {
    LogFile& f = Get();
    if (f.file == nullptr)
        return;
    // Invalid UTF-8 is replaced rather than thrown on, so a malformed string cannot abort the
    // caller.
    const std::string text =
        line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    // Flushed every line: when the game crashes, the log shows what led up to it.
    if (std::fputs(text.c_str(), f.file) < 0 || std::fputc('\n', f.file) == EOF ||
        std::fflush(f.file) != 0) {
        if (!f.failed) {
            f.failed = true;
            const int err = errno;
            std::FILE* broken = f.file;
            f.file = nullptr;  // the log line below must not come back here
            Log::Write("events: writing " + f.path.string() + " failed: " + std::strerror(err));
            // Restored so that later lines are still tried and Close can release the handle; the
            // failed flag stays set and makes Close return false.
            f.file = broken;
        }
    }
}

nlohmann::ordered_json Header() {
    nlohmann::ordered_json line = nlohmann::ordered_json::object();
    line["t"] = RoundedTime();
    line["frame"] = Time::FrameCount();
    return line;
}

}  // namespace

bool Open(const std::filesystem::path& file) {
    // Ends any earlier log first, so a failed open leaves none active.
    Close();
    LogFile& f = Get();
    f.file = std::fopen(file.c_str(), "w");
    if (f.file == nullptr) {
        Log::Write("events: cannot create " + file.string() + ": " + std::strerror(errno));
        return false;
    }
    f.path = file;
    f.failed = false;
    f.logListener = Log::AddListener([](std::string_view text) {
        WritePlatform("log", {{"text", std::string(text)}});
    });
    return true;
}

bool Close() {
    LogFile& f = Get();
    // Unhooked before the file is closed, so the failure message below cannot be written to a
    // closed stream.
    if (f.logListener != 0)
        Log::RemoveListener(f.logListener);
    f.logListener = 0;
    bool ok = !f.failed;
    if (f.file != nullptr && std::fclose(f.file) != 0 && ok) {
        ok = false;
        Log::Write("events: closing " + f.path.string() + " failed: " + std::strerror(errno));
    }
    f.file = nullptr;
    f.failed = false;
    return ok;
}

bool IsOpen() {
    return Get().file != nullptr;
}

void WriteEvent(std::string_view fullName, const nlohmann::ordered_json& args) {
    if (!IsOpen())
        return;
    nlohmann::ordered_json line = Header();
    line["event"] = fullName;
    // A null argument list is written as [], keeping "args" an array for events without arguments.
    line["args"] = args.is_null() ? nlohmann::ordered_json::array() : args;
    WriteLine(line);
}

void WritePlatform(std::string_view kind, const nlohmann::ordered_json& fields) {
    if (!IsOpen())
        return;
    nlohmann::ordered_json line = Header();
    line["platform"] = kind;
    if (fields.is_object()) {
        for (const auto& [key, value] : fields.items()) {
            // Assigning these keys would overwrite the header's values.
            if (key != "t" && key != "frame" && key != "platform")
                line[key] = value;
        }
    } else if (!fields.is_null()) {
        // A bare value such as 5 becomes "value":5.
        line["value"] = fields;
    }
    WriteLine(line);
}

}  // namespace Kelvara::EventLog
