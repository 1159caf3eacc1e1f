/*
 * Checks the level reports from the event bus to the written line: a test publishes LevelStarted
 * and LevelEnd, AnalyticsSystem turns them into reports, and the test reads them back from
 * analytics.jsonl and the event log. The behaviour comes from FeedbackFixture, which builds it
 * over a fresh data folder and steps simulated frames by hand. GameData is shared state that the
 * reports read, so a test sets the level fields it needs before it publishes or asks for the
 * parameters. Time counts from the start event, so the order of start, frames and end decides the
 * reported seconds.
 */
#include "game/services/analytics_system.h"

#include "engine/base/analytics.h"
#include "feedback_fixture.h"
#include "log_capture.h"

namespace Kelvara::FeedbackTest {
namespace {

using AnalyticsSystemTest = FeedbackFixture;

AnalyticsEventBus& AnalyticsBus() {
    return EventSystem::Instance().AnalyticsEvents;
}

constexpr const char* kFirstStart =
    R"({"name":"level_start","params":{"level_number":1,"level_name":"level_1","level_count":1,)"
    R"("level_diff":"easy","level_loop":0,"level_random":0,"level_type":"normal"}})";

TEST_F(AnalyticsSystemTest, AFirstLevelReportsItsStartAndItsFinishKeysInOrder) {
    GameData& d = GameData::Instance();
    d.LevelCount = 1;
    AnalyticsBus().LevelStarted.Publish();
    // Sent at once: the line is in the file before the next frame.
    EXPECT_EQ(Lines(AnalyticsFile()), std::vector<std::string>{kFirstStart});
    // The reported time is cut to whole seconds, so 61.7 gives 61 and not 62. The fraction also
    // keeps the value well away from a whole second, where one frame more or less would change the
    // result.
    RunSeconds(61.7f);
    AnalyticsBus().LevelEnd.Publish(true);
    EXPECT_EQ(Lines(AnalyticsFile()),
              (std::vector<std::string>{
                  kFirstStart,
                  R"({"name":"level_finish","params":{"level_number":1,"level_name":"level_0",)"
                  R"("level_count":1,"level_diff":"easy","level_loop":0,"level_random":0,)"
                  R"("level_type":"normal","result":"win","time":61,"progress":100}})"}));
    // The same reports on the event log.
    const auto logged = PlatformJson("analytics");
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[1]["params"]["level_name"], "level_0");
}

TEST_F(AnalyticsSystemTest, AfterAWrapTheStartCountsTheRealLevelAndTheFinishTheSlot) {
    GameData& d = GameData::Instance();
    // Different values for slot, real level and count show which field feeds which key:
    // level_number is 32 in both reports, level_name is level_32 at the start but level_0 at the
    // finish, and level_count is 40.
    d.RealLevelIndex = 32;
    d.LevelIndex = 0;
    d.LevelLoop = 1;
    d.LevelCount = 40;
    const AnalyticsParams start = AnalyticsSystem::LevelStartParams();
    EXPECT_EQ(Analytics::FormatReport("level_start", start),
              R"({"name":"level_start","params":{"level_number":32,"level_name":"level_32",)"
              R"("level_count":40,"level_diff":"easy","level_loop":1,"level_random":0,)"
              R"("level_type":"normal"}})");
    // 9.99 s becomes 9, as the fraction is dropped rather than rounded. A loss reports progress 0
    // where a win reports 100.
    const AnalyticsParams lose = AnalyticsSystem::LevelFinishParams(false, 9.99f);
    EXPECT_EQ(Analytics::FormatReport("level_finish", lose),
              R"({"name":"level_finish","params":{"level_number":32,"level_name":"level_0",)"
              R"("level_count":40,"level_diff":"easy","level_loop":1,"level_random":0,)"
              R"("level_type":"normal","result":"lose","time":9,"progress":0}})");
}

TEST_F(AnalyticsSystemTest, TheTimerRunsInScaledTimeFromTheStartOnly) {
    AnalyticsSystem* system = scene.FindObjectOfType<AnalyticsSystem>();
    ASSERT_NE(system, nullptr);
    RunSeconds(3);  // before a start nothing is timed
    EXPECT_FLOAT_EQ(system->levelTime, 0.0f);
    AnalyticsBus().LevelStarted.Publish();
    Time::SetTimeScale(0.5f);
    // 240 frames of 1/60 s at scale 0.5 add 240 / 60 * 0.5 = 2 s to the timer.
    for (int i = 0; i < 240; ++i)  // 4 s of real frames at half speed
        Frame();
    EXPECT_NEAR(system->levelTime, 2.0f, 1e-3f);
    AnalyticsBus().LevelEnd.Publish(true);
    // The scale is still 0.5, so these 60 frames add 0.5 s and the total goes from 2.0 to 2.5.
    for (int i = 0; i < 60; ++i)  // still running after the finish, until the scene goes
        Frame();
    EXPECT_NEAR(system->levelTime, 2.5f, 1e-3f);
    EXPECT_TRUE(system->started);
}

TEST_F(AnalyticsSystemTest, AReportThatCannotBeWrittenIsSaidOnceAndPlayGoesOn) {
    Testing::LogCapture log;
    // The data folder is a file: nothing can be written below it.
    Testing::WriteText(dir_->Path() / "blocked", "x");
    DataDir::Set(dir_->Path() / "blocked");
    AnalyticsBus().LevelStarted.Publish();
    AnalyticsBus().LevelEnd.Publish(true);
    Frame();
    // Two reports have failed by now, yet the message must come once, so a broken folder does not
    // fill the log.
    int said = 0;
    for (const std::string& line : log.lines)
        said += line.find("analytics: cannot write") != std::string::npos;
    EXPECT_EQ(said, 1);
    // A folder that works again takes the next report.
    DataDir::Set(dir_->Path() / "data");
    AnalyticsBus().LevelStarted.Publish();
    // One line and not three: the two reports that failed are dropped, not kept and written later.
    EXPECT_EQ(Lines(AnalyticsFile()).size(), 1u);
}

TEST_F(AnalyticsSystemTest, DisablingRemovesBothHandlers) {
    AnalyticsSystem* system = scene.FindObjectOfType<AnalyticsSystem>();
    ASSERT_NE(system, nullptr);
    EXPECT_TRUE(AnalyticsBus().LevelStarted.IsSubscribed(system));
    EXPECT_TRUE(AnalyticsBus().LevelEnd.IsSubscribed(system));
    system->SetEnabled(false);
    // A count of zero also shows that nothing else in this scene listens to these events.
    EXPECT_EQ(AnalyticsBus().LevelStarted.GetSubscriberCount(), 0u);
    EXPECT_EQ(AnalyticsBus().LevelEnd.GetSubscriberCount(), 0u);
    AnalyticsBus().LevelStarted.Publish();
    EXPECT_FALSE(std::filesystem::exists(AnalyticsFile()));
}

}  // namespace
}  // namespace Kelvara::FeedbackTest
