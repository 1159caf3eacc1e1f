// The step controller driven like the game drives it: a scene with the controller, a level's
// face, the bus, frames and the pointer.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/clock.h"
#include "engine/base/input.h"
#include "engine/base/log.h"
#include "engine/base/resources.h"
#include "engine/geom/material.h"
#include "engine/geom/mesh.h"
#include "engine/geom/mesh_deform.h"
#include "engine/geom/mesh_shapes.h"
#include "engine/geom/paint.h"
#include "engine/physics/physics.h"
#include "engine/scene/camera.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween.h"
#include "game/assembly/face_view_templates.h"
#include "game/assembly/game_content.h"
#include "game/assembly/process_reset.h"
#include "game/data/level.h"
#include "game/data/spray.h"
#include "game/head/face.h"
#include "game/services/save_face_points_manager.h"
#include "game/state/event_system.h"
#include "game/state/game_data.h"
#include "game/steps/step_controller.h"
#include "game/steps/step_controller_setup.h"
#include "step_frames.h"

namespace Kelvara {
namespace {

// Drives a StepController through a five-step level and watches what it tells the rest of the
// game. The fixture's subscribers turn bus events into timed strings in published_, and a log
// listener fills log_; the tests search both with Find and Logged. Pointer input is fed first and
// takes effect in the next Frame, while a published event such as ChangeGameStep is handled before
// Publish returns. Start has to come before any step change, since it is what makes the controller
// take up the level, step and face that SetUp placed in GameData.
struct Published {
    double t;
    // The event and its arguments as text, such as "button hide instant" or "colours 1 0 0".
    std::string what;
};

class StepFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first, so that nothing an earlier test left in the process-wide singletons reaches
        // the objects made below.
        ResetProcessForTests();
        GameData& data = GameData::Instance();
        data.ReinitAll();
        Log::SetQuiet(true);
        // The view is valid only during the call, so each line is copied into a string.
        logId_ = Log::AddListener([this](std::string_view line) { log_.emplace_back(line); });

