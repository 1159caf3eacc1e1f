// The results panel, a step mark, and the level-complete score bar (its two events are handled
// though the show does not use them).

#include <gtest/gtest.h>

#include "ui_game_fixture.h"

namespace Kelvara::UiGameTest {
namespace {

// Checks the results panel and the score bar by publishing their events with a tween sequence and
// then running time through it. BuildWithEffects builds the UI and gives the current face view a
// green and a red effect object, so a test can see which one glows and when. The handlers add
// their tweens to the sequence that is passed in, so its duration can be checked at once and the
// visible changes at chosen moments.
class LevelCompleteUiTest : public UiGameFixture {
protected:
    UIManager& BuildWithEffects() {
        UIManager& u = Build();
        FaceView& view = *GameData::Instance().CurFace->Views[0];
        // The current view is set by hand, since no step is played here and the glow is looked up
        // on the current face.
        GameData::Instance().CurFace->CurView = &view;
        green = &view.GetGameObject().CreateChild("GreenEffects");
        red = &view.GetGameObject().CreateChild("RedEffects");
        // Both start switched off, so an active one later must have been turned on by the code
        // under test. The view's object owns them, and the fixture just points to them.
        green->SetActive(false);
        red->SetActive(false);
        view.greenEffects = green;
        view.redEffects = red;
        return u;
    }
    SceneObject* green = nullptr;
    SceneObject* red = nullptr;
};

TEST_F(LevelCompleteUiTest, AScoreFillsTheBarCountsTheLabelAndGlowsGreenAtTheEnd) {
    UIManager& u = BuildWithEffects();
    EventSystem& bus = EventSystem::Instance();
    bus.UiEvents.LevelCompleteProgressBarStateChange.Publish(true);
    LevelCompleteProgressBar& bar = *u.levelCompleteProgressBar;
    EXPECT_EQ(bar.percentLbl->text, "0%");
    EXPECT_TRUE(IsShown("levelCompleteProgressBar"));

    TweenSequence seq = Tweens::Sequence();
    // The interval stands for earlier parts of the show. It lets the test tell tweens added at the
    // end from tweens placed at the start.
    seq.AppendInterval(0.5f);
    bus.UiEvents.UpdateLevelCompleteProgressBar.Publish(seq, 0.8f, 1.0f, 0.3f);
    // Fill from the sequence's end (0.5 s) for 1 s, then the shake, then 0.8 s.
    EXPECT_NEAR(seq.Duration(), 0.5f + 1.0f + 0.2f + 0.8f, 1e-4f);
    // At 1.0 s the fill is half through its second, which began at 0.5 s, so it lies between the
    // bounds and the glow has not begun.
    RunSeconds(1.0f);
    EXPECT_GT(bar.levelCompleteBar->GetFillAmount(), 0.2f);
    EXPECT_LT(bar.levelCompleteBar->GetFillAmount(), 0.8f);
    EXPECT_FALSE(green->IsActiveSelf());
    // At 1.6 s the fill has ended, at 1.5 s, and the green glow is on. The sequence ends at 2.5 s,
    // so the last check at 2.6 s finds it off.
    RunSeconds(0.6f);
    EXPECT_NEAR(bar.levelCompleteBar->GetFillAmount(), 0.8f, 1e-4f);
    EXPECT_EQ(bar.percentLbl->text, "80");
    EXPECT_EQ(bar.levelCompleteBar->color, bar.pbarGradient.Evaluate(0.8f));
    EXPECT_TRUE(green->IsActiveSelf());
    RunSeconds(1.0f);
    EXPECT_FALSE(green->IsActiveSelf());
    EXPECT_FALSE(red->IsActiveSelf());
}

TEST_F(LevelCompleteUiTest, NoScoreLeavesTheFillAndGlowsRedAtOnce) {
    UIManager& u = BuildWithEffects();
    EventSystem& bus = EventSystem::Instance();
    LevelCompleteProgressBar& bar = *u.levelCompleteProgressBar;
    bar.levelCompleteBar->SetFillAmount(0.3f);
    TweenSequence seq = Tweens::Sequence();
    seq.AppendInterval(0.5f);
    // The last argument, the score, is zero, so neither the value of 0.9 nor the fill time of one
    // second is used. The fill stays at the 0.3 set above.
    bus.UiEvents.UpdateLevelCompleteProgressBar.Publish(seq, 0.9f, 1.0f, 0.0f);
    // The shake inserted at the end point lengthens the sequence before the 0.8 s go on.
    EXPECT_NEAR(seq.Duration(), 0.5f + 0.2f + 0.8f, 1e-4f);
    RunSeconds(0.6f);
    EXPECT_TRUE(red->IsActiveSelf());
    EXPECT_FLOAT_EQ(bar.levelCompleteBar->GetFillAmount(), 0.3f);
    // The sequence lasts 1.5 s, so red is still on at 1.4 s and off at 1.6 s.
    RunSeconds(0.8f);
    EXPECT_TRUE(red->IsActiveSelf());
    RunSeconds(0.2f);
    EXPECT_FALSE(red->IsActiveSelf());
    EXPECT_FALSE(green->IsActiveSelf());
}

TEST_F(LevelCompleteUiTest, TheResultsPanelShowsTheNoseAndEarsIconsByTheLevelsFlags) {
    // The flags are set before the UI is built and differ from each other, so an icon that
    // followed the wrong flag would be noticed.
    level.haveNose = false;
    level.haveEars = true;
    BuildWithEffects();
    EventSystem::Instance().UiEvents.LevelCompleteTaskPanelStateChange.Publish(true);
    RunSeconds(0.35f);
    EXPECT_TRUE(IsShown("levelTasksResultsPanel"));
    EXPECT_FALSE(IsShown("nosesResultIcon"));
    EXPECT_TRUE(IsShown("earsResultIcon"));
    EXPECT_TRUE(IsShown("sculptingResultIcon"));
    EXPECT_FLOAT_EQ(ui->levelTasksResultsPanel->levelTaskResultPanelCanvasGroup->alpha, 1);
}

TEST_F(LevelCompleteUiTest, ALumpStepFlashesAndVibratesButMarksNoIcon) {
    BuildWithEffects();
    Step lump;
    lump.type = StepType::fromBoxToSphere;
    TweenSequence seq = Tweens::Sequence();
    EventSystem::Instance().UiEvents.LevelCompleteTaskStepUpdate.Publish(seq, false, lump);
    // The sequence was empty, so its whole 0.3 s comes from this step mark. The checks at 0.1 s
    // and 0.35 s fall on either side of its end.
    EXPECT_NEAR(seq.Duration(), 0.3f, 1e-4f);
    RunSeconds(0.1f);
    EXPECT_TRUE(red->IsActiveSelf());
    RunSeconds(0.25f);
    EXPECT_FALSE(red->IsActiveSelf());
    EXPECT_EQ(vibrations, 1);
    // A failed step of this type adds no place for coins to come from, and neither cross icon
    // below is switched on.
    EXPECT_TRUE(ui->transformsForCoins.empty());
    for (const char* icon : {"sculptingResultIconCross", "paintingResultIconCross"})
        EXPECT_FALSE(Named(icon).IsActiveSelf()) << icon;
}

}  // namespace
}  // namespace Kelvara::UiGameTest
