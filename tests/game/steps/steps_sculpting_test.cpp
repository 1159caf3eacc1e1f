// The sculpting step played through the pointer: the set-up, the drag with its limits, the snap,
// the step-done button, the tutor and designer mode.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/clock.h"
#include "engine/base/input.h"
#include "engine/base/log.h"
#include "engine/geom/material.h"
#include "engine/geom/mesh_deform.h"
#include "engine/scene/camera.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween.h"
#include "game/assembly/face_view_templates.h"
#include "game/assembly/template_builders.h"
#include "game/data/level.h"
#include "game/head/face.h"
#include "game/state/event_system.h"
#include "game/state/game_data.h"
#include "game/steps/step_controller.h"
#include "game/steps/step_controller_setup.h"
#include "step_frames.h"

namespace Kelvara {
namespace {

// Fixture that plays a whole sculpting step against a real scene. A test calls MakeLevel, then
// Target for each goal position, then Start, and only then drives the pointer. Everything the game
// publishes on the subscribed events lands in published_ with its time, so a test can check both
// how often and when something happened.
class SculptingTest : public ::testing::Test {
protected:
    // A fatal failure in here makes gtest skip the test body, so tests may rely on the camera and
    // the contour template being present.
    void SetUp() override {
        GameData::RecreateForTests();
        GameData::Instance().ReinitAll();
        // Runs from opaque green at 0 to half-transparent red at 1, so the red channel reads
        // directly as the position along the gradient: r = 0.25 means a quarter of the way.
        gradient_.keys = {{0.0f, Rgba(0, 1, 0, 1)}, {1.0f, Rgba(1, 0, 0, 0.5f)}};
        GameData::Instance().DeformationPointsColorGradient = &gradient_;
        Time::Reset();
        Input::Reset();
        Tweens::Init();
        Tweens::KillAll();
        Log::SetQuiet(true);
        // The view is copied into a string because the listener's argument is only good for the
        // length of the call.
        logId_ = Log::AddListener([this](std::string_view line) { log_.emplace_back(line); });
        Scene::SetCurrent(&scene_);
        SceneObject& camObj = scene_.CreateObject("Main Camera");
        Camera& cam = camObj.AddComponent<Camera>();
        cam.fieldOfView = 40;
        cam.followVirtualCamera = false;
        camObj.GetTransform().SetPosition(Vec3(0, 0, -6.83f));
        contour_ = SceneObject::CreateTemplate("Contour0");
        std::string error;
        ASSERT_TRUE(DefaultTemplateBuilders()["contour"](*contour_, Json::Value::object(), error));

        auto& bus = EventSystem::Instance();
        // The handlers capture this and sit in a singleton under this as the key. TearDown has to
        // remove each one, or a later publish would run a handler on a destroyed fixture.
        bus.GameStepsEvents.StepDoneButtonChangeState.SubscribeKey(
            this, [this](bool show, bool) { Record(show ? "button" : "button hide"); });
        // The text becomes part of the recorded name, so a test that looks for "hint shape it"
        // checks the wording as well as the event.
        bus.GameStepsEvents.HitLblChangeState.SubscribeKey(
            this, [this](bool show, const std::optional<std::string>& t) {
                Record(show ? "hint " + t.value_or("") : "hint hide");
            });
        // Hiding the hand overwrites handFrom_ and handTo_ too, so a test has to read them before
        // the first grab hides it.
        bus.GameStepsEvents.HandTutorStateChange.SubscribeKey(
            this, [this](bool show, Vec3 a, Vec3 b) {
                Record(show ? "hand" : "hand hide");
                handFrom_ = a;
                handTo_ = b;
            });
        bus.SoundEvents.PlaySculptingPointMagnetSound.SubscribeKey(this,
                                                                   [this] { Record("magnet"); });
    }

    // Subscriptions go first, so nothing published while the scene is torn down is recorded.
    // GameData comes last: it was given raw pointers to gradient_ and level_, which are members of
    // this fixture and are destroyed right after.
    void TearDown() override {
        auto& bus = EventSystem::Instance();
        bus.GameStepsEvents.StepDoneButtonChangeState.UnsubscribeKey(this);
        bus.GameStepsEvents.HitLblChangeState.UnsubscribeKey(this);
        bus.GameStepsEvents.HandTutorStateChange.UnsubscribeKey(this);
        bus.SoundEvents.PlaySculptingPointMagnetSound.UnsubscribeKey(this);
        scene_.TearDown();
        Tweens::KillAll();
        Scene::SetCurrent(nullptr);
        Log::RemoveListener(logId_);
        Input::Reset();
        GameData::RecreateForTests();
    }

