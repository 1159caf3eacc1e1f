// The real game scene, played into its box step: once the level runs, a frame of dragging the
// lump (input, clicks, behaviours, tweens, deformation) allocates nothing on the heap.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "alloc_counter.h"
#include "engine/base/clock.h"
#include "engine/base/data_dir.h"
#include "engine/base/input.h"
#include "engine/base/log.h"
#include "engine/base/settings.h"
#include "engine/geom/mesh_deform.h"
#include "engine/physics/physics.h"
#include "engine/runtime/app.h"
#include "engine/runtime/frame_loop.h"
#include "engine/scene/camera.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/assembly/game_content.h"
#include "game/assembly/game_scene.h"
#include "game/head/face.h"
#include "game/state/game_data.h"
#include "simulated_backend.h"
#include "temp_dir.h"

namespace Kelvara {
namespace {

class GameFrame : public ::testing::Test {
protected:
    void SetUp() override {
        DataDir::Set(dataDir_.Path());
        Settings::ReloadForTests();
        Log::SetQuiet(true);
        Time::Reset();
        Input::Reset();
        UiInput::Reset();
        UiScreen::SetSize(1080, 1920);
        std::string error;
        ASSERT_NE(GetGameContent(&error), nullptr) << error;
        Scene::SetCurrent(&scene_);
        App::SetBackend(&backend_);
        loop_ = std::make_unique<FrameLoop>(backend_, scene_);
        loop_->physicsStep = [](float dt) { Physics::Step(dt); };
        loop_->uiClicks = [] { UiInput::ProcessClicks(); };
        loop_->tweensUpdate = [](float dt) { Tweens::Update(dt); };
        App::SetSceneAssembler(AssembleGameScene);
        AssembleGameScene(scene_);
    }
    void TearDown() override {
        loop_.reset();
        Tweens::KillAll();
        scene_.TearDown();
        App::SetSceneAssembler(nullptr);
        App::SetBackend(nullptr);
        Scene::SetCurrent(nullptr);
        Input::Reset();
        UiInput::Reset();
    }
    void RunSeconds(double seconds) { loop_->RunFrames(static_cast<int>(seconds * 60 + 0.5)); }
    void Tap(std::string_view button) {
        const std::optional<Vec2> centre = UiQuery::FindButtonScreenCentre(button);
        ASSERT_TRUE(centre.has_value()) << button << " is not on screen";
        Input::FeedPointerDown(*centre);
        loop_->RunFrame();
        Input::FeedPointerUp(*centre);
        loop_->RunFrame();
    }

    Testing::TempDir dataDir_;  // one per test run, so runs side by side do not meet
    SimulatedBackend backend_;
    Scene scene_;
    std::unique_ptr<FrameLoop> loop_;
};

TEST_F(GameFrame, DraggingTheLumpAllocatesNothingOnceTheLevelRuns) {
    RunSeconds(1.5);  // the task panel opens after 1 s
    Tap("taskPanelOkButton");
    RunSeconds(4.0);  // the camera's flight, then play starts
    ASSERT_TRUE(GameData::Instance().GameStarted);
    const FaceView* box = GameData::Instance().CurFace->GetViews().front();
    const float startPercentage = box->_spherify->GetPercentage();

    // A finger down and moving up and down the screen; the first second warms every cache
    // (the step-done and hint waits start at the press and end inside it).
    Input::FeedPointerDown(Vec2(540, 1200));
    int frame = 0;
    const auto dragFrame = [&] {
        // Up for 20 frames, down for 20, and again.
        const float phase = static_cast<float>(frame % 20) / 20.0f;
        const float sign = (frame / 20) % 2 == 0 ? -1.0f : 1.0f;
        ++frame;
        Input::FeedPointerMove(Vec2(540, 1200.0f + 300.0f * sign * phase));
        loop_->RunFrame();
    };
    for (int i = 0; i < 240; ++i)
        dragFrame();
    const long before = AllocCounter::Count();
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < 120; ++i)
        dragFrame();
    const double frameUs =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started)
            .count() /
        120.0;
    EXPECT_EQ(AllocCounter::Count() - before, 0);
    // A figure for the frame budget, not a timed check.
    std::printf("box step: %.1f us a frame\n", frameUs);
    EXPECT_NE(box->_spherify->GetPercentage(), startPercentage) << "the drag reached the lump";
}

TEST_F(GameFrame, SculptingAPointAllocatesNothingOnceTheStepRuns) {
    RunSeconds(1.5);
    Tap("taskPanelOkButton");
    RunSeconds(4.0);
    ASSERT_TRUE(GameData::Instance().GameStarted);
    Input::FeedPointerDown(Vec2(540, 1500));
    loop_->RunFrame();
    Input::FeedPointerMove(Vec2(540, 900));
    loop_->RunFrame();
    Input::FeedPointerUp(Vec2(540, 900));
    RunSeconds(3.5);  // the step-done button comes 3 s after the press
    Tap("stepDoneButton");
    RunSeconds(1.0);
    GameData& data = GameData::Instance();
    ASSERT_FALSE(data.ActivePoints->empty());
    FaceDeformationPoint& point = *data.ActivePoints->front();
    const Camera* cam = Camera::Main();
    ASSERT_NE(cam, nullptr);
    const Vec3 at = cam->WorldToScreenPoint(point.GetTransform().GetPosition());
    const Vec2 grab(at.x, at.y);

    // Grabs, small circles, lets go: the first rounds warm every cache.
    int frame = 0;
    const auto round = [&] {
        Input::FeedPointerDown(grab);
        loop_->RunFrame();
        for (int i = 0; i < 30; ++i, ++frame) {
            const float a = 0.2f * static_cast<float>(frame);
            Input::FeedPointerMove(grab + Vec2(40 * std::cos(a), 40 * std::sin(a)));
            loop_->RunFrame();
        }
        Input::FeedPointerUp(grab);
        RunSeconds(0.4);  // the others grow back before the next grab
    };
    for (int i = 0; i < 4; ++i)
        round();
    const long before = AllocCounter::Count();
    for (int i = 0; i < 3; ++i)
        round();
    EXPECT_EQ(AllocCounter::Count() - before, 0);
    // A figure for the frame budget, not a timed check: frames of holding and moving a point.
    Input::FeedPointerDown(grab);
    loop_->RunFrame();
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < 60; ++i, ++frame) {
        const float a = 0.2f * static_cast<float>(frame);
        Input::FeedPointerMove(grab + Vec2(40 * std::cos(a), 40 * std::sin(a)));
        loop_->RunFrame();
    }
    const double frameUs =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started)
            .count() /
        60.0;
    std::printf("sculpting step: %.1f us a frame\n", frameUs);
    Input::FeedPointerUp(grab);
    loop_->RunFrame();
    EXPECT_GE(GameData::Instance().ActivePoints->size(), 1u);
    EXPECT_GT(glm::distance(point.GetTransform().GetPosition(), point.pointStartPos), 0.0f)
        << "the drag reached the point";
}

}  // namespace
}  // namespace Kelvara
