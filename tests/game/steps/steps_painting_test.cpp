// The painting step driven like the game drives it: a level whose steps are box to sphere then
// painting, a camera where the opening flight leaves it, the spray template, frames and the
// pointer.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/clock.h"
#include "engine/base/input.h"
#include "engine/base/log.h"
#include "engine/geom/material.h"
#include "engine/geom/paint.h"
#include "engine/scene/camera.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween.h"
#include "game/assembly/face_view_templates.h"
#include "game/assembly/template_builders.h"
#include "game/data/level.h"
#include "game/data/prefabs.h"
#include "game/data/spray.h"
#include "game/head/face.h"
#include "game/state/event_system.h"
#include "game/state/game_data.h"
#include "game/steps/step_controller.h"
#include "game/steps/step_controller_setup.h"
#include "step_frames.h"

namespace Kelvara {
namespace {

const Rgba kPink(1, 0.5f, 0.6f, 1);
const Rgba kDarkPink(0.7f, 0.3f, 0.4f, 1);

class PaintingStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameData::RecreateForTests();
        GameData& data = GameData::Instance();
        data.ReinitAll();
        Time::Reset();
        Input::Reset();
        Tweens::Init();
        Tweens::KillAll();
        Log::SetQuiet(true);

        boxTemplate_ = Build(R"({"stage":"box"})");
        paintTemplate_ = Build(R"({"stage":"paint"})");
        std::string error;
        sprayTemplate_ = SceneObject::CreateTemplate("Spray");
        ASSERT_TRUE(
            DefaultTemplateBuilders()["spray"](*sprayTemplate_, Json::Value::object(), error))
            << error;
        prefabs_.sprayPrefab = sprayTemplate_.get();
        data.Prefabs = &prefabs_;

        level_.id = 3;
        AddStep(StepType::fromBoxToSphere, boxTemplate_.get());
        Step& paint = AddStep(StepType::painting, paintTemplate_.get());
        paint.targetIndex = 2;
        AddStep(StepType::placeItems, nullptr).placeAbleType = PlaceableType::eyes;

        Scene::SetCurrent(&scene_);
        SceneObject& camObj = scene_.CreateObject("Main Camera");
        Camera& cam = camObj.AddComponent<Camera>();
        cam.fieldOfView = 52;  // the scene's
        cam.followVirtualCamera = false;
        camObj.GetTransform().SetPosition(Vec3(0, -0.4f, -6.83f));  // where the flight ends

        data.CurrentLevel = &level_;
        data.CurStep = &level_.steps[0];
        data.CurFace = std::make_unique<Face>(level_, &scene_);
        controller_ = CreateStepController(scene_).GetComponent<StepController>();

        auto& bus = EventSystem::Instance();
        bus.VibrationEvents.ContinousVibrate.SubscribeKey(this, [this] { ++vibrations_; });
        bus.GameStepsEvents.UpdateProgressBar.SubscribeKey(this, [this](float v) {
            ++progressUpdates_;
            lastProgress_ = v;
        });
        bus.GameStepsEvents.StepDoneButtonChangeState.SubscribeKey(this, [this](bool show, bool) {
            if (show)
                buttonShownAt_.push_back(Time::GetTimeExact());
        });
        bus.UiEvents.InfinityHandStateChange.SubscribeKey(
            this, [this](bool show) { hand_.push_back(show); });
        bus.GameStepsEvents.ColorPickPanelChangeState.SubscribeKey(
            this, [this](bool show, int, bool) { panel_.push_back(show); });
        bus.GameStepsEvents.PaintProgressBarChangeState.SubscribeKey(
            this, [this](bool show) { bar_.push_back(show); });
    }

    void TearDown() override {
        auto& bus = EventSystem::Instance();
        bus.VibrationEvents.ContinousVibrate.UnsubscribeKey(this);
        bus.GameStepsEvents.UpdateProgressBar.UnsubscribeKey(this);
        bus.GameStepsEvents.StepDoneButtonChangeState.UnsubscribeKey(this);
        bus.UiEvents.InfinityHandStateChange.UnsubscribeKey(this);
        bus.GameStepsEvents.ColorPickPanelChangeState.UnsubscribeKey(this);
        bus.GameStepsEvents.PaintProgressBarChangeState.UnsubscribeKey(this);
        scene_.TearDown();
        Tweens::KillAll();
        Scene::SetCurrent(nullptr);
        Input::Reset();
        GameData::RecreateForTests();
    }