    // A level that starts on a sculpting step with these points (JSON list of the template).
    void MakeLevel(const char* points, int id = 7) {
        sculpt_ = SceneObject::CreateTemplate("Face");
        std::string error;
        // The points are pasted in as raw JSON text, so the argument must be a complete list,
        // brackets included.
        const std::string json =
            std::string(R"({"stage":"sculpt","deformationPoints":)") + points + "}";
        ASSERT_TRUE(BuildFaceViewTemplate(*sculpt_, Json::Value::parse(json), error)) << error;
        paint_ = SceneObject::CreateTemplate("Paint");
        ASSERT_TRUE(
            BuildFaceViewTemplate(*paint_, Json::Value::parse(R"({"stage":"paint"})"), error));
        level_.id = id;
        // Step 0 is the one under test. The painting step after it gives ChangeGameStep somewhere
        // to go, and the third step has no face prefab at all.
        for (int k = 0; k < 3; ++k) {
            // The reference is good for this pass only, since the next emplace_back may move the
            // steps.
            Step& s = level_.steps.emplace_back();
            s.index = k;
            s.type = k == 0   ? StepType::sculpting
                     : k == 1 ? StepType::painting
                              : StepType::placeItems;
            // Steps take raw pointers; the templates stay owned by sculpt_, paint_ and contour_
            // and must outlive the level's use of them.
            s.facePrefab = k == 0 ? sculpt_.get() : k == 1 ? paint_.get() : nullptr;
            s.faceContour = k == 0 ? contour_.get() : nullptr;
            s.hintText = k == 0 ? "shape it" : "next";
        }
        GameData& data = GameData::Instance();
        data.CurrentLevel = &level_;
        // Taken after the loop, because a pointer to steps[0] made while the vector still grew
        // could be left dangling.
        data.CurStep = &level_.steps[0];
        data.CurFace = std::make_unique<Face>(level_, &scene_);
        controller_ = CreateStepController(scene_).GetComponent<StepController>();
    }

    FaceView& View() { return *GameData::Instance().CurFace->Views[0]; }
    // i is the place in the level's list, not the point's own index: with kThreePoints, Point(2)
    // is the point whose index is 8.
    FaceDeformationPoint& Point(size_t i) { return *View().deformationPoints[i]; }
    Vec3 Lattice(int i) { return View().ffd3X3X3->GetControlPointWorld(i); }
    // Where the set-up puts a point: its lattice point with x and y halved.
    Vec3 StartOf(int index) {
        // Reads the lattice as it is now. It still gives the start after a drag, because the
        // tests' points move lattice entries from 9 up while their own indexes stay within 0 to 8.
        const Vec3 l = Lattice(index);
        return Vec3(0.5f * l.x, 0.5f * l.y, l.z);
    }
    // Call before Start, which is when targets are matched to points. The match is by index, so
    // the order of the calls does not matter.
    void Target(int index, Vec3 pos) {
        GameData::Instance().TargetPoints->emplace_back(index, pos);
    }

