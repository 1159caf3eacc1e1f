/*
 * Checks the main screen by publishing on the event bus or pressing buttons by name, then reading
 * the UI objects, the fixture's counters and the stored settings. A test sets GameData first where
 * the starting state matters, calls Build, lets time pass with RunSeconds or Frame and then looks.
 * Where a press has to reach the main screen, ShowLevelStartTutorial comes before it, and the
 * press follows within a second, because the task panel opens then. Settings are read with -1 as
 * the default, so a key that was never stored cannot pass for a real 0.
 */
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "game/state/settings_keys.h"
#include "ui_game_fixture.h"

namespace Kelvara::UiGameTest {
namespace {

using MainScreenTest = UiGameFixture;

// One event drives both buttons; its arguments are shown and instant. The waits bracket the fade:
// still running at 0.15 seconds, over by 0.35.
TEST_F(MainScreenTest, StepButtonsAppearAndDisappearTogether) {
    UIManager& ui = Build();
    EventSystem& bus = EventSystem::Instance();
    CanvasGroup& done = *ui.mainScreen->stepDoneButtonCanvasGroup;
    CanvasGroup& reset = *ui.mainScreen->stepResetCanvasGroup;

    bus.GameStepsEvents.StepDoneButtonChangeState.Publish(true, false);
    EXPECT_TRUE(Named("stepDoneButton").IsActiveSelf());
    EXPECT_TRUE(Named("stepResetButton").IsActiveSelf());
    RunSeconds(0.15f);
    // The wide bounds show a fade under way without tying the test to its curve or to an exact
    // frame.
    EXPECT_GT(done.alpha, 0.2f);
    EXPECT_LT(done.alpha, 0.9f);
    EXPECT_FLOAT_EQ(done.alpha, reset.alpha);
    RunSeconds(0.2f);
    EXPECT_FLOAT_EQ(done.alpha, 1);
    EXPECT_FLOAT_EQ(reset.alpha, 1);

    // Instant: both gone on the next frame.
    bus.GameStepsEvents.StepDoneButtonChangeState.Publish(false, true);
    Frame();
    EXPECT_FALSE(Named("stepDoneButton").IsActiveSelf());
    EXPECT_FALSE(Named("stepResetButton").IsActiveSelf());
    bus.GameStepsEvents.StepDoneButtonChangeState.Publish(true, true);
    Frame();
    EXPECT_FLOAT_EQ(done.alpha, 1);
    EXPECT_FLOAT_EQ(reset.alpha, 1);

    // Slow hide: both still there half way, both gone after it.
    bus.GameStepsEvents.StepDoneButtonChangeState.Publish(false, false);
    RunSeconds(0.15f);
    // The objects stay active until the fade out is over; switched off at once, they would vanish
    // without one.
    EXPECT_TRUE(Named("stepDoneButton").IsActiveSelf());
    EXPECT_TRUE(Named("stepResetButton").IsActiveSelf());
    RunSeconds(0.2f);
    EXPECT_FALSE(Named("stepDoneButton").IsActiveSelf());
    EXPECT_FALSE(Named("stepResetButton").IsActiveSelf());
}

TEST_F(MainScreenTest, StepButtonsPublishTheirEventsAfterAVibration) {
    Build();
    EventSystem::Instance().MainEvents.ShowLevelStartTutorial.Publish();
    EventSystem::Instance().GameStepsEvents.StepDoneButtonChangeState.Publish(true, true);
    RunSeconds(0.4f);
    ASSERT_TRUE(Click("stepDoneButton"));
    ASSERT_TRUE(Click("stepResetButton"));
    // One event for each press, and one vibration for each, hence two in all.
    EXPECT_EQ(stepChanges, 1);
    EXPECT_EQ(stepResets, 1);
    EXPECT_EQ(vibrations, 2);
}

TEST_F(MainScreenTest, HintLabelIgnoresEverythingWhileHintsAreOff) {
    UIManager& ui = Build();
    EventSystem& bus = EventSystem::Instance();
    Text& label = *ui.mainScreen->step1Lbl;
    label.text = "before";
    // Switched off after Build: the setting is looked at when the event comes, not when the UI
    // subscribes.
    GameData::Instance().needShowHints = false;
    bus.GameStepsEvents.HitLblChangeState.Publish(true, "Drag up and down");
    RunSeconds(0.4f);
    EXPECT_FALSE(Named("step1Lbl").IsActiveSelf());
    EXPECT_EQ(label.text, "before");

    // Shown while it is on: a hide is ignored too once hints are off.
    GameData::Instance().needShowHints = true;
    bus.GameStepsEvents.HitLblChangeState.Publish(true, "Drag up and down");
    RunSeconds(0.4f);
    GameData::Instance().needShowHints = false;
    bus.GameStepsEvents.HitLblChangeState.Publish(false, "");
    RunSeconds(0.4f);
    EXPECT_TRUE(Named("step1Lbl").IsActiveSelf());
    EXPECT_FLOAT_EQ(ui.mainScreen->stepLblCanvasGroup->alpha, 1);
}

// The message is optional, and its cases differ: a text replaces the label, nullopt leaves it
// alone, and an empty string replaces it with nothing. A hide leaves the text alone even when it
// carries an empty string.
TEST_F(MainScreenTest, HintLabelWithoutAMessageKeepsItsTextAndHidingKeepsIt) {
    UIManager& ui = Build();
    EventSystem& bus = EventSystem::Instance();
    Text& label = *ui.mainScreen->step1Lbl;
    bus.GameStepsEvents.HitLblChangeState.Publish(true, "Spray the head");
    RunSeconds(0.4f);
    EXPECT_EQ(label.text, "Spray the head");
    EXPECT_FLOAT_EQ(ui.mainScreen->stepLblCanvasGroup->alpha, 1);

    bus.GameStepsEvents.HitLblChangeState.Publish(false, "");
    RunSeconds(0.15f);
    EXPECT_TRUE(Named("step1Lbl").IsActiveSelf());
    RunSeconds(0.2f);
    EXPECT_FALSE(Named("step1Lbl").IsActiveSelf());
    EXPECT_EQ(label.text, "Spray the head");

    bus.GameStepsEvents.HitLblChangeState.Publish(true, std::nullopt);
    EXPECT_TRUE(Named("step1Lbl").IsActiveSelf());
    EXPECT_EQ(label.text, "Spray the head");

    // An empty text is a text: the label shows blank.
    bus.GameStepsEvents.HitLblChangeState.Publish(true, "");
    EXPECT_EQ(label.text, "");
}

// The option's value before the press and after it.
struct ToggleCase {
    // 1 is on; the test treats other values as off.
    int before;
    int after;
};

class ToggleTest : public UiGameFixture, public ::testing::WithParamInterface<ToggleCase> {};

// The toggle is not a plain swap of 0 and 1: 1 becomes 0, and what is not 1 becomes 1. GameData,
// the store and the cross have to agree after each press.
TEST_P(ToggleTest, FlipsTheStoredKeyAndTheCross) {
    const ToggleCase c = GetParam();
    GameData::Instance().Sounds = c.before;
    GameData::Instance().Vibrations = c.before;
    UIManager& ui = Build();
    EventSystem::Instance().MainEvents.ShowLevelStartTutorial.Publish();
    SceneObject& soundCross = ui.mainScreen->soundsButton->crossImage->GetGameObject();
    SceneObject& vibrationCross = ui.mainScreen->vibrationsButton->crossImage->GetGameObject();
    // The cross means off, and it has to match the starting value before any press.
    EXPECT_EQ(soundCross.IsActiveSelf(), c.before != 1);
    EXPECT_EQ(vibrationCross.IsActiveSelf(), c.before != 1);
    RunSeconds(0.4f);  // before the task panel covers the screen

    ASSERT_TRUE(Click("soundsButton"));
    EXPECT_EQ(GameData::Instance().Sounds, c.after);
    EXPECT_EQ(Settings::GetInt(SettingsKeys::Sounds, -1), c.after);
    EXPECT_EQ(soundCross.IsActiveSelf(), c.after != 1);
    ASSERT_EQ(continuousSounds.size(), 1u);
    EXPECT_EQ(continuousSounds[0], c.after == 1);

    ASSERT_TRUE(Click("vibrationsButton"));
    EXPECT_EQ(GameData::Instance().Vibrations, c.after);
    EXPECT_EQ(Settings::GetInt(SettingsKeys::Vibrations, -1), c.after);
    EXPECT_EQ(vibrationCross.IsActiveSelf(), c.after != 1);
    EXPECT_EQ(continuousSounds.size(), 1u);  // the vibration toggle publishes nothing
    // Stored for the next start-up.
    Settings::ReloadForTests();
    EXPECT_EQ(Settings::GetInt(SettingsKeys::Sounds, -1), c.after);
}

// 5 is the case of a value that is neither 0 nor 1: it shows the cross, and the press takes it to
// 1.
INSTANTIATE_TEST_SUITE_P(Values, ToggleTest,
                         ::testing::Values(ToggleCase{1, 0}, ToggleCase{0, 1}, ToggleCase{5, 1}));

TEST_F(MainScreenTest, ContinueAtTheLastSlotWrapsToTheFirstAndCountsALoop) {
    GameData& data = GameData::Instance();
    // Slots run from 0 to 30, so 30 is the last. Continue takes the slot to 0 and the loop from 2
    // to 3, while the real level number goes on from 31 to 32 without wrapping. The 120 coins are
    // stored as they are.
    data.LevelIndex = 30;
    data.RealLevelIndex = 31;
    data.LevelLoop = 2;
    data.Coins = 120;
    UIManager& ui = Build();
    // The level-complete screen is shown by the level finish; here it is shown directly.
    ui.levelCompleteScreen->GetGameObject().SetActive(true);
    ASSERT_TRUE(Click("continueButton"));
    EXPECT_EQ(data.LevelIndex, 0);
    EXPECT_EQ(Settings::GetInt(SettingsKeys::Level, -1), 0);
    EXPECT_EQ(Settings::GetInt(SettingsKeys::LevelLoop, -1), 3);
    EXPECT_EQ(Settings::GetInt(SettingsKeys::RealLevelIndex, -1), 32);
    EXPECT_EQ(Settings::GetInt(SettingsKeys::Coins, -1), 120);
    EXPECT_EQ(restarts, 1);
}

// Which developer button, the slot before, the slot stored after.
struct NavigationCase {
    const char* button;
    int before;
    int after;
};

class DeveloperButtonTest : public UiGameFixture,
                            public ::testing::WithParamInterface<NavigationCase> {};

TEST_P(DeveloperButtonTest, MovesBetweenSlotsAndRestarts) {
    const NavigationCase c = GetParam();
    GameData& data = GameData::Instance();
    data.LevelIndex = c.before;
    data.RealLevelIndex = 4;
    Build({.designerButtons = true});
    ASSERT_TRUE(Click(c.button));
    EXPECT_EQ(Settings::GetInt(SettingsKeys::Level, -1), c.after);
    EXPECT_EQ(restarts, 1);
    // Going back leaves the level number alone.
    EXPECT_EQ(data.RealLevelIndex, std::string(c.button) == "backButton" ? 4 : 5);
}

// Both ends wrap: back from 0 lands on 30, next from 30 on 0. The other two cases are plain steps
// of one.
INSTANTIATE_TEST_SUITE_P(Slots, DeveloperButtonTest,
                         ::testing::Values(NavigationCase{"backButton", 0, 30},
                                           NavigationCase{"backButton", 12, 11},
                                           NavigationCase{"nextLvlButton", 30, 0},
                                           NavigationCase{"nextLvlButton", 0, 1}));

// The order can only be seen from inside the restart, so the test adds a RestartGame handler of
// its own that looks at the store at that moment. A check after the press would pass in either
// order.
TEST_F(MainScreenTest, RestartButtonWipesTheStoreBeforeRestarting) {
    Settings::SetInt(SettingsKeys::Level, 9);
    Settings::SetInt(SettingsKeys::Coins, 300);
    // Stays -1 if the handler never runs, which then fails the check for 0.
    int keysAtRestart = -1;
    Build({.designerButtons = true});
    // The local's address serves as a key of its own. The handler captures the local by reference,
    // so it has to be unsubscribed before the test returns.
    EventSystem::Instance().MainEvents.RestartGame.SubscribeKey(&keysAtRestart, [&] {
        // Each HasKey counts 0 or 1, so the sum is the number of these keys still stored: 2 would
        // mean neither was wiped.
        keysAtRestart =
            Settings::HasKey(SettingsKeys::Level) + Settings::HasKey(SettingsKeys::Coins);
    });
    ASSERT_TRUE(Click("restartButton"));
    EventSystem::Instance().MainEvents.RestartGame.UnsubscribeKey(&keysAtRestart);
    EXPECT_EQ(keysAtRestart, 0);
    EXPECT_EQ(restarts, 1);
}

TEST_F(MainScreenTest, DeveloperButtonsAreForDesignersOnly) {
    for (bool designer : {false, true}) {
        SCOPED_TRACE(designer);
        GameData::Instance().IsGameDesigner = designer;
        Build({.designerButtons = designer});
        EventSystem::Instance().MainEvents.ShowLevelStartTutorial.Publish();
        RunSeconds(0.4f);
        // Positions are worked out before the lookup below, which asks for the centre of each
        // button on a 1080 by 1920 screen.
        LayoutUi(scene, 1080, 1920);
        for (const char* name : {"restartButton", "backButton", "nextLvlButton", "savePointButton"})
            EXPECT_EQ(UiQuery::FindButtonScreenCentre(scene, name).has_value(), designer) << name;
        if (designer) {
            ASSERT_TRUE(Click("savePointButton"));
            EXPECT_EQ(savePoints, 1);
            EventSystem::Instance().UiEvents.TurnOnOffSavePointsButton.Publish(false);
            EXPECT_FALSE(IsShown("savePointButton"));
        }
        // Each pass needs a fresh fixture. The last SetUp leaves one standing for the TearDown
        // that the test framework runs at the end.
        TearDown();
        SetUp();
    }
}

TEST_F(MainScreenTest, DisablingRemovesEverySubscriptionAndButtonHandler) {
    UIManager& ui = Build({.designerButtons = true});
    EventSystem& bus = EventSystem::Instance();
    // A lambda, so the same list is read afresh before and after the disable. The entries are
    // keyed by the UIManager; a new subscription under that key belongs in this list, or its
    // removal goes untested.
    auto subscribed = [&] {
        return std::vector<bool>{
            bus.GameStepsEvents.StepDoneButtonChangeState.IsSubscribed(&ui),
            bus.GameStepsEvents.HitLblChangeState.IsSubscribed(&ui),
            bus.GameStepsEvents.ColorPickPanelChangeState.IsSubscribed(&ui),
            bus.UiEvents.ShowLevelCompleteScreen.IsSubscribed(&ui),
            bus.GameStepsEvents.PaintProgressBarChangeState.IsSubscribed(&ui),
            bus.GameStepsEvents.UpdateProgressBar.IsSubscribed(&ui),
            bus.GameStepsEvents.HandTutorStateChange.IsSubscribed(&ui),
            bus.MainEvents.ShowLevelStartTutorial.IsSubscribed(&ui),
            bus.UiEvents.LevelCompleteProgressBarStateChange.IsSubscribed(&ui),
            bus.UiEvents.UpdateLevelCompleteProgressBar.IsSubscribed(&ui),
            bus.UiEvents.LevelCompleteTaskPanelStateChange.IsSubscribed(&ui),
            bus.UiEvents.CoinsPanelStateChange.IsSubscribed(&ui),
            bus.UiEvents.LevelCompleteTaskStepUpdate.IsSubscribed(&ui),
            bus.UiEvents.ShowCoinsEffectsAtEndOfLevel.IsSubscribed(&ui),
            bus.UiEvents.HideMainScreen.IsSubscribed(&ui),
            bus.UiEvents.InfinityHandStateChange.IsSubscribed(&ui),
            bus.UiEvents.TurnOnOffSavePointsButton.IsSubscribed(&ui),
        };
    };
    // The pointers are collected once and used through all three rounds: disabling takes the
    // handlers off but leaves the buttons in place.
    std::vector<Button*> buttons = {ui.restartButton,
                                    ui.savePointButton,
                                    ui.nextLvlButton,
                                    ui.backButton,
                                    ui.levelCompleteScreen->continueButton,
                                    ui.mainScreen->stepDoneButton,
                                    ui.mainScreen->stepResetButton,
                                    ui.mainScreen->taskButton,
                                    ui.mainScreen->taskPanel->taskPanelOkButton,
                                    ui.mainScreen->soundsButton->button,
                                    ui.mainScreen->vibrationsButton->button};
    for (bool s : subscribed())
        EXPECT_TRUE(s);
    for (Button* b : buttons)
        EXPECT_EQ(b->onClick.GetListenerCount(), 1u) << b->GetGameObject().GetName();

    ui.SetEnabled(false);
    for (bool s : subscribed())
        EXPECT_FALSE(s);
    for (Button* b : buttons)
        EXPECT_EQ(b->onClick.GetListenerCount(), 0u) << b->GetGameObject().GetName();

    // Enabled again: one of each, not two.
    ui.SetEnabled(true);
    for (Button* b : buttons)
        EXPECT_EQ(b->onClick.GetListenerCount(), 1u) << b->GetGameObject().GetName();
    // IsSubscribed would say yes to one or more alike, so a double subscription is looked for in
    // the count.
    EXPECT_EQ(bus.GameStepsEvents.StepDoneButtonChangeState.GetSubscriberCount(), 1u);
}

// Scripts click and the state dump reports UI objects by the names of the fields that refer to
// them: each name must lead to the object its field holds, not to a parent of the same name.
TEST_F(MainScreenTest, EachFieldsNameFindsTheObjectItRefersTo) {
    UIManager& ui = Build({.designerButtons = true});
    const MainScreen& ms = *ui.mainScreen;
    // The fields are held as Component, their common base, so different types fit one list and are
    // compared by their object.
    const std::pair<const char*, const Component*> fields[] = {
        {"mainScreen", &ms},
        {"step1Lbl", ms.step1Lbl},
        {"stepDoneButton", ms.stepDoneButton},
        {"stepResetButton", ms.stepResetButton},
        {"progressBar", ms.progressBar},
        {"progressBarLbl", ms.progressBarLbl},
        {"progressBarGoalMark", ms.progressBarGoalMark},
        {"taskButton", ms.taskButton},
        {"taskPanel", ms.taskPanel},
        {"taskImage", ms.taskPanel->taskImage},
        {"taskPanelOkButton", ms.taskPanel->taskPanelOkButton},
        {"soundsButton", ms.soundsButton},
        {"vibrationsButton", ms.vibrationsButton},
        {"handInfinityHint", ms.handInfinityHint},
        {"levelLbl", ms.levelLbl},
        {"restartButton", ui.restartButton},
        {"savePointButton", ui.savePointButton},
        {"nextLvlButton", ui.nextLvlButton},
        {"backButton", ui.backButton},
        {"continueButton", ui.levelCompleteScreen->continueButton},
        {"levelCompleteBar", ui.levelCompleteProgressBar->levelCompleteBar},
        {"percentLbl", ui.levelCompleteProgressBar->percentLbl},
        {"coinsLbl", ui.coinsPanel->coinsLbl},
    };
    for (const auto& [name, field] : fields) {
        ASSERT_NE(field, nullptr) << name;
        // Addresses are compared: an object that merely has the same name does not pass.
        EXPECT_EQ(&Named(name), &field->GetGameObject()) << name;
    }
}

TEST_F(MainScreenTest, HideMainScreenFadesItOut) {
    UIManager& ui = Build();
    EventSystem::Instance().MainEvents.ShowLevelStartTutorial.Publish();
    RunSeconds(0.2f);
    EventSystem::Instance().UiEvents.HideMainScreen.Publish();
    // Only 0.7 seconds since the level start, so the task panel, which also fades the main screen,
    // has not opened and cannot be the cause.
    RunSeconds(0.5f);
    EXPECT_FALSE(IsShown("mainScreen"));
    EXPECT_FLOAT_EQ(ui.mainScreen->mainScreenCanvasGroup->alpha, 0);
}

TEST_F(MainScreenTest, LayoutHasBigTouchTargetsOnScreen) {
    Build({.designerButtons = true});
    EventSystem::Instance().MainEvents.ShowLevelStartTutorial.Publish();
    EventSystem::Instance().GameStepsEvents.StepDoneButtonChangeState.Publish(true, true);
    RunSeconds(0.5f);
    for (const char* name : {"soundsButton", "vibrationsButton", "taskButton", "stepDoneButton",
                             "stepResetButton", "restartButton", "backButton", "nextLvlButton"}) {
        SCOPED_TRACE(name);
        ScreenRect r = Named(name).GetComponent<RectTransform>()->GetScreenRect();
        // The smaller side counts, so a button 400 wide but 90 high would fail.
        EXPECT_GE(std::min(r.width, r.height), 120.0f);
        EXPECT_GE(r.x, 0);
        EXPECT_GE(r.y, 0);
        EXPECT_LE(r.x + r.width, 1080);
        EXPECT_LE(r.y + r.height, 1920);
    }
    // The open task panel's OK button.
    RunSeconds(1.0f);
    // 1.5 seconds after the level start: the panel opened at 1 and has had time to reach full
    // size, so the rect is the one a player presses.
    ScreenRect ok = Named("taskPanelOkButton").GetComponent<RectTransform>()->GetScreenRect();
    EXPECT_GE(ok.height, 120.0f);
    EXPECT_GE(ok.width, 400.0f);
    EXPECT_GE(ok.y, 0);
}

}  // namespace
}  // namespace Kelvara::UiGameTest