    static std::unique_ptr<SceneObject> Build(const char* json) {
        return Testing::BuildFaceTemplate(json);
    }
    Step& AddStep(StepType type, const SceneObject* face) {
        Step& s = level_.steps.emplace_back();
        s.index = static_cast<int>(level_.steps.size()) - 1;
        s.type = type;
        s.facePrefab = face;
        return s;
    }

    void Frame() { Testing::StepFrame(scene_); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Frame();
    }

    // Plays to the painting step: the box step ends at once, the painting view becomes current
    // with its counter on its mesh, as the sculpting step's end leaves it.
    void ReachPainting() {
        Frame();
        EventSystem::Instance().MainEvents.GameStarted.Publish();
        EventSystem::Instance().GameStepsEvents.ChangeGameStep.Publish();
        GameData& data = GameData::Instance();
        data.CurStep = &level_.steps[1];
        controller_->curStep = data.CurStep;
        FaceView& paint = View(1);
        data.CurFace->CurView = &paint;
        paint.GetGameObject().SetActive(true);
        paint.painCounter->SetMaskMesh(paint.filter->GetMesh());
        Frame();
    }
    void Pick() {
        EventSystem::Instance().GameStepsEvents.ChangeMeshColor.Publish(kPink, kDarkPink, 2);
    }
    FaceView& View(size_t i) { return *GameData::Instance().CurFace->Views[i]; }
    Spray* Can() { return level_.steps[1].spray; }
    float Turn() { return View(1).GetTransform().GetEulerAngles().y; }

    // A player holding the finger at the right so the head turns, and sweeping the can up and
    // down over the head for `turns` full turns: up at `speed` pixels a frame until the spray
    // passes the head's top (or stops there), then down until it passes its bottom. The player
    // watches the spray, not the can, so the turning points are where the line from the camera
    // through the can leaves the head, with a little overshoot.
    void SweepTurns(int turns, float speed, const std::function<void()>& everyFrame = {}) {
        const Vec2 screen = Camera::GetScreenSize();
        const Vec3 cam = Camera::Main()->GetTransform().GetPosition();
        const Vec3 head = View(1).GetTransform().GetPosition();
        const Bounds b = View(1).meshCol->GetBounds();  // world space
        const float toCan = -3.63f - cam.z, toHead = head.z - cam.z;
        auto onCanPlane = [&](float y) { return cam.y + (y - cam.y) * toCan / toHead; };
        const float top = onCanPlane(b.center.y + b.extents.y) + 0.05f;
        const float bottom = onCanPlane(b.center.y - b.extents.y) - 0.05f;
        const float x = 0.8f * screen.x;
        float y = 0.3f * screen.y, dir = 1;
        Input::FeedPointerDown(Vec2(x, y));
        Frame();
        float lastY = Can()->GetTransform().GetPosition().y;
        for (int f = 1; f <= 360 * turns; ++f) {
            const float canY = Can()->GetTransform().GetPosition().y;
            // The can's box over the head stops it at the outline: turn there too.
            const bool stuck = f > 1 && canY == lastY;
            lastY = canY;
            if (canY > top || (stuck && dir > 0))
                dir = -1;
            else if (canY < bottom || (stuck && dir < 0))
                dir = 1;
            y += dir * speed;
            Input::FeedPointerMove(Vec2(x, y));
            Frame();
            if (everyFrame)
                everyFrame();
        }
        Input::FeedPointerUp(Vec2(x, y));
        Frame();
    }

    Scene scene_;
    Level level_;
    PrefabsSO prefabs_;
    std::unique_ptr<SceneObject> boxTemplate_, paintTemplate_, sprayTemplate_;
    StepController* controller_ = nullptr;
    int vibrations_ = 0, progressUpdates_ = 0;
    float lastProgress_ = -1;
    std::vector<double> buttonShownAt_;
    std::vector<bool> hand_, panel_, bar_;
};