    // One frame runs before the game is told to start. The set-up is finished when Publish
    // returns, so tests check its results without stepping another frame.
    void Start() {
        Frame();
        EventSystem::Instance().MainEvents.GameStarted.Publish();
    }
    void Frame() { Testing::StepFrame(scene_); }
    void Wait(double seconds) {
        const double until = Time::GetTimeExact() + seconds;
        // Steps whole frames, so the wait may overshoot by part of a frame. The 1e-9 keeps
        // rounding in the summed time from adding one frame too many.
        while (Time::GetTimeExact() + 1e-9 < until)
            Frame();
    }
    Vec2 ScreenOf(Vec3 world) {
        const Vec3 s = Camera::Main()->WorldToScreenPoint(world);
        return Vec2(s.x, s.y);
    }
    Vec2 ScreenOf(FaceDeformationPoint& p) { return ScreenOf(p.GetTransform().GetPosition()); }
    // Presses where the point is on screen at this moment, then runs a frame so that the press is
    // handled before the caller goes on.
    void Grab(FaceDeformationPoint& p) {
        Input::FeedPointerDown(ScreenOf(p));
        Frame();
    }
    void Release() {
        // Lifts the pointer where it already is, so letting go adds no movement of its own.
        Input::FeedPointerUp(Input::GetMousePosition());
        Frame();
    }
    // Grabs the point, drags it by `world` (x and y) in `frames` moves and lets go.
    void Drag(FaceDeformationPoint& p, Vec3 world, int frames = 4) {
        const Vec2 screen = Camera::GetScreenSize();
        const Vec2 from = ScreenOf(p);
        Grab(p);
        for (int k = 1; k <= frames; ++k) {
            const float f = float(k) / float(frames);
            // Turns world units into pixels at the drag's own rate, where a full screen width or
            // height stands for 1.5 units: on a screen 1000 wide, 0.3 becomes 200 pixels. This is
            // not the camera's projection, so the point need not stay under the pointer. Each
            // position is computed from the starting one, so rounding does not build up over the
            // frames.
            Input::FeedPointerMove(
                from + Vec2(world.x / 1.5f * screen.x * f, world.y / 1.5f * screen.y * f));
            Frame();
        }
        Release();
    }