        boxTemplate_ = Build(R"({"stage":"box"})");
        // Lattice points 0, 4 and 8, each also moving the one numbered nine higher. Tests below
        // count on exactly these three.
        sculptTemplate_ = Build(R"({"stage":"sculpt","deformationPoints":[
            {"index":0,"pointsToMoveIndexes":[9]},{"index":4,"pointsToMoveIndexes":[13]},
            {"index":8,"pointsToMoveIndexes":[17]}]})");
        paintTemplate_ = Build(R"({"stage":"paint"})");

        // The id shows up in the log messages that ALevelWithoutTheNextStepOrViewKeepsItsStep
        // looks for.
        level_.id = 7;
        AddStep(StepType::fromBoxToSphere, boxTemplate_.get(), "squeeze it");
        AddStep(StepType::sculpting, sculptTemplate_.get(), "shape it");
        AddStep(StepType::painting, paintTemplate_.get(), "spray it");
        // The place-items steps have no face prefab, so three views serve five steps.
        AddStep(StepType::placeItems, nullptr, "eyes please").placeAbleType = PlaceableType::eyes;
        AddStep(StepType::placeItems, nullptr, "nose please").placeAbleType = PlaceableType::nose;

        Scene::SetCurrent(&scene_);
        SceneObject& camObj = scene_.CreateObject("Main Camera");
        Camera& cam = camObj.AddComponent<Camera>();
        cam.fieldOfView = 40;
        // Keeps the camera at the position set below, which the projected screen points depend on.
        cam.followVirtualCamera = false;
        camObj.GetTransform().SetPosition(Vec3(0, -0.4f, -6.83f));

        data.CurrentLevel = &level_;
        // Taken after the last AddStep: a growing vector may move its elements, and an earlier
        // pointer would then dangle.
        data.CurStep = &level_.steps[0];
        data.CurFace = std::make_unique<Face>(level_, &scene_);
        controller_ = CreateStepController(scene_).GetComponent<StepController>();

        auto& steps = EventSystem::Instance().GameStepsEvents;
        // Subscribed under the fixture's address, which is the key TearDown uses to take them off
        // again.
        steps.StepDoneButtonChangeState.SubscribeKey(this, [this](bool show, bool instant) {
            Record(std::string("button ") + (show ? "show" : "hide") + (instant ? " instant" : ""));
        });
        steps.HitLblChangeState.SubscribeKey(
            this, [this](bool show, const std::optional<std::string>& text) {
                Record(show ? "hint " + text.value_or("(none)") : "hint hide");
            });
        // std::to_string turns the flags into 1 or 0, so showing the panel for target 0 with the
        // last flag false reads "colours 1 0 0".
        steps.ColorPickPanelChangeState.SubscribeKey(this, [this](bool show, int target, bool r) {
            Record("colours " + std::to_string(show) + " " + std::to_string(target) + " " +
                   std::to_string(r));
        });
        steps.PaintProgressBarChangeState.SubscribeKey(
            this, [this](bool show) { Record("progress " + std::to_string(show)); });
        steps.HandTutorStateChange.SubscribeKey(this, [this](bool show, Vec3 from, Vec3 to) {
            Record(show ? "hand show" : "hand hide");
            // The end points are kept from the last show only; a hide leaves them as they were.
            if (show) {
                handFrom_ = from;
                handTo_ = to;
            }
        });
        EventSystem::Instance().SoundEvents.StopSpraySound.SubscribeKey(
            this, [this] { Record("stop spray"); });
        EventSystem::Instance().MainEvents.StartFinishActions.SubscribeKey(
            this, [this] { Record("finish"); });
    }

    void TearDown() override {
        auto& bus = EventSystem::Instance();
        // The handlers capture this fixture, so they go before anything else is torn down and must
        // not outlive it on the process-wide bus.
        bus.GameStepsEvents.StepDoneButtonChangeState.UnsubscribeKey(this);
        bus.GameStepsEvents.HitLblChangeState.UnsubscribeKey(this);
        bus.GameStepsEvents.ColorPickPanelChangeState.UnsubscribeKey(this);
        bus.GameStepsEvents.PaintProgressBarChangeState.UnsubscribeKey(this);
        bus.GameStepsEvents.HandTutorStateChange.UnsubscribeKey(this);
        bus.SoundEvents.StopSpraySound.UnsubscribeKey(this);
        bus.MainEvents.StartFinishActions.UnsubscribeKey(this);
        // Runs while the level and the templates are still alive. Tests that load their own
        // content tear the scene down earlier themselves, so this may be the second call.
        scene_.TearDown();
        Tweens::KillAll();
        // The scene is a member and dies with the fixture, so the global pointer to it is cleared
        // first.
        Scene::SetCurrent(nullptr);
        Log::RemoveListener(logId_);
        Input::Reset();
        // Drops the shared state, which still points at this fixture's level.
        GameData::RecreateForTests();
    }

    static std::unique_ptr<SceneObject> Build(const char* json) {
        return Testing::BuildFaceTemplate(json);
    }

    // The index is the step's place in the level, counted from 0. The returned reference is good
    // only until the next AddStep, which may move the vector's elements.
    Step& AddStep(StepType type, const SceneObject* face, const char* hint) {
        Step& s = level_.steps.emplace_back();
        s.index = static_cast<int>(level_.steps.size()) - 1;
        s.type = type;
        s.facePrefab = face;
        s.hintText = hint;
        return s;
    }

    void Record(std::string what) { published_.push_back({Time::GetTimeExact(), std::move(what)}); }
    // Matches the whole text, so "button hide" does not find "button hide instant". It returns
    // copies, in the order of publishing, that stay valid as more events arrive.
    std::vector<Published> Find(const std::string& what) const {
        std::vector<Published> out;
        for (const auto& p : published_)
            if (p.what == what)
                out.push_back(p);
        return out;
    }
    // Looks for a part of a line among all lines since SetUp. Clearing published_ does not clear
    // these.
    bool Logged(const std::string& part) const {
        for (const auto& line : log_)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

    void Frame() { Testing::StepFrame(scene_); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    // Runs frames until `seconds` of simulated time have passed since now.
    void Wait(double seconds) {
        // The end is fixed once, so frame lengths do not add up to an error. The small margin
        // below stops rounding from costing an extra frame; the wait can still run over by part of
        // a frame.
        const double until = Time::GetTimeExact() + seconds;
        while (Time::GetTimeExact() + 1e-9 < until)
            Frame();
    }

    // Publishing without that first frame would come before the behaviours have started. The start
    // is handled inside Publish, so its effects can be read right after this returns.
    void Start() {
        Frame();  // the scene's behaviours start
        EventSystem::Instance().MainEvents.GameStarted.Publish();
    }
    static float ScreenHeight() { return Camera::GetScreenSize().y; }

    // For the first three steps the view's number equals the step's index: 0 lump, 1 sculpting, 2
    // painting.
    FaceView& View(size_t i) { return *GameData::Instance().CurFace->Views[i]; }
    float Percentage() { return View(0)._spherify->GetPercentage(); }

    Scene scene_;
    Level level_;
    // Own what the level's steps point at with plain pointers.
    std::unique_ptr<SceneObject> boxTemplate_, sculptTemplate_, paintTemplate_;
    // Owned by its scene object, not by the fixture.
    StepController* controller_ = nullptr;
    std::vector<Published> published_;
    std::vector<std::string> log_;
    Vec3 handFrom_{0}, handTo_{0};
    int logId_ = 0;
};

TEST_F(StepFlowTest, SubscribesItsFourHandlersWhileEnabledOnly) {
    auto& bus = EventSystem::Instance();
    // Asks the bus afresh on each call, so the same lambda serves before and after the switch.
    auto subscribed = [&] {
        return std::vector<bool>{bus.MainEvents.GameStarted.IsSubscribed(controller_),
                                 bus.GameStepsEvents.ChangeGameStep.IsSubscribed(controller_),
                                 bus.GameStepsEvents.ChangeMeshColor.IsSubscribed(controller_),
                                 bus.GameStepsEvents.StepReset.IsSubscribed(controller_)};
    };
    EXPECT_EQ(subscribed(), std::vector<bool>(4, true));
    controller_->SetEnabled(false);
    EXPECT_EQ(subscribed(), std::vector<bool>(4, false));
    controller_->SetEnabled(true);
    // Coming back must not subscribe twice, or one press would skip a step. The fixture does not
    // listen to this event, so the count is the controller's alone.
    EXPECT_EQ(bus.GameStepsEvents.ChangeGameStep.GetSubscriberCount(), 1u);
}

TEST_F(StepFlowTest, StartTakesTheSharedStateAndTheMasks) {
    Start();
    EXPECT_TRUE(controller_->started);
    EXPECT_EQ(controller_->curStep, &level_.steps[0]);
    EXPECT_EQ(controller_->curFace, GameData::Instance().CurFace.get());
    EXPECT_EQ(controller_->cam, Camera::Main());
    // A layer is a bit number, a mask the bit itself: layer 3 would give 8.
    EXPECT_EQ(controller_->deformPointsMask, 1u << Layers::DeformationPoints);
    EXPECT_EQ(controller_->faceMask, 1u << Layers::Face);
    EXPECT_EQ(controller_->placedMask, 1u << Layers::PlacedItem);
    EXPECT_EQ(controller_->placeAbleItemMask, 1u << Layers::Placeable);
    // A negative depth maps the corners through the camera: the "min" corner is the larger.
    EXPECT_GT(controller_->screenBoundsMin.x, controller_->screenBoundsMax.x);
    EXPECT_GT(controller_->screenBoundsMin.y, controller_->screenBoundsMax.y);
    // The depth of -3.63 is counted from the camera at z -6.83, which gives -10.46, behind the
    // camera.
    EXPECT_NEAR(controller_->screenBoundsMin.z, -6.83f - 3.63f, 1e-3f);
}

TEST_F(StepFlowTest, AStartWithoutALevelStaysIdle) {
    // The level and the face are still there; a missing step alone is enough to keep the
    // controller idle.
    GameData::Instance().CurStep = nullptr;
    Start();
    EXPECT_FALSE(controller_->started);
    EXPECT_TRUE(Logged("steps: the game started without a level"));
    EventSystem::Instance().GameStepsEvents.ChangeGameStep.Publish();
    EXPECT_TRUE(Logged("steps: a step change before play started"));
    Input::FeedPointerDown(Vec2(540, 1000));
    Frames(2);  // nothing dispatched, nothing dereferenced
}

TEST_F(StepFlowTest, NoControlsBeforeTheStartOrWhileTheTaskPanelShows) {
    Frame();
    Input::FeedPointerDown(Vec2(540, 1000));
    Frame();
    // Half a thousand pixels down would round the lump clearly if the drag were taken.
    Input::FeedPointerMove(Vec2(540, 500));
    Frame();
    EXPECT_EQ(Percentage(), 0.0f);

    // Published directly: the frame that Start would run has already passed, and the finger from
    // before is still down.
    EventSystem::Instance().MainEvents.GameStarted.Publish();
    GameData::Instance().TaskPanelShowingNow = true;
    Input::FeedPointerMove(Vec2(540, 100));
    Frame();
    EXPECT_EQ(Percentage(), 0.0f);
    // The held finger must not count as the step's first press either, which would ask for the
    // done button.
    EXPECT_FALSE(controller_->stepDoneButtonShowed);
}

TEST_F(StepFlowTest, DraggingDownRoundsByTwoHundredPerScreenHeight) {
    Start();
    const float h = ScreenHeight();
    Input::FeedPointerDown(Vec2(300, 0.8f * h));
    Frame();
    EXPECT_EQ(Percentage(), 0.0f);  // the press itself measures nothing
    // Down by 0.1 of the height is 0.1 x 200 = 20 percent. The 20 pixels sideways do not count.
    Input::FeedPointerMove(Vec2(320, 0.7f * h));
    Frame();
    EXPECT_NEAR(controller_->deltaY, 0.1f, 1e-5f);
    EXPECT_NEAR(Percentage(), 20.0f, 1e-3f);
    // Holding still changes nothing, frame after frame.
    Frames(5);
    EXPECT_NEAR(Percentage(), 20.0f, 1e-3f);
    EXPECT_EQ(controller_->deltaY, 0.0f);
    // Up squares it again.
    Input::FeedPointerMove(Vec2(320, 0.75f * h));
    Frame();
    EXPECT_NEAR(Percentage(), 10.0f, 1e-3f);
    // The release clears the measured movement but keeps the shape.
    Input::FeedPointerUp(Vec2(320, 0.75f * h));
    Frame();
    EXPECT_EQ(controller_->deltaY, 0.0f);
    EXPECT_NEAR(Percentage(), 10.0f, 1e-3f);
}

TEST_F(StepFlowTest, ThePercentageIsClampedAtBothEnds) {
    Start();
    const float h = ScreenHeight();
    // First case: four moves of 0.2375 add 47.5 each, so 100 becomes 147.5 and then stops at 170;
    // back up by 0.05 gives 160. If the overshoot were stored, the value would be 290 and then
    // 280, and the way back would seem dead. The second case mirrors this: -50 is reached on the
    // first move, and 0.05 down gives -40.
    struct Case {
        float start, fromY, toY, expectAfter, thenBackY, expectBack;
    } cases[] = {
        // Down past 170 stays at 170; the first frame up lowers it at once.
        {100.0f, 0.95f, 0.0f, 170.0f, 0.05f, 160.0f},
        // Up past -50 stays at -50; the first frame down raises it at once.
        {0.0f, 0.0f, 1.0f, -50.0f, 0.95f, -40.0f},
    };
    for (const Case& c : cases) {
        // Sets the start directly, which also clears what the previous case left.
        View(0)._spherify->SetPercentage(c.start);
        Input::FeedPointerDown(Vec2(540, c.fromY * h));
        Frame();
        for (int k = 1; k <= 4; ++k) {  // well past the limit
            Input::FeedPointerMove(Vec2(540, (c.fromY + (c.toY - c.fromY) * k / 4.0f) * h));
            Frame();
        }
        EXPECT_NEAR(Percentage(), c.expectAfter, 1e-3f);
        Input::FeedPointerMove(Vec2(540, c.thenBackY * h));
        Frame();
        EXPECT_NEAR(Percentage(), c.expectBack, 1e-2f);
        Input::FeedPointerUp(Vec2(540, c.thenBackY * h));
        Frame();
    }
}

TEST_F(StepFlowTest, TheButtonComesThreeSecondsAfterTheFirstPressAndTheHintHalfASecond) {
    Start();
    // The press is fed now but seen in the next frame, so the delays count from one frame ahead.
    const double pressed = Time::GetTimeExact() + Time::kSimulatedFrame;
    Input::FeedPointerDown(Vec2(540, 900));
    Frame();
    Input::FeedPointerUp(Vec2(540, 900));
    Frame();
    Wait(1.0);
    // Later presses ask for nothing more.
    Input::FeedPointerDown(Vec2(540, 900));
    Frame();
    Input::FeedPointerUp(Vec2(540, 900));
    // Long enough for a button asked for by the second press, due about four seconds after the
    // first, to have shown up and spoiled the count.
    Wait(4.0);

    auto buttons = Find("button show");
    ASSERT_EQ(buttons.size(), 1u);
    // Events land on whole frames, hence a tolerance of one and a half.
    EXPECT_NEAR(buttons[0].t, pressed + 3.0, 1.5 * Time::kSimulatedFrame);
    auto hints = Find("hint squeeze it");
    ASSERT_EQ(hints.size(), 1u);
    EXPECT_NEAR(hints[0].t, pressed + 0.5, 1.5 * Time::kSimulatedFrame);
}

TEST_F(StepFlowTest, OnTheFirstLevelAHandSwipesDownOverTheLumpUntilTheFirstPress) {
    GameData& data = GameData::Instance();
    // Set before Start, because the hand is shown while the start event is being handled.
    data.LevelIndex = 0;
    data.needShowHints = true;
    Start();
    // From the start of the step, before any touch: down over the lump's middle.
    ASSERT_EQ(Find("hand show").size(), 1u);
    // Exact equality holds since no frame has run between the publishing and this line.
    EXPECT_EQ(Find("hand show")[0].t, Time::GetTimeExact());
    EXPECT_TRUE(controller_->sculptTutorHandShowed);
    // The hand's end points are in screen pixels, so the lump's position is projected before
    // comparing.
    const Vec3 lump = Camera::Main()->WorldToScreenPoint(View(0).GetTransform().GetPosition());
    EXPECT_FLOAT_EQ(handFrom_.x, lump.x);
    EXPECT_FLOAT_EQ(handTo_.x, lump.x);
    // Screen y grows upwards: the swipe starts at least a twentieth of the screen above the lump's
    // middle and ends at least as far below.
    EXPECT_GT(handFrom_.y, lump.y + 0.05f * ScreenHeight());
    EXPECT_LT(handTo_.y, lump.y - 0.05f * ScreenHeight());
    Wait(8.0);
    EXPECT_TRUE(Find("hand hide").empty());  // a newcomer who waits keeps seeing it

    // The first press takes it away, once; the hint label comes as before.
    Input::FeedPointerDown(Vec2(540, 900));
    Frame();
    EXPECT_EQ(Find("hand hide").size(), 1u);
    EXPECT_FALSE(controller_->sculptTutorHandShowed);
    Input::FeedPointerUp(Vec2(540, 900));
    Frame();
    // A second press has no hand left to take away and must not publish another hide.
    Input::FeedPointerDown(Vec2(540, 900));
    Frame();
    Input::FeedPointerUp(Vec2(540, 900));
    Wait(1.0);
    EXPECT_EQ(Find("hand hide").size(), 1u);
    EXPECT_EQ(Find("hand show").size(), 1u);
    EXPECT_EQ(Find("hint squeeze it").size(), 1u);
}

TEST_F(StepFlowTest, TheLumpsHandShowsOnlyOnTheFirstLevelWithHintsOn) {
    struct Case {
        int levelIndex;
        bool hints;
    };
    // One case breaks the level condition alone, one the hints condition alone, and the last one
    // both.
    for (const Case c : {Case{1, true}, Case{0, false}, Case{4, false}}) {
        GameData& data = GameData::Instance();
        data.LevelIndex = c.levelIndex;
        data.needShowHints = c.hints;
        // Cleared before Start, not after, since a hand would be published during it. The same
        // controller is simply started again for each case.
        published_.clear();
        Start();
        Input::FeedPointerDown(Vec2(540, 900));
        Frame();
        Input::FeedPointerUp(Vec2(540, 900));
        Frame();
        EXPECT_TRUE(Find("hand show").empty()) << c.levelIndex << " " << c.hints;
        EXPECT_TRUE(Find("hand hide").empty()) << c.levelIndex << " " << c.hints;
    }
}

TEST_F(StepFlowTest, AHintAskedForBeforeAStepChangeShowsTheNewStepsText) {
    Start();
    Input::FeedPointerDown(Vec2(540, 900));
    Frame();
    // The press asked for the hint half a second later; the step changes at 0.2 s, while that
    // request is still waiting. The text must be read when the label shows, not when it was asked
    // for.
    Wait(0.2);
    EventSystem::Instance().GameStepsEvents.ChangeGameStep.Publish();
    Wait(0.5);
    EXPECT_EQ(Find("hint squeeze it").size(), 0u);
    EXPECT_EQ(Find("hint shape it").size(), 1u);
}

TEST_F(StepFlowTest, TheRoundedMeshIsHandedToTheSculptingView) {
    level_.steps[0].score = 0.1f;  // authored; the box step never writes one
    Start();
    Input::FeedPointerDown(Vec2(540, 0.9f * ScreenHeight()));
    Frame();
    // Down by half the screen at 200 per height gives 100.
    Input::FeedPointerMove(Vec2(540, 0.4f * ScreenHeight()));
    Frame();  // 100%: a ball
    ASSERT_NEAR(Percentage(), 100.0f, 1e-3f);
    Input::FeedPointerUp(Vec2(540, 0.4f * ScreenHeight()));
    Frame();
    std::shared_ptr<Mesh> rounded = View(0).filter->GetSharedMesh();
    // A copy, because the sculpting view goes on working in the same mesh and would change both
    // sides of the comparison.
    const std::vector<Vec3> roundedPositions = rounded->GetPositions();
    GameData& data = GameData::Instance();
    // The points need targets before the step change, which activates only points that have one.
    for (int index : {0, 4, 8})
        data.TargetPoints->emplace_back(index, Vec3(0.5f, 0.5f, -3.7f));

    EventSystem::Instance().GameStepsEvents.ChangeGameStep.Publish();
    FaceView& box = View(0);
    FaceView& sculpt = View(1);
    EXPECT_FALSE(box.GetGameObject().IsActiveSelf());
    EXPECT_TRUE(sculpt.GetGameObject().IsActiveSelf());
    // The mesh object itself is passed on, as source and as working mesh, so the player's lump is
    // what gets sculpted.
    EXPECT_EQ(sculpt.filter->GetSharedMesh(), rounded);
    EXPECT_EQ(sculpt.modObj->GetSourceMesh(), rounded);
    EXPECT_EQ(sculpt.modObj->GetWorkingMesh(), rounded);
    Frames(2);  // the sculpting stack at rest keeps the shape it was given
    EXPECT_EQ(sculpt.filter->GetSharedMesh(), rounded);
    ASSERT_EQ(rounded->GetPositions().size(), roundedPositions.size());
    // Every 97th vertex is a sample that keeps the loop short.
    for (size_t v = 0; v < roundedPositions.size(); v += 97)
        EXPECT_NEAR(glm::distance(rounded->GetPositions()[v], roundedPositions[v]), 0.0f, 1e-4f);

    ASSERT_EQ(sculpt.deformationPoints.size(), 3u);
    for (FaceDeformationPoint* p : sculpt.deformationPoints) {
        // Each point stands at half its lattice point's x and y and at its full depth. The offset
        // is the rest of the way, lattice minus point: for a lattice x of 1 the point is at 0.5
        // and the offset is 0.5 too, which is why it is compared with the point's own position.
        const Vec3 lattice = sculpt.ffd3X3X3->GetControlPointWorld(p->index);
        const Vec3 at = p->GetTransform().GetPosition();
        EXPECT_NEAR(at.x, 0.5f * lattice.x, 1e-4f) << p->index;
        EXPECT_NEAR(at.y, 0.5f * lattice.y, 1e-4f) << p->index;
        EXPECT_NEAR(at.z, lattice.z, 1e-4f) << p->index;
        EXPECT_NEAR(p->offset.x, at.x, 1e-6f);
        EXPECT_NEAR(p->offset.y, at.y, 1e-6f);
        EXPECT_EQ(p->offset.z, 0.0f);
        EXPECT_TRUE(p->GetGameObject().IsActiveInHierarchy());
    }
    // The lattice was fitted to the ball: the centre point sits on the head's centre.
    EXPECT_NEAR(glm::distance(sculpt.ffd3X3X3->GetControlPointWorld(13), kHeadPosition), 0.0f,
                0.05f);

    EXPECT_EQ(data.CurStep, &level_.steps[1]);
    EXPECT_EQ(controller_->curStep, &level_.steps[1]);
    EXPECT_FALSE(controller_->stepDoneButtonShowed);
    EXPECT_FALSE(controller_->hintShowed);
    EXPECT_EQ(level_.steps[0].score, 0.1f);
    // The sculpting step after the lump gets its own set-up, so it can be scored.
    EXPECT_EQ(data.ActivePoints->size(), 3u);
    EXPECT_EQ(controller_->curPoints.size(), 3u);
    EXPECT_EQ(data.CurFace->CurView, &sculpt);
    // This change hides the button without "instant", unlike the one from sculpting to painting.
    EXPECT_EQ(Find("button hide").size(), 1u);
    EXPECT_EQ(Find("hint hide").size(), 1u);
}

TEST_F(StepFlowTest, EndingTheSculptingStepScoresItAndSetsUpThePainting) {
    GameData& data = GameData::Instance();
    data.needShowHints = true;
    Start();
    // No targets are loaded here, so the points added below are the ones that get scored.
    EventSystem::Instance().GameStepsEvents.ChangeGameStep.Publish();  // to the sculpting step
    FaceView& sculpt = View(1);
    FaceView& paint = View(2);
    // Three of four points in place.
    std::vector<std::unique_ptr<SceneObject>> holders;
    // The templates in holders own the points; ActivePoints gets plain pointers to them. The third
    // one is left out of place.
    for (int k = 0; k < 4; ++k) {
        holders.push_back(SceneObject::CreateTemplate("P"));
        auto& p = holders.back()->AddComponent<FaceDeformationPoint>();
        p.rightPlace = k != 2;
        data.ActivePoints->push_back(&p);
    }
    SceneObject& contour = scene_.CreateObject("Contour");
    contour.AddComponent<MeshFilter>(
        std::make_shared<Mesh>(MeshShapes::BuildTorus(0.5f, 0.01f, 16, 4)));
    contour.AddComponent<MeshRenderer>(std::vector<Material>{Material("C", Rgba(1, 1, 1, 0.3f))});
    // Handed over by hand, as no level targets were loaded for the step to draw one from.
    controller_->curContour = &contour;
    published_.clear();

    EventSystem::Instance().GameStepsEvents.ChangeGameStep.Publish();
    // Three of four in place earn 0.1, not three quarters of it.
    EXPECT_FLOAT_EQ(level_.steps[1].score, 0.1f);
    EXPECT_FALSE(sculpt.GetGameObject().IsActiveSelf());
    EXPECT_TRUE(paint.GetGameObject().IsActiveSelf());
    EXPECT_EQ(paint.filter->GetSharedMesh(), sculpt.filter->GetSharedMesh());
    // The collider has to follow as well, or the spray's rays would meet the template's shape
    // instead of the sculpted one.
    EXPECT_EQ(paint.meshCol->GetMesh(), sculpt.filter->GetSharedMesh());
    EXPECT_EQ(data.CurFace->CurView, &paint);
    EXPECT_EQ(controller_->curStep, &level_.steps[2]);
    // The controller lets go of the contour at once, while the object itself lives on until its
    // fade ends, as checked below at 0.2 and 0.6 seconds.
    EXPECT_EQ(controller_->curContour, nullptr);
    EXPECT_EQ(Find("button hide instant").size(), 1u);
    EXPECT_EQ(Find("colours 1 0 0").size(), 1u);

    Wait(0.2);
    EXPECT_EQ(scene_.FindIncludingInactive("Contour"), &contour);  // still fading
    Wait(0.4);
    EXPECT_EQ(scene_.FindIncludingInactive("Contour"), nullptr);
    EXPECT_EQ(Find("hint spray it").size(), 1u);
    // The painting view is what the paint is counted on from now on.
    EXPECT_GT(paint.painCounter->GetWatchedCount(), 0u);
}

TEST_F(StepFlowTest, EndingThePaintingStepDestroysTheCanAndTurnsTheHeadBack) {
    GameData& data = GameData::Instance();
    Start();
    auto& change = EventSystem::Instance().GameStepsEvents.ChangeGameStep;
    change.Publish();
    change.Publish();  // now painting
    ASSERT_EQ(controller_->curStep, &level_.steps[2]);
    SceneObject& can = scene_.CreateObject("Spray");
    // A can made by hand stands in for the one a colour choice would create, so the clean-up can
    // be seen without spraying.
    level_.steps[2].spray = &can.AddComponent<Spray>();
    level_.steps[2].chooseIndex = level_.steps[2].targetIndex;
    controller_->colorChoosed = true;
    // With the right colour chosen, a fill of 0.95 is expected to score 0.195, which fits 0.1 plus
    // 0.1 x 0.95. The second check below rules out a plain 0.2 x 0.95 = 0.19.
    controller_->lastPaintFillAmount = 0.95f;
    data.CurFace->CurView->GetTransform().SetEulerAngles(Vec3(0, 40, 0));
    published_.clear();

    change.Publish();
    EXPECT_NEAR(level_.steps[2].score, 0.195f, 1e-6f);
    EXPECT_GT(level_.steps[2].score, 0.19f);
    EXPECT_EQ(level_.steps[2].spray, nullptr);
    EXPECT_FALSE(controller_->colorChoosed);
    EXPECT_TRUE(controller_->canMovePlaceables);
    EXPECT_EQ(controller_->curStep, &level_.steps[3]);
    EXPECT_EQ(Find("stop spray").size(), 1u);
    EXPECT_EQ(Find("progress 0").size(), 1u);
    // Marked as destroyed straight away but still readable; the next frame takes it out of the
    // scene, after which the reference must not be used.
    EXPECT_TRUE(can.IsDestroyed());
    Frame();
    EXPECT_EQ(scene_.FindIncludingInactive("Spray"), nullptr);
    Wait(0.55);
    const Quat rot = data.CurFace->CurView->GetTransform().GetRotation();
    // A quaternion and its negative are the same rotation, so the sign of the dot product is
    // ignored.
    EXPECT_NEAR(std::abs(glm::dot(rot, kIdentityQuat)), 1.0f, 1e-4f);
    EXPECT_EQ(Find("hint eyes please").size(), 0u);  // hints are off
}

TEST_F(StepFlowTest, PlaceItemsStepsAdvanceAndTheLastStartsTheFinishOnce) {
    Start();
    auto& change = EventSystem::Instance().GameStepsEvents.ChangeGameStep;
    // Three changes lead past the lump, sculpting and painting to the first place-items step.
    for (int k = 0; k < 3; ++k)
        change.Publish();
    ASSERT_EQ(controller_->curStep, &level_.steps[3]);
    // The choice equals the target, which is worth 0.2; no choice at all on the next step is worth
    // 0.
    level_.steps[3].chooseIndex = level_.steps[3].targetIndex = 2;
    published_.clear();

    change.Publish();
    EXPECT_FLOAT_EQ(level_.steps[3].score, 0.2f);
    EXPECT_EQ(controller_->curStep, &level_.steps[4]);
    EXPECT_TRUE(controller_->canMovePlaceables);
    Wait(0.55);
    EXPECT_EQ(Find("hint nose please").size(), 1u);  // whether or not hints are on

    level_.steps[4].chooseIndex = kNoChoice;
    change.Publish();
    change.Publish();  // a second press after the end starts nothing more
    EXPECT_EQ(level_.steps[4].score, 0.0f);
    EXPECT_EQ(Find("finish").size(), 1u);
    EXPECT_FALSE(controller_->canMovePlaceables);
    EXPECT_TRUE(controller_->IsLevelFinished());
    // There is no step to move on to, so the last one stays current.
    EXPECT_EQ(controller_->curStep, &level_.steps[4]);
}

TEST_F(StepFlowTest, ALevelWithoutTheNextStepOrViewKeepsItsStep) {
    Start();
    // Shrinking a vector does not move the elements that stay, so the controller's pointer to step
    // 0 remains valid.
    level_.steps.resize(1);
    EventSystem::Instance().GameStepsEvents.ChangeGameStep.Publish();
    EXPECT_TRUE(Logged("steps: level 7 has no step after step 0"));
    EXPECT_EQ(controller_->curStep, &level_.steps[0]);
    EXPECT_TRUE(View(0).GetGameObject().IsActiveSelf());
    // Not even a hide goes out: the next step is looked up before anything is told to the
    // interface.
    EXPECT_TRUE(published_.empty());

    // A face with only the lump: the next step is there but not its view.
    Level lone = level_;
    lone.steps.push_back(level_.steps[0]);
    lone.steps[1].index = 1;
    // Without a prefab the step exists but the face gets no view for it, which reaches the second
    // refusal rather than the first.
    lone.steps[1].facePrefab = nullptr;
    GameData& data = GameData::Instance();
    data.CurrentLevel = &lone;
    data.CurStep = &lone.steps[0];
    data.CurFace = std::make_unique<Face>(lone, &scene_);
    // A second start makes the controller take up the new level, step and face.
    EventSystem::Instance().MainEvents.GameStarted.Publish();
    EventSystem::Instance().GameStepsEvents.ChangeGameStep.Publish();
    EXPECT_TRUE(Logged("steps: level 7 has no face view 1"));
    EXPECT_EQ(data.CurStep, &lone.steps[0]);
}

TEST_F(StepFlowTest, TheFirstAuthoredLevelHandsItsBallToTheSculptingView) {
    std::string error;
    auto content = LoadGameContent(Resources::AssetsRoot(), &error);
    ASSERT_NE(content, nullptr) << error;
    Level& level = content->levels->levels.front();
    GameData& data = GameData::Instance();
    data.CurrentLevel = &level;
    data.CurStep = &level.steps.front();
    data.CurFace = std::make_unique<Face>(level, &scene_);
    SceneObject& targets = scene_.CreateObject("SaveFacePointsManager");
    // Fills the shared target points, and has to run before the step change that reads them.
    targets.AddComponent<SaveFacePointsManager>().LoadPoints(level.id);
    ASSERT_FALSE(data.TargetPoints->empty());
    Start();
    Input::FeedPointerDown(Vec2(540, 0.9f * ScreenHeight()));
    Frame();
    Input::FeedPointerMove(Vec2(540, 0.4f * ScreenHeight()));
    Frame();
    Input::FeedPointerUp(Vec2(540, 0.4f * ScreenHeight()));
    Frame();
    EventSystem::Instance().GameStepsEvents.ChangeGameStep.Publish();
    Frame();

    FaceView& sculpt = View(1);
    EXPECT_EQ(sculpt.filter->GetSharedMesh(), View(0).filter->GetSharedMesh());
    ASSERT_FALSE(sculpt.deformationPoints.empty());
    // The points with a target show; the level's targets name which (the first levels move only
    // some of them).
    size_t targeted = 0;
    for (FaceDeformationPoint* p : sculpt.deformationPoints) {
        bool hasTarget = false;
        for (const FaceDeformationTargetPoint& t : *data.TargetPoints)
            hasTarget = hasTarget || t.index == p->index;
        // The flag adds 1 or 0, so this counts the points that have a target.
        targeted += hasTarget;
        EXPECT_EQ(p->GetGameObject().IsActiveInHierarchy(), hasTarget) << p->index;
        const Vec3 lattice = sculpt.ffd3X3X3->GetControlPointWorld(p->index);
        EXPECT_NEAR(p->GetTransform().GetPosition().x, 0.5f * lattice.x, 1e-4f);
        EXPECT_NEAR(p->GetTransform().GetPosition().y, 0.5f * lattice.y, 1e-4f);
    }
    EXPECT_EQ(data.CurStep, &level.steps[1]);
    EXPECT_EQ(data.ActivePoints->size(), targeted);
    // Equal counts mean that no target of the level is left without a point on the template.
    EXPECT_EQ(targeted, data.TargetPoints->size());
    EXPECT_NE(controller_->curContour, nullptr);
    // Every point to move shows its ring at its target from the start, in front of the camera.
    for (FaceDeformationPoint* p : *data.ActivePoints) {
        ASSERT_NE(p->targetRing, nullptr);
        EXPECT_TRUE(p->targetRing->IsActiveInHierarchy()) << p->index;
        const Vec3 s = Camera::Main()->WorldToScreenPoint(p->targetPos);
        const Vec3 ring =
            Camera::Main()->WorldToScreenPoint(p->targetRing->GetTransform().GetPosition());
        // The ring and the target may differ in depth, so they are compared as screen points: both
        // must lie under the same pixel.
        EXPECT_NEAR(glm::distance(Vec2(ring), Vec2(s)), 0, 0.01f) << p->index;
        // In front of the clay, so the head never cuts it.
        EXPECT_LT(ring.z,
                  Camera::Main()->WorldToScreenPoint(sculpt.GetTransform().GetPosition()).z -
                      sculpt.filter->GetMesh()->GetBounds().extents.z)
            << p->index;
        EXPECT_GT(s.z, 0) << p->index;
        EXPECT_TRUE(s.x > 0 && s.x < Camera::GetScreenSize().x && s.y > 0 && s.y < ScreenHeight())
            << p->index;
    }
    // The points the level leaves alone are its design, not a fault to report.
    EXPECT_FALSE(Logged("sculpting target"));
    scene_.TearDown();  // before the content's templates go
}

// Level id 30 sculpts with its points on their lattice points and the template's offsets, also
// after the lump: a small drag moves the lattice only as far as the point moves.
TEST_F(StepFlowTest, LevelThirtyAfterTheLumpDragsItsLatticeOnlyAsFarAsThePoint) {
    std::string error;
    auto content = LoadGameContent(Resources::AssetsRoot(), &error);
    ASSERT_NE(content, nullptr) << error;
    Level* level = nullptr;
    // Searched by id, since a level's id is not its place in the list.
    for (Level& l : content->levels->levels)
        level = l.id == 30 ? &l : level;
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->steps.front().type, StepType::fromBoxToSphere);
    GameData& data = GameData::Instance();
    data.CurrentLevel = level;
    data.CurStep = &level->steps.front();
    data.CurFace = std::make_unique<Face>(*level, &scene_);
    SceneObject& targets = scene_.CreateObject("SaveFacePointsManager");
    targets.AddComponent<SaveFacePointsManager>().LoadPoints(level->id);
    Start();
    // Without a drag the lump is still a box here, which is enough: what matters is that the step
    // before was the lump.
    EventSystem::Instance().GameStepsEvents.ChangeGameStep.Publish();
    Frame();

    FaceView& sculpt = View(1);
    ASSERT_FALSE(data.ActivePoints->empty());
    for (FaceDeformationPoint* p : *data.ActivePoints) {
        const Vec3 lattice = sculpt.ffd3X3X3->GetControlPointWorld(p->index);
        // Unlike the usual set-up, the point is not moved to half way. Its offset then is not the
        // distance to the lattice point, so placing the lattice at point plus offset would make it
        // jump by that offset on the first drag.
        EXPECT_NEAR(glm::distance(p->GetTransform().GetPosition(), lattice), 0.0f, 1e-5f);
        EXPECT_EQ(p->offset, Vec3(p->templateOffset.x, p->templateOffset.y, 0)) << p->index;
    }
    FaceDeformationPoint& p = *data.ActivePoints->front();
    ASSERT_FALSE(p.pointsToMoveIndexes.empty());
    std::vector<Vec3> before;
    for (int j : p.pointsToMoveIndexes)
        before.push_back(sculpt.ffd3X3X3->GetControlPointWorld(j));
    const Vec3 pointBefore = p.GetTransform().GetPosition();
    const Vec3 s = Camera::Main()->WorldToScreenPoint(pointBefore);
    Input::FeedPointerDown(Vec2(s.x, s.y));
    Frame();
    // Two pixels are small enough for such a jump to stand out against the point's own movement.
    Input::FeedPointerMove(Vec2(s.x, s.y - 2));
    Frame();
    const float pointMoved = glm::distance(p.GetTransform().GetPosition(), pointBefore);
    // Without this, a drag that missed the point would pass the loop below with nothing having
    // moved.
    ASSERT_GT(pointMoved, 0.0f);
    for (size_t k = 0; k < before.size(); ++k) {
        const Vec3 now = sculpt.ffd3X3X3->GetControlPointWorld(p.pointsToMoveIndexes[k]);
        EXPECT_LE(glm::distance(now, before[k]), pointMoved + 1e-4f)
            << "lattice point " << p.pointsToMoveIndexes[k];
    }
    Input::FeedPointerUp(Vec2(s.x, s.y - 2));
    Frame();
    scene_.TearDown();  // before the content's templates go
}

}  // namespace
}  // namespace Kelvara