TEST_F(PaintingStepTest, TouchesBeforeAColourAreIgnored) {
    ReachPainting();
    Input::FeedPointerDown(Vec2(900, 900));
    Frame();
    Input::FeedPointerMove(Vec2(1000, 1300));
    Frames(5);
    EXPECT_EQ(Can(), nullptr);
    EXPECT_EQ(Turn(), 0.0f);
    EXPECT_EQ(progressUpdates_, 0);
    EXPECT_EQ(controller_->deltaMove, Vec3(0, 0, 0));
}

TEST_F(PaintingStepTest, TheFirstPickMakesTheCanInThatColourAndTheSecondIsIgnored) {
    ReachPainting();
    Pick();
    ASSERT_NE(Can(), nullptr);
    Spray& can = *Can();
    EXPECT_EQ(can.rend->GetMaterial(2).GetColor(), kDarkPink);
    EXPECT_EQ(can.sprayEffect->startColor, kPink);
    EXPECT_TRUE(can.sprayEffect->GetGameObject().IsActiveSelf());
    EXPECT_EQ(can.paintSphere->color, kPink);
    EXPECT_EQ(level_.steps[1].chooseIndex, 2);
    EXPECT_EQ(level_.steps[1].paintColor, kPink);
    EXPECT_EQ(GameData::Instance().CurrentColor, kPink);
    EXPECT_EQ(panel_, std::vector<bool>{false});
    EXPECT_EQ(bar_, std::vector<bool>{true});
    EXPECT_EQ(hand_, std::vector<bool>{true});

    EventSystem::Instance().GameStepsEvents.ChangeMeshColor.Publish(Rgba(0, 0, 1, 1), kDarkPink, 4);
    EXPECT_EQ(level_.steps[1].chooseIndex, 2);
    EXPECT_EQ(Can(), &can);
    // The looping hand goes at the first press.
    Input::FeedPointerDown(Vec2(540, 900));
    Frame();
    EXPECT_EQ(hand_, (std::vector<bool>{true, false}));
}

TEST_F(PaintingStepTest, TheCanStartsInFrontOfTheHeadsCentre) {
    ReachPainting();
    Pick();
    const Camera& cam = *Camera::Main();
    const Vec3 can = Can()->GetTransform().GetPosition();
    const Vec3 onScreen = cam.WorldToScreenPoint(can);
    const Vec3 head = cam.WorldToScreenPoint(View(1).meshCol->GetBounds().center);
    EXPECT_NEAR(onScreen.x, head.x, 1.0f);
    EXPECT_NEAR(onScreen.y, head.y, 1.0f);
    // Between the camera and the head, on the can's own plane.
    EXPECT_FLOAT_EQ(can.z, -3.63f);
    EXPECT_LT(onScreen.z, head.z);
}

TEST_F(PaintingStepTest, TheCanFollowsTheFingersMovementOnly) {
    ReachPainting();
    Pick();
    ASSERT_EQ(Camera::GetScreenSize(), Vec2(1080, 1920));
    const Vec3 start = Can()->GetTransform().GetPosition();
    Input::FeedPointerDown(Vec2(540, 600));
    Frame();
    EXPECT_EQ(Can()->GetTransform().GetPosition(), start);  // no jump to the finger
    Input::FeedPointerMove(Vec2(540 + 36, 600));            // a tenth of a third: 0.12
    Frame();
    EXPECT_NEAR(Can()->GetTransform().GetPosition().x, start.x + 0.12f, 1e-5f);
    Input::FeedPointerMove(Vec2(576, 600 + 32));  // a tenth of a sixth of the height up
    Frame();
    EXPECT_NEAR(Can()->GetTransform().GetPosition().y, start.y + 0.12f, 1e-5f);
    Input::FeedPointerUp(Vec2(576, 632));
    Frame();
    EXPECT_EQ(controller_->deltaMove, Vec3(0, 0, 0));
}

