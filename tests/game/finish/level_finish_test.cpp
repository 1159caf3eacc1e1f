// The end-of-level show on the real game scene: its timeline, the character and the celebrity,
// the results marks, the coins and the continue button.

#include <gtest/gtest.h>

#include <limits>

#include <cmath>

#include "engine/base/settings.h"
#include "engine/scene/camera.h"
#include "finish_driver.h"
#include "game/data/level.h"
#include "game/data/paint_goal.h"
#include "game/debug/state_dump.h"
#include "game/finish/character.h"
#include "game/finish/level_finish_actions.h"
#include "game/finish/part_animator.h"
#include "game/steps/step_scores.h"
#include "game/ui/ui_manager.h"
#include "simulated_backend.h"

namespace Kelvara {
namespace {

using Testing::FinishDriver;
using Testing::Play;

// The tolerance unit of the time checks. The show moves in whole frames, so an event may land a
// frame or so after its nominal time; two frames are about 0.033 s.
constexpr float kFrame = 1.0f / 60.0f;

// Runs the finish on a loaded level. StartLevel has to come first, because Finish, Ui and
// CurrentLevel dereference what they look up. Begin then starts the show, and the times given to
// RunUntil and returned by FirstAt are counted from there.
class LevelFinishTest : public ::testing::Test {
protected:
    void SetUp() override { Log::SetQuiet(true); }
    void TearDown() override { driver.Stop(); }

    void StartLevel(int slot, Play play, int coins = 0) {
        ASSERT_TRUE(driver.Start(slot, coins)) << driver.error_;
        driver.PrepareHead(play);
    }
    LevelFinishActions& Finish() { return *driver.scene.FindObjectOfType<LevelFinishActions>(); }
    UIManager& Ui() { return *driver.scene.FindObjectOfType<UIManager>(); }
    const Level& CurrentLevel() { return *GameData::Instance().CurrentLevel; }
    // False both when no object has that name and when it exists but is inactive, itself or
    // through a parent.
    bool Shown(const std::string& name) {
        SceneObject* o = driver.Named(name);
        return o != nullptr && o->IsActiveInHierarchy();
    }
    // The camera hangs below the pivot, so the turn is read from the camera's parent, as its y
    // angle in degrees.
    float PivotYaw() {
        const Vec3 e = GameData::Instance().Cam->GetTransform().GetParent()->GetEulerAngles();
        return e.y;
    }