    void Record(std::string what) { published_.push_back({Time::GetTimeExact(), std::move(what)}); }
    // Matches the whole name, so "button" does not count "button hide". The size of the result is
    // the number of times the event came.
    std::vector<double> Times(const std::string& what) const {
        std::vector<double> out;
        for (const auto& p : published_)
            if (p.what == what)
                out.push_back(p.t);
        return out;
    }
    bool Logged(const std::string& part) const {
        for (const auto& line : log_)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

    struct Published {
        double t;
        std::string what;
    };
    Scene scene_;
    Level level_;
    ColorGradient gradient_;
    std::unique_ptr<SceneObject> sculpt_, paint_, contour_;
    StepController* controller_ = nullptr;
    std::vector<Published> published_;
    std::vector<std::string> log_;
    Vec3 handFrom_{0}, handTo_{0};
    int logId_ = 0;
};

// List places 0, 1 and 2 hold the points 0, 2 and 8. Each moves the lattice entry nine above its
// own index.
constexpr const char* kThreePoints =
    R"([{"index":0,"pointsToMoveIndexes":[9]},{"index":2,"pointsToMoveIndexes":[11]},
        {"index":8,"pointsToMoveIndexes":[17]}])";

// Walks through the set-up and then the first grab. The targets are added in a different order
// from the points, which shows that they are paired by index.
TEST_F(SculptingTest, SetUpHalvesThePointsMatchesTargetsAndHidesThoseAlreadyThere) {
    MakeLevel(kThreePoints);
    GameData& data = GameData::Instance();
    data.needShowHints = true;
    const Vec3 start0 = StartOf(0), start2 = StartOf(2), start8 = StartOf(8);
    // The offset (0.3, 0.4) is 0.5 long, the same distance as point 0 has from its target.
    Target(8, start8 + Vec3(0.3f, 0.4f, 0));
    Target(2, start2);  // already there
    Target(0, start0 + Vec3(-0.5f, 0, 0));
    Target(0, Vec3(9, 9, 9));  // a second record for the same point is not used
    Start();

    EXPECT_EQ(data.CurFace->CurView, &View());
    for (size_t i = 0; i < 3; ++i) {
        FaceDeformationPoint& p = Point(i);
        const Vec3 at = p.GetTransform().GetPosition();
        EXPECT_NEAR(glm::distance(at, StartOf(p.index)), 0.0f, 1e-5f) << p.index;
        // The start has half the lattice's x and y, and the offset holds that same half, so point
        // plus offset gives the full lattice position again: a lattice x of 1 puts the point at
        // 0.5 with an offset of 0.5.
        EXPECT_EQ(p.offset, Vec3(at.x, at.y, 0));
        EXPECT_EQ(p.pointStartPos, at);
    }
    EXPECT_EQ(Point(0).targetPos, start0 + Vec3(-0.5f, 0, 0));
    EXPECT_FALSE(Point(1).canMove);
    EXPECT_FALSE(Point(1).GetGameObject().IsActiveSelf());
    ASSERT_EQ(controller_->curPoints.size(), 2u);
    EXPECT_EQ(controller_->curPoints[0], &Point(0));
    // The active points keep the order of the level's list, although the target for index 8 was
    // added first.
    EXPECT_EQ(controller_->curPoints[1], &Point(2));
    EXPECT_EQ(*data.ActivePoints, controller_->curPoints);
    for (FaceDeformationPoint* p : controller_->curPoints) {
        EXPECT_TRUE(p->canMove && p->GetGameObject().IsActiveSelf());
        // The marker stays in the world at the target, hidden until its point is held.
        Transform& marker = p->targetPointRend->GetTransform();
        // Without a parent the marker is not carried along when its point is dragged.
        EXPECT_EQ(marker.GetParent(), nullptr);
        EXPECT_NEAR(glm::distance(marker.GetPosition(), p->targetPos), 0.0f, 1e-5f);
        EXPECT_FALSE(marker.GetGameObject().IsActiveSelf());
    }
    // Coloured by the distance: 0.5 away is a quarter of the way to the far colour.
    EXPECT_NEAR(Point(0).rend->GetMaterial().GetColor().r, 0.25f, 1e-4f);
    // At a quarter of the way the gradient's own alpha would be 0.875. The marker's 0.75 matches
    // one minus the quarter instead, so it grows more opaque as the point gets closer.
    EXPECT_NEAR(Point(0).targetPointRend->GetMaterial().GetColor().a, 0.75f, 1e-4f);

    // The tutor points from the first active point to its target.
    EXPECT_EQ(Times("hand").size(), 1u);
    // The hand's two ends are published in screen pixels, so they are compared with projected
    // positions and their z is ignored.
    EXPECT_NEAR(glm::distance(Vec2(handFrom_), ScreenOf(start0)), 0.0f, 0.01f);
    EXPECT_NEAR(glm::distance(Vec2(handTo_), ScreenOf(Point(0).targetPos)), 0.0f, 0.01f);
    EXPECT_TRUE(controller_->sculptTutorHandShowed);
    ASSERT_NE(controller_->curContour, nullptr);
    // Long enough for the outline to settle at its alpha of 0.3 and for the hint to have come.
    Wait(0.6);
    EXPECT_NEAR(controller_->curContour->GetComponent<MeshRenderer>()->GetMaterial().GetColor().a,
                0.3f, 1e-4f);
    EXPECT_EQ(Times("hint shape it").size(), 1u);

    // The first grab hides the hand and the hint; the other point shrinks away meanwhile.
    Grab(Point(0));
    EXPECT_EQ(Times("hand hide").size(), 1u);
    EXPECT_EQ(Times("hint hide").size(), 1u);
    EXPECT_TRUE(Point(0).targetPointRend->GetGameObject().IsActiveSelf());
    Wait(0.25);
    // Compared exactly: the shrinking is over within 0.25 s and has landed on its end value. The
    // same holds for the return to 0.3 below.
    EXPECT_EQ(Point(2).GetTransform().GetLocalScale(), Vec3(0));
    Release();
    Wait(0.25);
    EXPECT_EQ(Point(2).GetTransform().GetLocalScale(), Vec3(0.3f));
    EXPECT_FALSE(Point(0).targetPointRend->GetGameObject().IsActiveSelf());
}

TEST_F(SculptingTest, LevelThirtyKeepsItsPointsOnTheLatticeWithTheirAuthoredOffsets) {
    MakeLevel(R"([{"index":6,"pointsToMoveIndexes":[15],"offset":[0.1,-0.2,0.7]}])", 30);
    Target(6, Vec3(0, 0, 0));
    Start();
    EXPECT_NEAR(glm::distance(Point(0).GetTransform().GetPosition(), Lattice(6)), 0.0f, 1e-6f);
    // Elsewhere the offset is derived from the starting place; here the authored x and y are kept
    // and only z is forced to 0, so 0.7 is dropped.
    EXPECT_EQ(Point(0).offset, Vec3(0.1f, -0.2f, 0));
}

TEST_F(SculptingTest, TheDragMovesThePointOncePerLatticeIndexAndTheLatticeFollows) {
    MakeLevel(
        R"([{"index":0,"pointsToMoveIndexes":[9]},{"index":8,"pointsToMoveIndexes":[17,26]}])");
    // Both targets are far out of reach of these short drags, so letting go does not snap the
    // point and spoil the measured distance.
    Target(0, Vec3(-2, -2, -5));
    Target(8, Vec3(2, 2, -5));
    Start();
    struct Case {
        size_t point;
        int times;
    } cases[] = {{0, 1}, {1, 2}};
    for (const Case& c : cases) {
        FaceDeformationPoint& p = Point(c.point);
        const Vec3 before = p.GetTransform().GetPosition();
        // Two frames split the drag into shares of (0.025, -0.02). The point with two lattice
        // indexes takes each share twice, so a drag of 0.05 moves it by 0.1.
        Drag(p, Vec3(0.05f, -0.04f, 0), 2);
        const Vec3 moved = p.GetTransform().GetPosition() - before;
        EXPECT_NEAR(moved.x, 0.05f * c.times, 1e-4f) << c.point;
        EXPECT_NEAR(moved.y, -0.04f * c.times, 1e-4f) << c.point;
        EXPECT_NEAR(moved.z, 0.0f, 1e-6f);
        // Each lattice point is set from where the point is at its turn: the last one from
        // the final place, the one before from a frame's share of the drag earlier.
        const Vec3 at = p.GetTransform().GetPosition();
        const Vec3 share = Vec3(0.025f, -0.02f, 0);
        const int n = static_cast<int>(p.pointsToMoveIndexes.size());
        for (int k = 0; k < n; ++k) {
            const int j = p.pointsToMoveIndexes[size_t(k)];
            // With two indexes, entry 17 (k = 0) was set one share before the end and entry 26 (k
            // = 1) at the end. With a single index the share drops out and the lattice matches the
            // final place.
            const Vec3 from = at - float(n - 1 - k) * share;
            EXPECT_NEAR(Lattice(j).x, from.x + p.offset.x, 1e-4f) << j;
            EXPECT_NEAR(Lattice(j).y, from.y + p.offset.y, 1e-4f) << j;
        }
    }
    // Letting go clears both the held point and the pending movement, so nothing carries over into
    // the next grab.
    EXPECT_EQ(controller_->curDeformPoint, nullptr);
    EXPECT_EQ(controller_->deltaMove, Vec3(0));
}

TEST_F(SculptingTest, TheDragStopsShortOfItsLimitAndTheScreenEdgesButNotTheTopAndBottom) {
    MakeLevel(R"([{"index":5,"pointsToMoveIndexes":[14]}])");
    // Far to the side and in depth, so neither drag ends near enough to the target to snap.
    Target(5, Vec3(-3, 0, -5));
    Start();
    FaceDeformationPoint& p = Point(0);
    const Vec3 start = p.pointStartPos;
    // Straight up in small steps: held just short of 1.5 from the start, above the screen.
    Drag(p, Vec3(0, 2.5f, 0), 50);
    EXPECT_LT(glm::distance(p.GetTransform().GetPosition(), start), 1.5f);
    EXPECT_GT(glm::distance(p.GetTransform().GetPosition(), start), 1.45f);
    EXPECT_GT(ScreenOf(p).y, Camera::GetScreenSize().y);

    // To the right: the screen's edge comes first.
    const float w = Camera::GetScreenSize().x;
    // Puts the point back by hand; the limit is still measured from pointStartPos, which does not
    // change.
    p.GetTransform().SetPosition(start);
    // Converts the pixels left to the right edge into drag units and adds 0.3 to push past it:
    // from 600 on a screen 1000 wide that is 0.6 + 0.3 = 0.9.
    Drag(p, Vec3((w - ScreenOf(start).x) / w * 1.5f + 0.3f, 0, 0), 40);
    const float x = ScreenOf(p).x;
    EXPECT_LT(x, w);
    EXPECT_GT(x, 0.95f * w);
    // Well under 1.5, which shows that the screen's edge stopped the point and not the distance
    // limit.
    EXPECT_LT(glm::distance(p.GetTransform().GetPosition(), start), 1.0f);
}

TEST_F(SculptingTest, ReleasedWithinPointThreeItSlidesOntoTheTargetAndTheLatticeJumpsAfter) {
    MakeLevel(kThreePoints);
    const Vec3 t0 = StartOf(0) + Vec3(-0.6f, 0.1f, 0);
    const Vec3 t2 = StartOf(2) + Vec3(0.6f, 0.1f, 0);
    Target(0, t0);
    Target(2, t2);
    Target(8, StartOf(8) + Vec3(0.5f, 0.5f, 0));
    Start();
    // The two distances lie just either side of the snap radius of 0.3.
    struct Case {
        size_t point;
        Vec3 target;
        float away;
        bool snaps;
    } cases[] = {{0, t0, 0.28f, true}, {1, t2, 0.32f, false}};
    for (const Case& c : cases) {
        FaceDeformationPoint& p = Point(c.point);
        // The point is grabbed first and then placed directly, so the distance at release is exact
        // and does not depend on how a drag is stepped. No pointer move follows, so the lattice
        // has not followed it either.
        Grab(p);
        // The finger let go at this distance from the target, straight to its right.
        p.GetTransform().SetPosition(c.target + Vec3(c.away, 0, 0));
        const Vec3 latticeBefore = Lattice(p.pointsToMoveIndexes[0]);
        // Drops what the grab and the previous case recorded, so the magnet count below belongs to
        // this release alone.
        published_.clear();
        Release();
        Wait(0.05);
        EXPECT_EQ(Lattice(p.pointsToMoveIndexes[0]), latticeBefore) << "no move mid-slide";
        Wait(0.1);
        EXPECT_EQ(p.rightPlace, c.snaps);
        EXPECT_EQ(Times("magnet").size(), c.snaps ? 1u : 0u);
        if (!c.snaps)
            continue;
        EXPECT_NEAR(glm::distance(p.GetTransform().GetPosition(), c.target), 0.0f, 1e-5f);
        const Vec3 l = Lattice(p.pointsToMoveIndexes[0]);
        EXPECT_NEAR(l.x, c.target.x + p.offset.x, 1e-5f);
        EXPECT_NEAR(l.y, c.target.y + p.offset.y, 1e-5f);
        // The lattice takes only x and y from the point; its depth stays.
        EXPECT_EQ(l.z, latticeBefore.z);
        EXPECT_TRUE(p.connectEffect->IsActiveSelf());
        Wait(0.1);
        EXPECT_FALSE(p.connectEffect->IsActiveSelf());  // shown for 0.1 s only
        // A new grab takes it out of place again.
        Grab(p);
        EXPECT_FALSE(p.rightPlace);
        Release();
        // Lets the slide end and the other points grow back to full size before the next case
        // grabs one of them.
        Wait(0.3);
    }
}

// Four points with targets; the first `placed` are dragged onto theirs, then the step ends.
class SculptingScoreTest : public SculptingTest, public ::testing::WithParamInterface<int> {
protected:
    // Each of the first placed points is dragged by exactly the offset its target was given, so it
    // ends on the target and snaps. Each drag is also one grab, so placed decides both whether the
    // button comes and whether the step scores.
    void Play(int placed) {
        MakeLevel(R"([{"index":0,"pointsToMoveIndexes":[9]},{"index":2,"pointsToMoveIndexes":[11]},
                      {"index":6,"pointsToMoveIndexes":[15]},{"index":8,"pointsToMoveIndexes":[17]}])");
        const Vec3 moves[] = {
            {-0.4f, -0.2f, 0}, {0.5f, -0.1f, 0}, {-0.3f, 0.4f, 0}, {0.2f, 0.6f, 0}};
        for (size_t k = 0; k < 4; ++k)
            Target(Point(k).index, StartOf(Point(k).index) + moves[k]);
        Start();
        for (int k = 0; k < placed; ++k) {
            Drag(Point(size_t(k)), moves[k], 6);
            Wait(0.3);
        }
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(Point(size_t(k)).rightPlace, k < placed) << k;
        // Four active points: the third grab asks for the button (3 > 4 / 2), a second later.
        Wait(1.1);
        EXPECT_EQ(Times("button").size(), placed > 2 ? 1u : 0u);
        // Ending the step writes its score before Publish returns. Three of four earn the same 0.1
        // as all four, while exactly half earn nothing.
        EventSystem::Instance().GameStepsEvents.ChangeGameStep.Publish();
        EXPECT_FLOAT_EQ(level_.steps[0].score, placed > 2 ? 0.1f : 0.0f);
    }
};