// The can paints where the line from the camera through it meets the head: however far the
// finger goes, the can stays over the head's outline on the screen, and a move that would take
// it past the outline leaves it where it is (neither axis moves).
TEST_F(PaintingStepTest, TheCanStaysOverTheHead) {
    ReachPainting();
    Pick();
    const Camera& cam = *Camera::Main();
    const Bounds head = View(1).meshCol->GetBounds();
    const Vec3 lo = cam.WorldToScreenPoint(head.center - Vec3(head.extents.x, head.extents.y, 0));
    const Vec3 hi = cam.WorldToScreenPoint(head.center + Vec3(head.extents.x, head.extents.y, 0));
    struct Case {
        Vec2 step;  // the finger's move a frame
    };
    for (const Case c :
         {Case{{0, -20}}, Case{{0, 20}}, Case{{-20, 0}}, Case{{20, 0}}, Case{{14, -14}}}) {
        const Vec3 start = Can()->GetTransform().GetPosition();
        Vec2 finger(540, 900);
        Input::FeedPointerDown(finger);
        Frame();
        Vec3 last = start;
        bool stopped = false;
        for (int f = 0; f < 60; ++f) {
            finger += c.step;
            Input::FeedPointerMove(finger);
            Frame();
            const Vec3 at = Can()->GetTransform().GetPosition();
            const Vec3 s = cam.WorldToScreenPoint(at);
            ASSERT_GT(s.x, lo.x) << c.step.x << "," << c.step.y << " frame " << f;
            ASSERT_LT(s.x, hi.x) << c.step.x << "," << c.step.y << " frame " << f;
            ASSERT_GT(s.y, lo.y) << c.step.x << "," << c.step.y << " frame " << f;
            ASSERT_LT(s.y, hi.y) << c.step.x << "," << c.step.y << " frame " << f;
            if (at == last)
                stopped = true;
            else
                EXPECT_FALSE(stopped) << "the can moved on after the outline stopped it";
            last = at;
        }
        EXPECT_TRUE(stopped) << c.step.x << "," << c.step.y;
        Input::FeedPointerUp(finger);
        Frame();
        // Back to the middle for the next case, as a player would drag it.
        Input::FeedPointerDown(Vec2(540, 900));
        Frame();
        const Vec3 back = (start - last) / 1.2f;
        Input::FeedPointerMove(Vec2(540 + back.x * 360, 900 + back.y * 320));
        Frame();
        Input::FeedPointerUp(Vec2(540, 900));
        Frame();
    }
}

// A newcomer swipes down over the head, one touch after another: every swipe drags the can down,
// so it ends on the head's chin, where it still paints while the swipes at the sides turn it.
TEST_F(PaintingStepTest, SeparateDownwardSwipesOverTheHeadPaintIt) {
    ReachPainting();
    Pick();
    for (int i = 0; i < 20; ++i) {
        const float x = 290 + 500 * static_cast<float>(i) / 19;
        Input::FeedPointerDown(Vec2(x, 1477));
        Frame();
        for (int f = 1; f <= 21; ++f) {
            Input::FeedPointerMove(Vec2(x, 1477 - 600 * static_cast<float>(f) / 21));
            Frame();
        }
        Input::FeedPointerUp(Vec2(x, 877));
        Frames(20);
    }
    const float ratio = PaintService::GetPaintedRatio();
    std::printf("[ figure ] painted after 20 downward swipes: %.4f\n", ratio);
    EXPECT_GT(ratio, 0.2f);
}

TEST_F(PaintingStepTest, TheHeadTurnsOnlyInTheOuterFifths) {
    ReachPainting();
    Pick();
    struct Case {
        float x, turn;
    };
    for (const Case c : {Case{431, -1}, Case{432, 0}, Case{540, 0}, Case{648, 0}, Case{649, 1}}) {
        View(1).GetTransform().SetEulerAngles(Vec3(0, 10, 0));
        Input::FeedPointerDown(Vec2(c.x, 900));
        Frame();
        EXPECT_NEAR(Turn(), 10 + c.turn, 1e-3f) << "x = " << c.x;
        Frame();
        EXPECT_NEAR(Turn(), 10 + 2 * c.turn, 1e-3f) << "x = " << c.x;
        Input::FeedPointerUp(Vec2(c.x, 900));
        Frame();
        EXPECT_NEAR(Turn(), 10 + 2 * c.turn, 1e-3f) << "x = " << c.x << " on release";
    }
}

