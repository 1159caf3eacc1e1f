/*
 * Publishes vibration requests and reads back the haptic messages that reached the platform.
 * Selection requests each give a haptic, while continuous ones pass through a window of about 0.2
 * s: the first plays and opens it, and those that follow are dropped until it has run out. The
 * window advances with the frames the fixture runs, so the tests control it through Frame and
 * RunSeconds.
 */
#include "game/services/vibration_manager.h"

#include "feedback_fixture.h"

namespace Kelvara::FeedbackTest {
namespace {

using VibrationManagerTest = FeedbackFixture;

VibrationsEventBus& Vibrations() {
    return EventSystem::Instance().VibrationEvents;
}

TEST_F(VibrationManagerTest, SelectionHapticsAreNeverLimited) {
    for (int i = 0; i < 5; ++i)
        Vibrations().VibrateSelection.Publish();
    // Five selections, this continuous request and one more selection make the seven haptics, and
    // both signals send the same "light" kind.
    Vibrations().ContinousVibrate.Publish();  // opens a window that selection ignores
    Vibrations().VibrateSelection.Publish();
    EXPECT_EQ(Platform("haptic"),
              std::vector<std::string>(7, R"({"platform":"haptic","kind":"light"})"));
}

TEST_F(VibrationManagerTest, TenRequestsWithinTheWindowGiveOneHaptic) {
    // The last request comes after four frames, 4/60 = 0.067 s, so nine of the ten fall into the
    // window opened by the first.
    for (int i = 0; i < 10; ++i) {
        Vibrations().ContinousVibrate.Publish();
        if (i % 2 == 1)
            Frame();  // 5 frames: 0.083 s
    }
    EXPECT_EQ(Platform("haptic").size(), 1u);
}

TEST_F(VibrationManagerTest, ASteadyStreamGivesAHapticAboutEveryFifthOfASecond) {
    for (int frame = 0; frame < 120; ++frame) {  // 2 s, a request every frame
        Vibrations().ContinousVibrate.Publish();
        Frame();
    }
    std::vector<double> times;
    for (const auto& j : PlatformJson("haptic"))
        times.push_back(j["t"].get<double>());
    // A window of exactly 12 frames gives 120 / 12 = 10 haptics. If it closes a frame or two late,
    // at 14 frames, there are 9, hence a range and not one number.
    ASSERT_GE(times.size(), 9u);
    EXPECT_LE(times.size(), 10u);
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_GE(times[i] - times[i - 1], 0.2 - 1e-3) << i;
}

TEST_F(VibrationManagerTest, WithVibrationsOffNothingPlaysAndNoWindowOpens) {
    VibrationManager* manager = scene.FindObjectOfType<VibrationManager>();
    ASSERT_NE(manager, nullptr);
    GameData::Instance().Vibrations = 0;
    Vibrations().VibrateSelection.Publish();
    Vibrations().ContinousVibrate.Publish();
    // A dropped request must leave the flag alone, or the request after switching back on would be
    // swallowed.
    EXPECT_FALSE(manager->vibrating);
    EXPECT_TRUE(Platform("haptic").empty());
    // Back on: the very next request is felt, no window was left running.
    GameData::Instance().Vibrations = 1;
    Vibrations().ContinousVibrate.Publish();
    EXPECT_EQ(Platform("haptic").size(), 1u);
}

TEST_F(VibrationManagerTest, SwitchingOffDoesNotCutARunningWindowShort) {
    VibrationManager* manager = scene.FindObjectOfType<VibrationManager>();
    ASSERT_NE(manager, nullptr);
    Vibrations().ContinousVibrate.Publish();
    GameData::Instance().Vibrations = 0;
    // 0.15 s lies inside the window and 0.15 + 0.1 = 0.25 s lies past it. The setting is checked
    // when a request arrives, not while the window runs down, and delay is back at 0 once it
    // closes.
    RunSeconds(0.15f);
    EXPECT_TRUE(manager->vibrating);
    RunSeconds(0.1f);
    EXPECT_FALSE(manager->vibrating);
    EXPECT_FLOAT_EQ(manager->delay, 0.0f);
}

TEST_F(VibrationManagerTest, DisablingRemovesExactlyItsHandlers) {
    VibrationManager* manager = scene.FindObjectOfType<VibrationManager>();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(Vibrations().VibrateSelection.IsSubscribed(manager));
    EXPECT_TRUE(Vibrations().ContinousVibrate.IsSubscribed(manager));
    // Disables the component alone, with its object left active; that must be enough to
    // unsubscribe.
    manager->SetEnabled(false);
    EXPECT_EQ(Vibrations().VibrateSelection.GetSubscriberCount(), 0u);
    EXPECT_EQ(Vibrations().ContinousVibrate.GetSubscriberCount(), 0u);
}

}  // namespace
}  // namespace Kelvara::FeedbackTest