TEST_P(SculptingScoreTest, EveryPointDraggedOntoItsTargetScoresTheStepAndHalfDoesNot) {
    Play(GetParam());
}
// All points, the smallest number past half, and exactly half.
INSTANTIATE_TEST_SUITE_P(Placed, SculptingScoreTest, ::testing::Values(4, 3, 2));

TEST_F(SculptingTest, TheButtonComesASecondAfterTheGrabPastHalfTheActivePointsOnce) {
    MakeLevel(R"([{"index":0,"pointsToMoveIndexes":[9]},{"index":1,"pointsToMoveIndexes":[10]},
                  {"index":2,"pointsToMoveIndexes":[11]},{"index":6,"pointsToMoveIndexes":[15]},
                  {"index":8,"pointsToMoveIndexes":[17]}])");
    // The targets are 0.8 away, beyond the snap radius, so grabbing and letting go leaves every
    // point where it was.
    for (size_t k = 0; k < 5; ++k)
        Target(Point(k).index, StartOf(Point(k).index) + Vec3(0, 0.8f, 0));
    Start();
    double third = 0;
    for (int grab = 1; grab <= 6; ++grab) {
        // Grab feeds the press and then steps one frame, so the press is handled one frame later
        // than the time read here.
        if (grab == 3)
            third = Time::GetTimeExact() + Time::kSimulatedFrame;
        // Visits points 1, 2, 3, 4, 0 and then 1 again. The repeat counts too, which is why
        // touchedPoints ends at 6.
        Grab(Point(size_t(grab % 5)));
        Release();
        Wait(0.3);
    }
    // With the 0.3 s after the last grab this leaves 1.3 s, enough for a second button to show up
    // if a later grab had asked for one.
    Wait(1.0);
    const auto shown = Times("button");
    ASSERT_EQ(shown.size(), 1u);
    // The delay can only end on a frame, hence a tolerance of one and a half frames.
    EXPECT_NEAR(shown[0], third + 1.0, 1.5 * Time::kSimulatedFrame);
    EXPECT_EQ(controller_->touchedPoints, 6);
}