    // The driver is built from the backend, so the backend must be declared first; it is then also
    // destroyed last.
    SimulatedBackend backend;
    FinishDriver driver{backend};
};

TEST_F(LevelFinishTest, AWellPlayedFirstLevelRunsTheWholeShowOnTime) {
    StartLevel(0, Play::good, 40);
    const Level& level = CurrentLevel();
    const size_t n = level.steps.size();
    // Fatal, because the step count sets the length of the marks part and the expected times are
    // derived from it.
    ASSERT_EQ(n, 7u);
    driver.Begin();
    driver.RunUntil(0.4f);
    EXPECT_FALSE(Shown("mainScreen"));
    EXPECT_FALSE(Shown("stepDoneButton"));

    // Mid-turn: the pivot has turned part of the way.
    driver.RunUntil(3.0f);
    const float midYaw = PivotYaw();
    // The two bounds exclude 20 degrees on either side of the start, so a turn in either direction
    // passes.
    EXPECT_GT(midYaw, 20.0f);
    EXPECT_LT(midYaw, 340.0f);
    // Late enough for the whole show: with seven steps the complete screen is due at 7.9 + 2.1 =
    // 10.0 s.
    driver.RunUntil(12.0f);

    EXPECT_NEAR(*driver.FirstAt("HideMainScreen"), 0.0f, kFrame);
    EXPECT_NEAR(*driver.FirstAt("LevelCompleteTaskPanelStateChange"), 4.5f, 2 * kFrame);
    EXPECT_NEAR(*driver.FirstAt("CoinsPanelStateChange"), 4.5f, 2 * kFrame);
    // One vibration per step, the first 0.2 s into the first mark.
    ASSERT_EQ(driver.Count("VibrateSelection"), n);
    EXPECT_NEAR(driver.times["VibrateSelection"][0], 4.9f + 0.2f, 2 * kFrame);
    // Marks begin at 4.9 s and follow 0.3 s apart. For the seventh that gives 4.9 + 1.8 + 0.2 =
    // 6.9 s.
    EXPECT_NEAR(driver.times["VibrateSelection"][n - 1], 4.9f + 0.3f * float(n - 1) + 0.2f,
                2 * kFrame);
    // The coins wait for the last mark: 4.9 + 0.3 * 7 = 7.0 s, and the complete screen follows 3 s
    // later.
    EXPECT_NEAR(*driver.FirstAt("ShowCoinsEffectsAtEndOfLevel"), 4.9f + 0.3f * float(n),
                2 * kFrame);
    EXPECT_NEAR(*driver.FirstAt("ShowLevelCompleteScreen"), 7.9f + 0.3f * float(n), 2 * kFrame);
    EXPECT_NEAR(std::fmod(PivotYaw() + 360.0f, 360.0f), 0.0f, 0.5f);

    // Six tasks done (the lump has no icon): 30 coins of 10 each.
    EXPECT_EQ(Ui().transformsForCoins.size(), 6u);
    // Six icons send five coins each, with one vibration per coin.
    EXPECT_EQ(driver.Count("ContinousVibrate"), 30u);
    EXPECT_EQ(GameData::Instance().Coins, 40 + 300);
    EXPECT_EQ(Ui().coinsPanel->coinsLbl->text, "x 340");
    for (const char* icon : {"sculptingResultIcon", "paintingResultIcon", "eyesResultIcon",
                             "nosesResultIcon", "mouthesResultIcon", "earsResultIcon"}) {
        // The two marks of an icon are separate objects, named after it with Ok or Cross appended,
        // and exactly one of them may be visible.
        EXPECT_TRUE(Shown(std::string(icon) + "Ok")) << icon;
        EXPECT_FALSE(Shown(std::string(icon) + "Cross")) << icon;
    }
    EXPECT_TRUE(Shown("levelCompleteScreen"));

    // Continue stores the coins and moves on to the second level.
    ASSERT_TRUE(driver.Click("continueButton"));
    EXPECT_EQ(driver.Count("RestartGame"), 1u);
    EXPECT_EQ(Settings::GetInt("Coins"), 340);
    EXPECT_EQ(Settings::GetInt("Level"), 1);
    driver.RunSeconds(0.2f);
    // Slots count from 0 and ids from 1, so the stored level 1 is the one with id 2.
    EXPECT_EQ(CurrentLevel().id, 2);
}

TEST_F(LevelFinishTest, TheCoinsCountUpCoinByCoin) {
    StartLevel(0, Play::good, 0);
    driver.Begin();
    // The effect starts after seven marks, at 4.9 + 2.1 = 7.0 s.
    const float coinsAt = 4.9f + 0.3f * 7;
    driver.RunUntil(coinsAt - 0.05f);
    EXPECT_EQ(Ui().coinsPanel->coinsLbl->text, "x 0");
    driver.RunUntil(coinsAt + 0.3f);
    EXPECT_NE(driver.scene.FindIncludingInactive("FlyingCoin"), nullptr);
    // Coins are in the air by now, but the total grows when a coin lands, not when it sets off.
    EXPECT_EQ(GameData::Instance().Coins, 0);
    // The first wave lands 0.5 s after the effect starts: one coin from each of six icons.
    driver.RunUntil(coinsAt + 0.52f);
    EXPECT_EQ(GameData::Instance().Coins, 60);
    EXPECT_EQ(Ui().coinsPanel->coinsLbl->text, "x 60");
    driver.RunUntil(coinsAt + 0.92f);
    // The other four waves of six land in the 0.4 s after the first: 60 + 4 * 60 = 300.
    EXPECT_EQ(GameData::Instance().Coins, 300);
    // Every coin is gone once it lands.
    driver.Frame();
    EXPECT_EQ(driver.scene.FindIncludingInactive("FlyingCoin"), nullptr);
}

// A balance near the top of the range stays at the top: it never wraps to a negative count.
TEST_F(LevelFinishTest, CoinsStopAtTheTopOfTheirRange) {
    const int top = std::numeric_limits<int>::max();
    StartLevel(0, Play::good, top - 25);
    driver.Begin();
    driver.RunUntil(12.0f);
    EXPECT_EQ(GameData::Instance().Coins, top);
    EXPECT_EQ(Ui().coinsPanel->coinsLbl->text, "x 2147483647");
    ASSERT_TRUE(driver.Click("continueButton"));
    EXPECT_EQ(Settings::GetInt("Coins"), top);
}

TEST_F(LevelFinishTest, ABadlyPlayedLevelShowsCrossesAndEarnsLess) {
    StartLevel(0, Play::bad, 0);
    driver.Begin();
    driver.RunUntil(11.0f);
    // Sculpting 0, painting 0.18, nose and mouth missed: eyes and ears earn.
    EXPECT_TRUE(Shown("sculptingResultIconCross"));
    // Painting has a score above zero and still gets a cross, because 0.18 does not reach beyond
    // its 0.19 threshold.
    EXPECT_TRUE(Shown("paintingResultIconCross"));
    EXPECT_TRUE(Shown("nosesResultIconCross"));
    EXPECT_TRUE(Shown("mouthesResultIconCross"));
    EXPECT_TRUE(Shown("eyesResultIconOk"));
    EXPECT_TRUE(Shown("earsResultIconOk"));
    EXPECT_FALSE(Shown("eyesResultIconCross"));
    // Two earning tasks with five coins of 10 each make 100, and the ten coins give the ten
    // vibrations below.
    EXPECT_EQ(GameData::Instance().Coins, 100);
    EXPECT_EQ(driver.Count("ContinousVibrate"), 10u);
    EXPECT_EQ(Ui().coinsPanel->coinsLbl->text, "x 100");
}

TEST_F(LevelFinishTest, TheHeadGetsArmsAndLegsAtItsSidesAndTheTableDrops) {
    StartLevel(0, Play::good);
    FaceView& view = *GameData::Instance().CurFace->CurView;
    // Position, table height and mesh version are taken before Begin, which builds the body at
    // once and puts the head on it.
    const Vec3 centre = view.GetTransform().GetPosition();
    const float tableY = GameData::Instance().Table->GetTransform().GetPosition().y;
    const uint64_t headVersion = view.filter->GetMesh()->GetVersion();
    driver.Begin();
    LevelFinishActions& finish = Finish();
    // Fatal, since the character is dereferenced below.
    ASSERT_TRUE(finish.characterMade);
    ASSERT_EQ(finish.emotion, EmotionType::happy);
    // Measuring the head for the body leaves its mesh as it was: what is built from it (the
    // paint surface, the collider's tree) is not built again.
    EXPECT_EQ(view.filter->GetMesh()->GetVersion(), headVersion);
    Character* body = finish.character->GetComponent<Character>();
    ASSERT_NE(body, nullptr);
    // The happy emotion is passed to the animator as the flag Emotion1, and the flag of another
    // emotion must stay off.
    EXPECT_TRUE(body->anim->GetBool("Emotion1"));
    EXPECT_FALSE(body->anim->GetBool("Emotion2"));
    // The limbs sit on the head's surface: arms above the legs, +x and -x sides.
    const Vec3 la = body->leftArm->GetTransform().GetPosition();
    const Vec3 ra = body->rightArm->GetTransform().GetPosition();
    const Vec3 ll = body->leftLeg->GetTransform().GetPosition();
    const Vec3 rl = body->rightLeg->GetTransform().GetPosition();
    EXPECT_GT(la.x, centre.x + 0.3f);
    EXPECT_LT(ra.x, centre.x - 0.3f);
    EXPECT_GT(ll.x, centre.x + 0.1f);
    EXPECT_LT(rl.x, centre.x - 0.1f);
    EXPECT_GT(la.y, ll.y + 0.2f);
    EXPECT_NEAR(la.z, centre.z, 0.05f);
    // The head rides on the armature, its features on the head.
    EXPECT_EQ(view.GetTransform().GetParent(), &body->armature->GetTransform());
    EXPECT_EQ(view.eyes->GetTransform().GetParent(), &view.GetTransform());
    EXPECT_EQ(view.ears->GetTransform().GetParent(), &view.GetTransform());
    // Body colour on the second material of every limb.
    EXPECT_EQ(body->rend->GetMaterial(1).GetColor(), GameData::Instance().CurrentColor);
    for (MeshRenderer* r : body->limbRends)
        EXPECT_EQ(r->GetMaterial(1).GetColor(), GameData::Instance().CurrentColor);
    // The table needs time to sink, so its final height is read after the move is over.
    driver.RunSeconds(1.1f);
    // The target height comes from the right leg as it stood just after Begin: the table ends 4.26
    // below it.
    EXPECT_NEAR(GameData::Instance().Table->GetTransform().GetPosition().y, rl.y - 4.26f, 1e-3f);
    EXPECT_LT(GameData::Instance().Table->GetTransform().GetPosition().y, tableY);
    EXPECT_EQ(body->anim->GetCurrentClipName(), "happy");
}

TEST_F(LevelFinishTest, ALevelWithoutANoseLeavesTheViewsNoseAlone) {
    // Slot 2 has neither nose nor ears; a stray nose on the view is not the character's.
    StartLevel(2, Play::good);
    ASSERT_FALSE(CurrentLevel().haveNose);
    FaceView& view = *GameData::Instance().CurFace->CurView;
    SceneObject& stray = driver.scene.CreateObject("StrayNose");
    // A nose pointer that is set although the level has no nose. Whether a nose is attached must
    // follow from the level, not from the pointer being non-null.
    view.nose = &stray.AddComponent<PlayceableView>();
    driver.Begin();
    ASSERT_TRUE(Finish().characterMade);
    // Still without a parent, so it was not moved onto the head as the eyes are.
    EXPECT_EQ(stray.GetTransform().GetParent(), nullptr);
    EXPECT_EQ(view.eyes->GetTransform().GetParent(), &view.GetTransform());
    // The emotion differs between levels: slot 0 gives happy, slot 1 evil and this one cute.
    EXPECT_EQ(Finish().emotion, EmotionType::cute);
}

TEST_F(LevelFinishTest, AHeadTheCastsMissGetsNoBodyButTheShowGoesOn) {
    StartLevel(0, Play::good, 0);
    // The head's collider is off: every side cast misses.
    FaceView& view = *GameData::Instance().CurFace->CurView;
    ASSERT_NE(view.meshCol, nullptr);
    view.meshCol->SetEnabled(false);
    const float tableY = GameData::Instance().Table->GetTransform().GetPosition().y;
    driver.Begin();
    EXPECT_FALSE(Finish().characterMade);
    // Without a body there is no armature to ride on, so the head stays a root object.
    EXPECT_EQ(view.GetTransform().GetParent(), nullptr);
    driver.RunUntil(10.1f);
    // The table is lowered relative to a leg, so without a body it keeps its height.
    EXPECT_FLOAT_EQ(GameData::Instance().Table->GetTransform().GetPosition().y, tableY);
    // The same 10.0 s as with a body: the timeline and the coins do not depend on the character.
    EXPECT_NEAR(*driver.FirstAt("ShowLevelCompleteScreen"), 10.0f, 2 * kFrame);
    EXPECT_EQ(GameData::Instance().Coins, 300);
}

TEST_F(LevelFinishTest, ACelebrityLevelSkipsTheTurnAndPutsTheHeadOnTheBody) {
    // Slot 9 is the first celebrity level.
    StartLevel(9, Play::good);
    const Level& level = CurrentLevel();
    ASSERT_TRUE(level.isCelebrity);
    const size_t n = level.steps.size();
    FaceView& view = *GameData::Instance().CurFace->CurView;
    const Vec3 headAt = view.GetTransform().GetPosition();
    const Vec3 camAt = GameData::Instance().Cam->GetTransform().GetPosition();
    driver.Begin();
    LevelFinishActions& finish = Finish();
    ASSERT_TRUE(finish.characterMade);
    EXPECT_FALSE(finish.emotion.has_value());
    CelebCharacter* celeb = finish.character->GetComponent<CelebCharacter>();
    ASSERT_NE(celeb, nullptr);
    EXPECT_EQ(view.GetTransform().GetParent(), celeb->headParent);
    EXPECT_NEAR(glm::distance(view.GetTransform().GetPosition(), headAt), 0.0f, 1e-4f);
    driver.RunUntil(3.0f);
    EXPECT_NEAR(PivotYaw(), 0.0f, 1e-3f);
    const Vec3 camNow = GameData::Instance().Cam->GetTransform().GetPosition();
    // The close-up's move, and on top of it only a step back (and up or down) where the body
    // would run under the end-of-level panels at this screen.
    const Vec3 extra = camNow - (camAt + celeb->camOffset);
    EXPECT_NEAR(extra.x, 0.0f, 1e-3f);
    EXPECT_LE(extra.z, 1e-3f);
    driver.RunUntil(8.0f);
    EXPECT_NEAR(*driver.FirstAt("LevelCompleteTaskPanelStateChange"), 1.5f, 2 * kFrame);
    EXPECT_NEAR(*driver.FirstAt("ShowLevelCompleteScreen"), 4.9f + 0.3f * float(n), 2 * kFrame);
}

TEST_F(LevelFinishTest, TheStateDumpTellsTheBodyItsEmotionAndThePivotsTurn) {
    StartLevel(1, Play::good);
    // Dumped before Begin, when the body is not made yet and the emotion is therefore null.
    auto before = DumpGameState()["finish"];
    EXPECT_EQ(before["started"], false);
    EXPECT_EQ(before["characterMade"], false);
    EXPECT_TRUE(before["emotion"].is_null());
    driver.Begin();
    driver.RunUntil(3.0f);
    auto during = DumpGameState()["finish"];
    EXPECT_EQ(during["started"], true);
    EXPECT_EQ(during["characterMade"], true);
    EXPECT_EQ(during["emotion"], "evil");
    // Fatal, because the next line reads element 1, the yaw.
    ASSERT_TRUE(during["cameraPivotRotation"].is_array());
    EXPECT_NEAR(during["cameraPivotRotation"][1].get<float>(), PivotYaw(), 1e-3f);
    // Makes sure the comparison above was made during the turn; at rest two zeros would match and
    // prove little.
    EXPECT_GT(PivotYaw(), 20.0f);
}

// ---- Pure rules -----------------------------------------------------------------------------

struct CompleteCase {
    StepType type;
    float score;
    bool complete;
};

class StepCompleteTest : public ::testing::TestWithParam<CompleteCase> {};

TEST_P(StepCompleteTest, CountsByTheStepsOwnThreshold) {
    Step step;
    step.type = GetParam().type;
    step.score = GetParam().score;
    EXPECT_EQ(LevelFinishActions::IsStepComplete(step), GetParam().complete);
}

// The progress bar marks the share a painting task needs: it must be the one the results use.
TEST(PaintTaskShare, IsWhereAPaintingStepOfTheRightColourBecomesDone) {
    Step step;
    step.type = StepType::painting;
    step.targetIndex = step.chooseIndex = 2;
    step.score = StepScores::Painting(step, kPaintTaskShare + 0.005f);
    EXPECT_TRUE(LevelFinishActions::IsStepComplete(step));
    step.score = StepScores::Painting(step, kPaintTaskShare - 0.005f);
    EXPECT_FALSE(LevelFinishActions::IsStepComplete(step));
}

// The comparison is strict. Painting needs more than 0.19, so 0.19 itself fails and 0.1901 passes,
// while the other types listed need more than 0. A score of 0.1 is therefore enough for sculpting
// but not for painting.
INSTANTIATE_TEST_SUITE_P(Thresholds, StepCompleteTest,
                         ::testing::Values(CompleteCase{StepType::painting, 0.19f, false},
                                           CompleteCase{StepType::painting, 0.1901f, true},
                                           CompleteCase{StepType::painting, 0.1f, false},
                                           CompleteCase{StepType::sculpting, 0.1f, true},
                                           CompleteCase{StepType::sculpting, 0.0f, false},
                                           CompleteCase{StepType::placeItems, 0.2f, true},
                                           CompleteCase{StepType::placeItems, 0.0f, false},
                                           CompleteCase{StepType::fromBoxToSphere, 0.0f, false},
                                           CompleteCase{StepType::fromBoxToSphere, 0.5f, true}));

TEST(SideCastOrigins, StandOffTheSidesAtTheUpperAndLowerHeights) {
    // The arguments are the two corners of the head's box and the depth for the casts. Origins at
    // x = 1 and -1 lie half a unit outside the box, whose sides are at 0.5 and -0.5, so the casts
    // begin clear of the head.
    const auto o =
        LevelFinishActions::SideCastOrigins(Vec3(-0.5f, -0.6f, -1), Vec3(0.5f, 0.6f, 1), -3.2f);
    // Extents 0.6: upper at 0.6 - 0.3, lower at -0.6 + 0.05.
    EXPECT_FLOAT_EQ(o[0].x, 1.0f);
    EXPECT_FLOAT_EQ(o[0].y, 0.3f);
    EXPECT_FLOAT_EQ(o[1].y, -0.55f);
    EXPECT_FLOAT_EQ(o[2].x, -1.0f);
    EXPECT_FLOAT_EQ(o[3].y, -0.55f);
    // The depth is passed through unchanged, whatever the box's own z range of -1 to 1.
    for (const Vec3& p : o)
        EXPECT_FLOAT_EQ(p.z, -3.2f);
}

}  // namespace
}  // namespace Kelvara
