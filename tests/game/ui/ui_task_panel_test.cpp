/*
 * Follows the task panel along its timeline: the level start opens it after one second, its OK
 * button closes it, and the first close sends the camera on a flight, with play starting 3.5
 * seconds after the press. Later closes do neither. The tests press OK at 1.3 seconds, when the
 * opening has finished, and read the results from GameData, the UI objects and gameStartedAt,
 * which gets an entry for each start of play. On the second level a tapping hand then points at
 * the task button.
 */
#include <gtest/gtest.h>

#include "game/assembly/template_builders.h"
#include "ui_game_fixture.h"

namespace Kelvara::UiGameTest {
namespace {

using TaskPanelTest = UiGameFixture;

// Compares each component by itself, with EXPECT, so a failing axis does not hide the others.
void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(TaskPanelTest, OpensOneSecondAfterTheLevelStartTutorial) {
    GameData::Instance().RealLevelIndex = 7;
    level.id = 7;
    level.levelTaskSprite = "LevelTask7";
    UIManager& ui = Build();
    EventSystem::Instance().MainEvents.ShowLevelStartTutorial.Publish();
    EXPECT_TRUE(IsShown("mainScreen"));
    EXPECT_EQ(ui.mainScreen->levelLbl->text, "Level 7");
    // The level's task picture (headless: no renderer, so the plain sprite of that name) is on
    // the button and in the panel.
    ASSERT_NE(ui.mainScreen->taskPanel->taskImage->sprite, nullptr);
    EXPECT_EQ(ui.mainScreen->taskPanel->taskImage->sprite->name, "LevelTask7");
    EXPECT_EQ(ui.mainScreen->taskButton->GetComponent<Image>()->sprite,
              ui.mainScreen->taskPanel->taskImage->sprite);

    // 0.95 and 1.05 seconds bracket the opening: not yet at the first, open at the second.
    RunSeconds(0.95f);
    EXPECT_FALSE(IsShown("taskPanel"));
    EXPECT_FALSE(GameData::Instance().TaskPanelShowingNow);
    RunSeconds(0.1f);
    EXPECT_TRUE(IsShown("taskPanel"));
    EXPECT_TRUE(GameData::Instance().TaskPanelShowingNow);

    RunSeconds(0.25f);
    TaskPanel& panel = *ui.mainScreen->taskPanel;
    EXPECT_NEAR(panel.taskPanelRect->GetAnchoredPosition().x, 0, 1e-3f);
    EXPECT_NEAR(panel.taskPanelRect->GetAnchoredPosition().y, 0, 1e-3f);
    // The open panel is scaled to 5; closed, it rests at 1.
    ExpectNear(panel.GetTransform().GetLocalScale(), Vec3(5));
    EXPECT_FLOAT_EQ(ui.mainScreen->mainScreenCanvasGroup->alpha, 0);
    EXPECT_TRUE(IsShown("mainScreen"));  // faded, still active
    EXPECT_FALSE(IsShown("TaskButtonHolder"));
    EXPECT_TRUE(gameStartedAt.empty());
}

TEST_F(TaskPanelTest, FirstCloseFliesTheCameraAndStartsPlayAfterThreeAndAHalfSeconds) {
    UIManager& ui = Build({}, Vec3(0, -0.4f, 0));
    EventSystem::Instance().MainEvents.ShowLevelStartTutorial.Publish();
    RunSeconds(1.3f);
    const int vibrationsBefore = vibrations;
    const float pressedAt = Now();
    ASSERT_TRUE(Click("taskPanelOkButton"));
    EXPECT_EQ(vibrations, vibrationsBefore + 1);
    EXPECT_FALSE(GameData::Instance().TaskPanelShowingNow);
    // GameStarted turns true at the press, while the start of play that gameStartedAt records
    // comes only after the flight.
    EXPECT_TRUE(GameData::Instance().GameStarted);

    // Half way along the path the camera has left its start and faces the head.
    RunSeconds(1.5f);
    Transform& cam = GameData::Instance().Cam->GetTransform();
    EXPECT_GT(glm::length(cam.GetPosition() - camStart), 1.0f);
    // Panel closed at its rest pose, task button back.
    TaskPanel& panel = *ui.mainScreen->taskPanel;
    EXPECT_FALSE(IsShown("taskPanel"));
    EXPECT_NEAR(panel.taskPanelRect->GetAnchoredPosition().x, UIManager::kTaskPanelClosedPos.x,
                1e-3f);
    EXPECT_NEAR(panel.taskPanelRect->GetAnchoredPosition().y, UIManager::kTaskPanelClosedPos.y,
                1e-3f);
    ExpectNear(panel.GetTransform().GetLocalScale(), Vec3(1));
    EXPECT_TRUE(IsShown("TaskButtonHolder"));
    EXPECT_FLOAT_EQ(ui.mainScreen->taskButtonCanvasGroup->alpha, 1);
    EXPECT_FLOAT_EQ(ui.mainScreen->mainScreenCanvasGroup->alpha, 1);

    // Counts from the press rather than from here: with about 1.5 seconds gone, some 1.9 remain to
    // 3.4. The next 0.2 then cross 3.5.
    RunSeconds(3.4f - (Now() - pressedAt));
    EXPECT_TRUE(gameStartedAt.empty());
    RunSeconds(0.2f);
    ASSERT_EQ(gameStartedAt.size(), 1u);
    // 2.5 frames at 60 a second, about 0.042 seconds, because the start can only fall on a frame.
    EXPECT_NEAR(gameStartedAt[0] - pressedAt, 3.5f, 2.5f / 60);
    ExpectNear(cam.GetPosition(), Vec3(0, -0.4f, -6.83f));
    ExpectNear(cam.GetEulerAngles(), Vec3(0, 0, 0), 0.05f);
    EXPECT_TRUE(ui.handColorTapHint == nullptr);  // not the second level
}

TEST_F(TaskPanelTest, ReopeningAndClosingNeitherMovesTheCameraNorStartsPlayAgain) {
    Build();
    EventSystem::Instance().MainEvents.ShowLevelStartTutorial.Publish();
    RunSeconds(1.3f);
    ASSERT_TRUE(Click("taskPanelOkButton"));
    // Longer than the 3.5 seconds to the start of play, so the flight is over and the camera
    // position read below is final.
    RunSeconds(4.0f);
    ASSERT_EQ(gameStartedAt.size(), 1u);
    Transform& cam = GameData::Instance().Cam->GetTransform();
    // A copy, since cam is a reference and shows later moves.
    const Vec3 camPos = cam.GetPosition();

    const int vibrationsBefore = vibrations;
    ASSERT_TRUE(Click("taskButton"));
    EXPECT_EQ(vibrations, vibrationsBefore + 1);
    EXPECT_TRUE(GameData::Instance().TaskPanelShowingNow);
    RunSeconds(0.3f);
    // While open, the task button is gone: it cannot be pressed again.
    EXPECT_FALSE(Click("taskButton"));
    ASSERT_TRUE(Click("taskPanelOkButton"));
    EXPECT_FALSE(GameData::Instance().TaskPanelShowingNow);
    // Time enough for a second flight and start to show up if the close had set them off.
    RunSeconds(4.0f);
    EXPECT_EQ(gameStartedAt.size(), 1u);
    ExpectNear(cam.GetPosition(), camPos);
    EXPECT_TRUE(IsShown("TaskButtonHolder"));
}

// Level index, second-level hints, whether the hand shows on the task button.
struct TapHandCase {
    // Counted from 0, so 1 is the second level.
    int levelIndex;
    bool hintsLevel2;
    bool handShown;
};

class TaskButtonHandTest : public UiGameFixture,
                           public ::testing::WithParamInterface<TapHandCase> {};

TEST_P(TaskButtonHandTest, AppearsOnlyOnTheSecondLevelAfterTheFlightAndGoesAtTheNextPress) {
    const TapHandCase c = GetParam();
    // The catalogue's tapping-hand template as the game builds it.
    RegisterUiTemplateBuilders();
    auto handTemplate = SceneObject::CreateTemplate("TappingHand");
    std::string error;
    ASSERT_TRUE(
        CurrentTemplateBuilders().at("tappingHand")(*handTemplate, Json::Value::object(), error));
    prefabs.tappingHandPrefab = handTemplate.get();
    GameData::Instance().LevelIndex = c.levelIndex;
    GameData::Instance().needShowHintsLevel2 = c.hintsLevel2;
    UIManager& ui = Build();
    EventSystem::Instance().MainEvents.ShowLevelStartTutorial.Publish();
    RunSeconds(1.3f);
    ASSERT_TRUE(Click("taskPanelOkButton"));
    // 3.3 seconds from the press is before the 3.5 at which play starts; the 0.4 further down
    // brings the total to 3.7, past it.
    RunSeconds(3.3f);
    EXPECT_EQ(ui.handColorTapHint, nullptr);  // not before the flight ends
    RunSeconds(0.4f);
    ASSERT_EQ(gameStartedAt.size(), 1u);
    EXPECT_EQ(ui.handColorTapHint != nullptr, c.handShown);
    EXPECT_EQ(ui.handOnTaskPanelShowing, c.handShown);
    if (!c.handShown)
        return;
    Transform& button = ui.mainScreen->taskButton->GetTransform();
    SceneObject& hand = ui.handColorTapHint->GetGameObject();
    EXPECT_EQ(hand.GetTransform().GetParent(), &button);
    ExpectNear(hand.GetTransform().GetLocalPosition(), Vec3(0, -50, 0));
    ASSERT_NE(ui.tappingHandCircle, nullptr);
    EXPECT_EQ(ui.tappingHandCircle->GetTransform().GetParent(), &button);
    RunSeconds(0.3f);
    EXPECT_GT(hand.GetTransform().GetLocalScale().x, 1.1f);  // pulsing

    // A press anywhere, far from the button, removes hand and circle.
    TapAt({540, 300});
    EXPECT_EQ(ui.handColorTapHint, nullptr);
    EXPECT_EQ(ui.tappingHandCircle, nullptr);
    EXPECT_FALSE(ui.handOnTaskPanelShowing);
    // Nothing is left under the button: the objects themselves are gone, not just the pointers
    // cleared.
    EXPECT_EQ(button.GetChildCount(), 0u);
}

// Only the second level with its hints on shows the hand. The others each break one condition:
// hints off, or a level before or after.
INSTANTIATE_TEST_SUITE_P(Levels, TaskButtonHandTest,
                         ::testing::Values(TapHandCase{1, true, true}, TapHandCase{1, false, false},
                                           TapHandCase{0, true, false},
                                           TapHandCase{2, true, false}));

TEST_F(TaskPanelTest, WithoutAFaceViewPlayStillStartsAndTheProblemIsLogged) {
    std::vector<std::string> log;
    // Each line is copied into a string, as a string_view does not own its text. The listener
    // holds a reference to the local log, so it has to be removed before the test returns.
    const int id = Log::AddListener([&](std::string_view line) { log.emplace_back(line); });
    Build();
    // Taken away after Build and before the flight, so the close finds no view to fly to.
    GameData::Instance().CurFace->Views.clear();
    EventSystem::Instance().MainEvents.ShowLevelStartTutorial.Publish();
    RunSeconds(1.3f);
    ASSERT_TRUE(Click("taskPanelOkButton"));
    RunSeconds(3.7f);
    Log::RemoveListener(id);
    EXPECT_EQ(gameStartedAt.size(), 1u);
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("ui: "), std::string::npos);
}

}  // namespace
}  // namespace Kelvara::UiGameTest
