#pragma once
// The game's UI in a scene of its own, with the camera rig and one face view, over a fresh data
// folder: frames advance in simulated 1/60 s steps and buttons are pressed through the pointer.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/clock.h"
#include "engine/base/data_dir.h"
#include "engine/base/input.h"
#include "engine/base/log.h"
#include "engine/base/settings.h"
#include "engine/scene/camera.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/assembly/process_reset.h"
#include "game/assembly/ui_layout.h"
#include "game/data/level.h"
#include "game/data/prefabs.h"
#include "game/head/face.h"
#include "game/state/event_system.h"
#include "game/state/game_data.h"
#include "game/ui/ui_manager.h"
#include "temp_dir.h"

namespace Kelvara::UiGameTest {

class UiGameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // A folder of this process's own: runs of other builds may share the temporary folder.
        dataDir_.emplace();
        DataDir::Set(dataDir_->Path());
        Log::SetQuiet(true);
        ResetProcessForTests();
        GameData& data = GameData::Instance();
        data.ReinitAll();
        data.RealLevelIndex = 1;
        data.Sounds = 1;
        data.Vibrations = 1;
        data.needShowHints = true;
        Scene::SetCurrent(&scene);
        UiScreen::SetSize(1080, 1920);
    }

    void TearDown() override {
        EventSystem& bus = EventSystem::Instance();
        bus.MainEvents.GameStarted.UnsubscribeKey(this);
        bus.MainEvents.RestartGame.UnsubscribeKey(this);
        bus.VibrationEvents.VibrateSelection.UnsubscribeKey(this);
        bus.SoundEvents.CheckContinousSounds.UnsubscribeKey(this);
        bus.GameStepsEvents.ChangeGameStep.UnsubscribeKey(this);
        bus.GameStepsEvents.StepReset.UnsubscribeKey(this);
        bus.UiEvents.SaveFacePoints.UnsubscribeKey(this);
        recording_ = false;
        Tweens::KillAll();
        scene.TearDown();
        GameData::Instance().CurFace.reset();
        Scene::SetCurrent(nullptr);
        Input::Reset();
        UiInput::Reset();
        dataDir_.reset();
    }

    // The UI, a camera rig at its start pose and a face view at `facePos`.
    UIManager& Build(UiLayoutOptions options = {}, Vec3 facePos = Vec3(0, 0, 0)) {
        SceneObject& rigObj = scene.CreateObject("VirtualCamera");
        rigObj.GetTransform().SetPosition(camStart);
        rigObj.GetTransform().SetEulerAngles(Vec3(12, 0, 0));
        GameData& data = GameData::Instance();
        data.Cam = &rigObj.AddComponent<VirtualCamera>();
        data.CurrentLevel = &level;
        data.CurFace = std::make_unique<Face>(level, &scene);
        SceneObject& view = scene.CreateObject("FaceView");
        view.GetTransform().SetPosition(facePos);
        data.CurFace->Views.push_back(&view.AddComponent<FaceView>());
        data.Prefabs = &prefabs;
        ui = &BuildUi(scene, options);
        RecordEvents();
        return *ui;
    }

    // Once until TearDown however often Build runs: TearDown takes one subscription of each
    // away, and a second one would outlive the fixture it writes to.
    void RecordEvents() {
        if (recording_)
            return;
        recording_ = true;
        EventSystem& bus = EventSystem::Instance();
        bus.MainEvents.GameStarted.SubscribeKey(this, [this] { gameStartedAt.push_back(Now()); });
        bus.MainEvents.RestartGame.SubscribeKey(this, [this] { ++restarts; });
        bus.VibrationEvents.VibrateSelection.SubscribeKey(this, [this] { ++vibrations; });
        bus.SoundEvents.CheckContinousSounds.SubscribeKey(
            this, [this](bool on) { continuousSounds.push_back(on); });
        bus.GameStepsEvents.ChangeGameStep.SubscribeKey(this, [this] { ++stepChanges; });
        bus.GameStepsEvents.StepReset.SubscribeKey(this, [this] { ++stepResets; });
        bus.UiEvents.SaveFacePoints.SubscribeKey(this, [this] { ++savePoints; });
    }

    static float Now() { return Time::GetTime(); }

    // One frame in the loop's order: input, clicks, behaviours, tweens, late, destroys.
    void Frame() {
        Time::Advance(Time::kSimulatedFrame);
        Input::BeginFrame();
        UiInput::ProcessClicks(scene);
        scene.RunStartAndUpdate();
        Tweens::Update(Time::DeltaTime());
        scene.RunLateUpdate();
        scene.FlushDestroyed(Time::GetTime());
    }
    void RunSeconds(float seconds) {
        const float end = Now() + seconds;
        while (Now() < end - 1e-4f)
            Frame();
    }
    // Presses and releases at the centre of the visible button with that object name.
    bool Click(const std::string& name) {
        LayoutUi(scene, 1080, 1920);
        std::optional<Vec2> at = UiQuery::FindButtonScreenCentre(scene, name);
        if (!at)
            return false;
        Input::FeedPointerDown(*at);
        Frame();
        Input::FeedPointerUp(*at);
        Frame();
        return true;
    }
    void TapAt(Vec2 p) {
        Input::FeedPointerDown(p);
        Frame();
        Input::FeedPointerUp(p);
        Frame();
    }

    SceneObject& Named(const std::string& name) const {
        SceneObject* o = scene.FindIncludingInactive(name);
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }
    bool IsShown(const std::string& name) const { return Named(name).IsActiveInHierarchy(); }

    Scene scene;
    Level level;
    PrefabsSO prefabs;
    UIManager* ui = nullptr;
    const Vec3 camStart{0, 1.2f, -4.5f};

    std::vector<float> gameStartedAt;
    std::vector<bool> continuousSounds;
    int restarts = 0, vibrations = 0, stepChanges = 0, stepResets = 0, savePoints = 0;

private:
    std::optional<Testing::TempDir> dataDir_;
    bool recording_ = false;
};

}  // namespace Kelvara::UiGameTest
