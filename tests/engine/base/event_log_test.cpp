/*
 * Checks the event log by its exact bytes: a fixed number of clock steps is taken, events of three
 * kinds are written, and the whole file is compared with the expected text. The clock and the log
 * are shared by the process, so the test resets the first and closes the second before it ends. A
 * second test covers a path that cannot be created.
 */
#include "engine/base/event_log.h"

#include <gtest/gtest.h>

#include "engine/base/clock.h"
#include "engine/base/json.h"
#include "engine/base/log.h"
#include "log_capture.h"
#include "temp_dir.h"

namespace Kelvara {
namespace {

TEST(EventLog, WritesOneLineAPublicationWithTimeAndFrame) {
    Testing::TempDir dir;
    Testing::LogCapture quiet;
    const auto file = dir.Path() / "events.jsonl";
    Time::Reset();
    EventLog::WriteEvent("Ignored.WhileClosed", {});
    ASSERT_TRUE(EventLog::Open(file));
    EXPECT_TRUE(EventLog::IsOpen());
    // 211 steps must come out as 3.517 s, rounded to milliseconds, on every line below.
    for (int i = 0; i < 211; ++i)
        Time::Advance(Time::kSimulatedFrame);
    EventLog::WriteEvent("MainEvents.GameStarted", nlohmann::ordered_json::array());
    EventLog::WriteEvent("GameStepsEvents.X",
                         {Json::FromVec3({0.1f, 2, -3.5f}), Json::FromRgba({1, 0.5f, 0, 1})});
    // The caller's "t" of 99 must not reach the file: the line keeps the clock's 3.517.
    EventLog::WritePlatform("sound", {{"name", "put"}, {"volume", 1}, {"t", 99}});
    // An ordinary log message also lands in the open event file, as a "log" platform line with its
    // quotes escaped.
    Log::Write("hello \"there\"");
    EventLog::Close();
    EXPECT_FALSE(EventLog::IsOpen());
    EventLog::WriteEvent("Ignored.AfterClose", {});
    Time::Reset();

    EXPECT_EQ(Testing::ReadText(file),
              "{\"t\":3.517,\"frame\":211,\"event\":\"MainEvents.GameStarted\",\"args\":[]}\n"
              "{\"t\":3.517,\"frame\":211,\"event\":\"GameStepsEvents.X\",\"args\":[[0.1,2.0,-3."
              "5],[1.0,0.5,0.0,1.0]]}\n"
              "{\"t\":3.517,\"frame\":211,\"platform\":\"sound\",\"name\":\"put\",\"volume\":1}\n"
              "{\"t\":3.517,\"frame\":211,\"platform\":\"log\",\"text\":\"hello \\\"there\\\"\"}"
              "\n");
}

TEST(EventLog, AFileThatCannotBeMadeIsReported) {
    Testing::LogCapture log;
    EXPECT_FALSE(EventLog::Open("/nonexistent-folder/events.jsonl"));
    EXPECT_FALSE(EventLog::IsOpen());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("events: cannot create /nonexistent-folder/events.jsonl"),
              std::string::npos);
}

}  // namespace
}  // namespace Kelvara