TEST_F(PaintingStepTest, TwoSweepingTurnsPaintTheWholeHeadAndOfferTheButtonOnce) {
    ReachPainting();
    Pick();
    SweepTurns(2, 8.0f);
    const float ratio = PaintService::GetPaintedRatio();
    std::printf("[ figure ] painted after two sweeping turns: %.4f\n", ratio);
    EXPECT_GT(ratio, 0.9f);
    // The can sprays on after the release; the step keeps what the last held frame saw.
    EXPECT_GT(controller_->lastPaintFillAmount, 0.9f);
    EXPECT_LE(controller_->lastPaintFillAmount, ratio);
    EXPECT_EQ(lastProgress_, controller_->lastPaintFillAmount);
    // A vibration only for a frame the share rose in, the bar every held frame.
    EXPECT_GT(vibrations_, 10);
    EXPECT_LT(vibrations_, progressUpdates_);
    EXPECT_EQ(progressUpdates_, 1 + 720);  // the press and every move, not the release
    ASSERT_EQ(buttonShownAt_.size(), 1u);
}

// What a spraying frame costs: the can's aim and stamps and the painted share, and how much of
// the texture the renderer has to send again (only the changed rectangle).
TEST_F(PaintingStepTest, ASprayFrameSendsOnlyThePaintedRectangle) {
    ReachPainting();
    Pick();
    Texture& tex = *PaintService::GetFirstPaintable()->GetTexture();
    tex.TakeDirtyRect();
    const size_t full = size_t(tex.GetWidth()) * size_t(tex.GetHeight()) * 4;
    size_t maxBytes = 0, sumBytes = 0, frames = 0, maxStamp = 0;
    Spray& can = *Can();
    using Clock = std::chrono::steady_clock;
    double maxMicros = 0, sumMicros = 0, maxAim = 0;
    SweepTurns(1, 8.0f, [&] {
        const size_t bytes = tex.TakeDirtyRects().GetArea() * 4;
        maxBytes = std::max(maxBytes, bytes);
        sumBytes += bytes;
        ++frames;
        // The same work again, timed on its own: aim (with the fill-in stamps), the brush's
        // stamp and the share the step reads.
        const auto t0 = Clock::now();
        can.Aim();
        const double aimUs = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        maxAim = std::max(maxAim, aimUs);
        size_t changed = can.paintSphere->active ? can.paintSphere->StampNow() : 0;
        const float ratio = PaintService::GetPaintedRatio();
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        maxStamp = std::max(maxStamp, changed);
        maxMicros = std::max(maxMicros, us);
        sumMicros += us;
        EXPECT_GE(ratio, 0.0f);
        tex.TakeDirtyRect();
    });
    std::printf("[ figure ] upload per frame: mean %zu bytes, max %zu bytes (full texture %zu)\n",
                sumBytes / frames, maxBytes, full);
    std::printf("[ figure ] aim + stamps + ratio: mean %.1f us, max %.1f us\n",
                sumMicros / double(frames), maxMicros);
    std::printf("[ figure ] of which the aim (ray, mist cast, fill-in stamps): max %.1f us\n",
                maxAim);
    EXPECT_LT(maxBytes, full) << "a frame sent the whole texture";
    EXPECT_GT(sumBytes, 0u);
}

