#include <algorithm>

#include <gtest/gtest.h>

#include "ui_game_fixture.h"

namespace Kelvara::UiGameTest {
namespace {

class TutorialHandsTest : public UiGameFixture {
protected:
    // The main screen as the level start shows it, laid out for the screen.
    void BuildShown() {
        Build();
        EventSystem::Instance().MainEvents.ShowLevelStartTutorial.Publish();
        LayoutUi(scene, 1080, 1920);
    }
    // The sliding hand on screen: the copy of the hand template the UI made.
    Image* Hand() const { return ui->curHand.Get(); }
    Vec3 HandPos() const { return Hand()->GetTransform().GetPosition(); }
};

TEST_F(TutorialHandsTest, TheSlidingHandFadesInSlidesOneSecondAndComesBackAfterAPause) {
    BuildShown();
    const Vec3 start(300, 500, 0), dest(700, 900, 0);
    EventSystem::Instance().GameStepsEvents.HandTutorStateChange.Publish(true, start, dest);
    ASSERT_NE(Hand(), nullptr);
    EXPECT_TRUE(Hand()->GetGameObject().IsActiveInHierarchy());
    EXPECT_NE(Hand(), ui->mainScreen->handImage);  // a copy; the template stays hidden
    RunSeconds(1.0f / 60);
    EXPECT_NEAR(Hand()->color.a, 0.0f, 0.07f);  // starts invisible at the start point
    EXPECT_NEAR(HandPos().x, start.x, 0.5f);
    RunSeconds(0.3f);
    EXPECT_NEAR(Hand()->color.a, 1.0f, 0.01f);
    RunSeconds(0.5f);  // halfway through the slide, at constant speed
    EXPECT_NEAR(HandPos().x, 500, 8);
    EXPECT_NEAR(HandPos().y, 700, 8);
    RunSeconds(0.5f);
    EXPECT_NEAR(HandPos().x, dest.x, 0.5f);
    RunSeconds(0.3f);  // faded out at the destination, then back at the start
    EXPECT_NEAR(Hand()->color.a, 0.0f, 0.02f);
    RunSeconds(0.05f);
    EXPECT_NEAR(HandPos().x, start.x, 0.5f);
    RunSeconds(0.2f + 0.3f);  // the pause, the fade-in: the loop starts again
    EXPECT_NEAR(Hand()->color.a, 1.0f, 0.05f);
}

TEST_F(TutorialHandsTest, AHideFreezesTheHandWhereItIsFadesItAndDestroysIt) {
    BuildShown();
    auto& bus = EventSystem::Instance().GameStepsEvents.HandTutorStateChange;
    bus.Publish(true, Vec3(300, 500, 0), Vec3(700, 500, 0));
    RunSeconds(0.8f);
    Image* hand = Hand();
    const Vec3 frozen = HandPos();
    bus.Publish(false, Vec3(0), Vec3(0));
    RunSeconds(0.15f);
    EXPECT_NEAR(hand->GetTransform().GetPosition().x, frozen.x, 0.01f);
    EXPECT_LT(hand->color.a, 0.9f);
    RunSeconds(0.3f);
    EXPECT_EQ(Hand(), nullptr);
    EXPECT_EQ(scene.FindIncludingInactive("HandImage(Clone)"), nullptr);
    // A second hide with no hand on screen does nothing.
    bus.Publish(false, Vec3(0), Vec3(0));
    RunSeconds(0.5f);
}

TEST_F(TutorialHandsTest, TheLoopingHandShowsOnlyWithHints) {
    for (bool hints : {true, false}) {
        BuildShown();
        GameData::Instance().needShowHints = hints;
        SceneObject& loop = ui->mainScreen->handInfinityHint->GetGameObject();
        EventSystem::Instance().UiEvents.InfinityHandStateChange.Publish(true);
        RunSeconds(0.35f);
        EXPECT_EQ(loop.IsActiveSelf(), hints);
        if (hints) {
            EXPECT_NEAR(ui->mainScreen->handInfinityHint->canvasGroup->alpha, 1.0f, 1e-3f);
            EventSystem::Instance().UiEvents.InfinityHandStateChange.Publish(false);
            RunSeconds(0.35f);
            EXPECT_FALSE(loop.IsActiveSelf());
        }
        scene.TearDown();
    }
}

// The painting step's hand teaches a drag: while it shows, it glides to both sides and up and
// down a little each frame, never jumping as a swipe's restart would.
TEST_F(TutorialHandsTest, TheLoopingHandGlidesLikeAHeldFinger) {
    BuildShown();
    EventSystem::Instance().UiEvents.InfinityHandStateChange.Publish(true);
    RectTransform& hand = *Named("InfinityHand").GetComponent<RectTransform>();
    const Vec2 start = hand.GetAnchoredPosition();
    Vec2 lo = start, hi = start, last = start;
    float biggestStep = 0;
    for (int f = 0; f < 240; ++f) {
        Frame();
        const Vec2 p = hand.GetAnchoredPosition();
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
        biggestStep = std::max(biggestStep, glm::length(p - last));
        last = p;
    }
    EXPECT_GT(hi.x - start.x, 150.0f);
    EXPECT_GT(start.x - lo.x, 150.0f);
    EXPECT_GT(hi.y - lo.y, 100.0f);
    EXPECT_LT(biggestStep, 20.0f);
}

}  // namespace
}  // namespace Kelvara::UiGameTest