TEST_F(SculptingTest, APressOffThePointsAndAnUnmovablePointMoveNothing) {
    MakeLevel(kThreePoints);
    Target(0, StartOf(0) + Vec3(0.5f, 0, 0));
    Target(2, StartOf(2) + Vec3(0.5f, 0, 0));
    Target(8, StartOf(8) + Vec3(0.5f, 0, 0));
    Start();
    // Pressed in the screen's corner, away from the points, so nothing is held and the move that
    // follows has nothing to drag.
    Input::FeedPointerDown(Vec2(5, 5));
    Frame();
    EXPECT_EQ(controller_->touchedPoints, 0);
    Input::FeedPointerMove(Vec2(400, 400));
    Frame();
    Release();
    // Cleared after Start, because the set-up makes each active point movable.
    Point(1).canMove = false;
    const Vec3 at = Point(1).GetTransform().GetPosition();
    Drag(Point(1), Vec3(0.3f, 0.3f, 0));
    EXPECT_EQ(Point(1).GetTransform().GetPosition(), at);
    EXPECT_EQ(controller_->touchedPoints, 1);  // the grab still counts
}

TEST_F(SculptingTest, DesignerModeShowsEveryPointWithoutTargetsOutlineOrTutor) {
    MakeLevel(kThreePoints);
    GameData& data = GameData::Instance();
    // Set before Start, which reads it. Hints are switched on as well, to show that designer mode
    // keeps the tutor and the hint away even then.
    data.IsGameDesigner = true;
    data.needShowHints = true;
    Start();
    EXPECT_TRUE(controller_->curPoints.empty());
    EXPECT_TRUE(data.ActivePoints->empty());
    EXPECT_EQ(controller_->curContour, nullptr);
    EXPECT_TRUE(published_.empty());
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(Point(i).canMove && Point(i).GetGameObject().IsActiveSelf());
        EXPECT_NEAR(glm::distance(Point(i).GetTransform().GetPosition(), StartOf(Point(i).index)),
                    0.0f, 1e-5f);
    }
    const Vec3 before = Point(2).GetTransform().GetPosition();
    Drag(Point(0), Vec3(0.2f, 0.1f, 0));
    EXPECT_NEAR(Point(0).GetTransform().GetPosition().x, StartOf(0).x + 0.2f, 1e-4f);
    EXPECT_EQ(Point(2).GetTransform().GetPosition(), before);
    // The other points do not shrink in this mode while one is held.
    EXPECT_EQ(Point(2).GetTransform().GetLocalScale(), Vec3(0.3f));
    Wait(1.1);
    // With no active points half of them is 0, so a single grab is already past it (1 > 0).
    EXPECT_EQ(Times("button").size(), 1u);  // after the first grab
}