// With a renderer painting the strokes on the GPU, as the game's GL renderer does, a spray frame
// marks no texel changed (nothing is uploaded), keeps its stroke whole for the renderer, and the
// head still gets painted and counted.
TEST_F(PaintingStepTest, ASprayFramePaintedOnTheGpuSendsNothing) {
    ReachPainting();
    Pick();
    Paintable& paintable = *PaintService::GetFirstPaintable();
    paintable.SetStrokesRepainted(true);  // what the renderer says once it has the texture
    Texture& tex = *paintable.GetTexture();
    tex.TakeDirtyRects();
    Spray& can = *Can();
    using Clock = std::chrono::steady_clock;
    size_t marked = 0, incomplete = 0, frames = 0;
    double maxMicros = 0, sumMicros = 0;
    uint64_t seen = paintable.GetStrokeCount();
    SweepTurns(1, 8.0f, [&] {
        marked += tex.TakeDirtyRects().GetArea();
        for (; seen < paintable.GetStrokeCount(); ++seen)
            incomplete += !paintable.GetStroke(seen + 1)->complete;
        ++frames;
        const auto t0 = Clock::now();
        can.Aim();
        if (can.paintSphere->active)
            can.paintSphere->StampNow();
        const float ratio = PaintService::GetPaintedRatio();
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        maxMicros = std::max(maxMicros, us);
        sumMicros += us;
        EXPECT_GE(ratio, 0.0f);
    });
    std::printf(
        "[ figure ] strokes painted on the GPU: aim + stamps + ratio mean %.1f us, max %.1f "
        "us\n",
        sumMicros / double(frames), maxMicros);
    EXPECT_EQ(marked, 0u) << "texels were marked changed, to be uploaded";
    EXPECT_EQ(incomplete, 0u);
    EXPECT_GT(PaintService::GetPaintedRatio(), 0.3f);
}

// Sculpted heads come out narrower, wider, taller or flatter than the ball, and players sweep
// at their own pace: every one of them still gets the head painted in two turns.
struct HeadCase {
    Vec3 shape;
    float speed;  // pixels a frame
};
class PaintingShapesTest : public PaintingStepTest,
                           public ::testing::WithParamInterface<HeadCase> {};

TEST_P(PaintingShapesTest, TwoTurnsPaintTheWholeHead) {
    const HeadCase c = GetParam();
    ReachPainting();
    // The head keeps its place on the stand: stretched about its centre.
    View(1).GetTransform().SetLocalScale(c.shape);
    Pick();
    SweepTurns(2, c.speed);
    const float ratio = controller_->lastPaintFillAmount;
    std::printf("[ figure ] head %.2f x %.2f x %.2f at %.0f px a frame: %.4f\n", c.shape.x,
                c.shape.y, c.shape.z, c.speed, ratio);
    EXPECT_GT(ratio, 0.9f);
}

INSTANTIATE_TEST_SUITE_P(HeadsAndPaces, PaintingShapesTest,
                         ::testing::Values(HeadCase{{1, 1, 1}, 6}, HeadCase{{1, 1, 1}, 11},
                                           HeadCase{{1.0f, 1.25f, 1}, 8},
                                           HeadCase{{1.25f, 1.05f, 1.1f}, 8},
                                           HeadCase{{0.85f, 1.2f, 0.9f}, 7},
                                           HeadCase{{1.2f, 1.2f, 1.2f}, 9}));

TEST_F(PaintingStepTest, TheButtonComesOneSecondAfterTheShareFirstPassesATenth) {
    ReachPainting();
    Pick();
    // Paint by hand, a patch at a time, until just past a tenth.
    Paintable& head = *PaintService::GetFirstPaintable();
    const Vec3 centre = View(1).GetTransform().GetPosition();
    Input::FeedPointerDown(Vec2(540, 900));
    Frame();
    float ratio = 0;
    for (float a = -1.2f; ratio <= 0.1f && a < 1.2f; a += 0.02f) {
        head.Stamp(centre + Vec3(0.5f * std::sin(a), 0, -0.5f * std::cos(a)), 0.3f, kPink);
        ratio = PaintService::GetPaintedRatio();
    }
    ASSERT_GT(ratio, 0.1f);
    const double passed = Time::GetTimeExact();
    Frame();  // the held frame that sees it
    EXPECT_TRUE(controller_->stepDoneButtonShowed);
    Frames(30);
    EXPECT_TRUE(buttonShownAt_.empty());
    Frames(40);
    ASSERT_EQ(buttonShownAt_.size(), 1u);
    EXPECT_NEAR(buttonShownAt_[0] - passed, 1.0 + Time::kSimulatedFrame,
                1.5 * Time::kSimulatedFrame);
}

}  // namespace
}  // namespace Kelvara