TEST_F(SculptingTest, APointWithoutATargetIsHiddenQuietly) {
    MakeLevel(kThreePoints);
    Target(0, StartOf(0) + Vec3(0.5f, 0, 0));
    Start();
    EXPECT_EQ(controller_->curPoints.size(), 1u);
    EXPECT_FALSE(Point(1).GetGameObject().IsActiveSelf());
    EXPECT_FALSE(Point(1).targetRing->IsActiveInHierarchy());
    // A level moves only some of the points: the others are its design, not a fault.
    EXPECT_TRUE(log_.empty()) << log_.front();
}

// Follows the rings through the set-up, a grab, a snap, a reset and the change of step.
TEST_F(SculptingTest, EveryActivePointShowsARingAtItsTargetUntilTheStepEnds) {
    MakeLevel(kThreePoints);
    Target(0, StartOf(0) + Vec3(-0.5f, 0, 0));
    Target(2, StartOf(2));  // already there: no point and no ring
    Target(8, StartOf(8) + Vec3(0.3f, 0.4f, 0));
    Start();
    ASSERT_EQ(controller_->curPoints.size(), 2u);
    // Shown where the camera sees the target, in front of it or at it.
    auto ringShown = [this](FaceDeformationPoint& p) {
        SceneObject* ring = p.targetRing;
        const Vec3 at = ring != nullptr ? ring->GetTransform().GetPosition() : Vec3(0);
        // Compared on screen because the ring may sit nearer the camera on the same line of sight.
        // The camera looks from negative z, so a smaller z means in front of the target.
        return ring != nullptr && ring->IsActiveInHierarchy() &&
               glm::distance(ScreenOf(at), ScreenOf(p.targetPos)) < 0.01f &&
               at.z <= p.targetPos.z + 1e-5f;
    };
    for (FaceDeformationPoint* p : controller_->curPoints) {
        EXPECT_TRUE(ringShown(*p)) << p->index;
        // Seen without a finger on the point, unlike the marker that grows opaque as it nears.
        EXPECT_FALSE(p->targetPointRend->GetGameObject().IsActiveSelf());
        EXPECT_GT(p->targetRing->GetComponent<MeshRenderer>()->GetMaterial().GetColor().a, 0.5f);
    }
    EXPECT_FALSE(Point(1).targetRing->IsActiveInHierarchy());

    // The other points shrink while one is held; their rings stay, as does the held one's,
    // and the ring stays in the world when its point snaps onto it.
    Grab(Point(0));
    Wait(0.25);
    EXPECT_TRUE(ringShown(Point(0)));
    EXPECT_TRUE(ringShown(Point(2)));
    Release();
    // The drag equals the offset given to this target, so the point ends on it and snaps.
    Drag(Point(2), Vec3(0.3f, 0.4f, 0));
    Wait(0.3);
    EXPECT_TRUE(Point(2).rightPlace);
    EXPECT_TRUE(ringShown(Point(2)));
    // A reset starts the step again with the rings where they were.
    EventSystem::Instance().GameStepsEvents.StepReset.Publish();
    Frame();
    EXPECT_TRUE(ringShown(Point(0)));
    EXPECT_TRUE(ringShown(Point(2)));

    // They go with the step: the painting step shows none.
    EventSystem::Instance().GameStepsEvents.ChangeGameStep.Publish();
    Frame();
    for (FaceDeformationPoint* p : controller_->curPoints)
        EXPECT_FALSE(p->targetRing->IsActiveInHierarchy()) << p->index;
}

}  // namespace
}  // namespace Kelvara
