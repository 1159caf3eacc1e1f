#pragma once
// The real game scene brought to the end of a level without playing its steps: the painted view
// is made current, one feature of each kind the level has is stuck on the front of the head, the
// steps get the scores of a good or a bad player, and the show starts as the last step starts
// it. Every end-of-level event is timed from that moment. Used by the game tests (headless) and
// by the offscreen pictures of the finish.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/clock.h"
#include "engine/base/data_dir.h"
#include "engine/base/event_log.h"
#include "engine/base/input.h"
#include "engine/base/log.h"
#include "engine/base/settings.h"
#include "engine/geom/material.h"
#include "engine/physics/physics.h"
#include "engine/runtime/app.h"
#include "engine/runtime/frame_loop.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/assembly/game_content.h"
#include "game/assembly/game_scene.h"
#include "game/data/level.h"
#include "game/data/prefabs.h"
#include "game/head/face.h"
#include "game/head/placeable_view.h"
#include "game/state/event_system.h"
#include "game/state/game_data.h"
#include "temp_dir.h"

namespace Kelvara::Testing {

enum class Play { good, bad };

class FinishDriver {
public:
    explicit FinishDriver(PlatformBackend& backend) : backend_(backend) {}
    ~FinishDriver() { Stop(); }
    FinishDriver(const FinishDriver&) = delete;
    FinishDriver& operator=(const FinishDriver&) = delete;

    // Starts the game on a level slot (0..30) over a fresh data folder, with `coins` stored;
    // with `events`, every publication goes to that event log as in a --events run.
    bool Start(int slot, int coins = 0, const std::filesystem::path& events = {}) {
        dataDir_.emplace();
        DataDir::Set(dataDir_->Path());
        Settings::ReloadForTests();
        Settings::SetInt("Level", slot);
        Settings::SetInt("Coins", coins);
        Time::Reset();
        Input::Reset();
        UiInput::Reset();
        if (!events.empty())
            EventLog::Open(events);
        std::string error;
        if (GetGameContent(&error) == nullptr) {
            error_ = error;
            return false;
        }
        loop_ = std::make_unique<FrameLoop>(backend_, scene);
        loop_->frameStart = [] { UiScreen::SetSize(App::ScreenWidth(), App::ScreenHeight()); };
        loop_->physicsStep = [](float dt) { Physics::Step(dt); };
        loop_->uiClicks = [] { UiInput::ProcessClicks(); };
        loop_->tweensUpdate = [](float dt) { Tweens::Update(dt); };
        App::SetSceneAssembler(AssembleGameScene);
        AssembleGameScene(scene);
        loop_->RunFrame();
        Record();
        // As a player would: the task panel opens, is closed, and the camera flies to the table.
        RunSeconds(1.5f);
        if (!Click("taskPanelOkButton")) {
            error_ = "the task panel did not open";
            return false;
        }
        RunSeconds(4.0f);
        return GameData::Instance().CurrentLevel != nullptr && GameData::Instance().GameStarted;
    }

    void Stop() {
        if (!loop_)
            return;
        EventSystem& bus = EventSystem::Instance();
        bus.UiEvents.HideMainScreen.UnsubscribeKey(this);
        bus.UiEvents.LevelCompleteTaskPanelStateChange.UnsubscribeKey(this);
        bus.UiEvents.CoinsPanelStateChange.UnsubscribeKey(this);
        bus.UiEvents.ShowCoinsEffectsAtEndOfLevel.UnsubscribeKey(this);
        bus.UiEvents.ShowLevelCompleteScreen.UnsubscribeKey(this);
        bus.VibrationEvents.VibrateSelection.UnsubscribeKey(this);
        bus.VibrationEvents.ContinousVibrate.UnsubscribeKey(this);
        bus.MainEvents.RestartGame.UnsubscribeKey(this);
        Tweens::KillAll();
        EventLog::Close();
        if (scored_ != nullptr)
            for (size_t i = 0; i < authored_.size() && i < scored_->steps.size(); ++i)
                scored_->steps[i].score = authored_[i];
        scored_ = nullptr;
        loop_.reset();
        scene.TearDown();
        App::SetSceneAssembler(nullptr);
        dataDir_.reset();
    }

    // The head as the last step leaves it: painted, with its features on, scored.
    void PrepareHead(Play play, Rgba color = Rgba(0.6f, 0.9f, 0.7f, 1)) {
        GameData& data = GameData::Instance();
        Face& face = *data.CurFace;
        for (FaceView* v : face.Views)
            v->GetGameObject().SetActive(false);
        FaceView& view = *face.Views.back();
        view.GetGameObject().SetActive(true);
        face.CurView = &view;
        data.CurrentColor = color;
        if (view.rend != nullptr)
            view.rend->GetMaterial().SetColor(color);
        Level& level = *data.CurrentLevel;
        int kinds = 0;
        scored_ = &level;
        authored_.clear();
        for (Step& step : level.steps) {
            // The level records outlive the scene: Stop puts the authored scores back.
            authored_.push_back(step.score);
            step.score = ScoreFor(step, play, kinds);
            if (step.type == StepType::placeItems)
                Stick(view, step.placeAbleType, kinds++);
        }
    }

    // Publishes what the last step publishes and starts the clock of the show.
    void Begin() {
        began_ = Time::GetTime();
        times.clear();  // the opening's own vibrations and fades are not the show's
        EventSystem::Instance().MainEvents.StartFinishActions.Publish();
    }

    float SinceBegin() const { return Time::GetTime() - began_; }
    void RunSeconds(float s) {
        const float end = Time::GetTime() + s;
        while (Time::GetTime() < end - 1e-4f)
            loop_->RunFrame();
    }
    void RunUntil(float sinceBegin) { RunSeconds(sinceBegin - SinceBegin()); }
    void Frame() { loop_->RunFrame(); }

    bool Click(const std::string& name) {
        LayoutUi(scene, App::ScreenWidth(), App::ScreenHeight());
        std::optional<Vec2> at = UiQuery::FindButtonScreenCentre(scene, name);
        if (!at)
            return false;
        Input::FeedPointerDown(*at);
        loop_->RunFrame();
        Input::FeedPointerUp(*at);
        loop_->RunFrame();
        return true;
    }

    SceneObject* Named(const std::string& name) const { return scene.FindIncludingInactive(name); }

    // The first time each event came, in seconds after Begin (absent: never).
    std::optional<float> FirstAt(const std::string& event) const {
        auto it = times.find(event);
        if (it == times.end() || it->second.empty())
            return std::nullopt;
        return it->second.front();
    }
    size_t Count(const std::string& event) const {
        auto it = times.find(event);
        return it == times.end() ? 0 : it->second.size();
    }

    Scene scene;
    std::map<std::string, std::vector<float>> times;
    std::string error_;

private:
    static float ScoreFor(const Step& step, Play play, int kinds) {
        switch (step.type) {
            case StepType::fromBoxToSphere:
                return step.score;  // never scored by play: as authored
            case StepType::sculpting:
                return play == Play::good ? 0.1f : 0.0f;
            case StepType::painting:
                // The bad player sprayed the right colour but only 80 % of the head.
                return play == Play::good ? 0.2f : 0.18f;
            case StepType::placeItems:
                // The bad player picks the wrong nose and mouth (the 2nd and 3rd feature).
                return play == Play::good || (kinds != 1 && kinds != 2) ? 0.2f : 0.0f;
        }
        return 0;
    }

    // One feature of the kind, on the front of the head where that kind goes.
    static void Stick(FaceView& view, PlaceableType kind, int order) {
        const PrefabsSO& p = *GameData::Instance().Prefabs;
        const std::vector<const SceneObject*>* list = nullptr;
        float y = 0;
        switch (kind) {
            case PlaceableType::eyes:
                list = &p.eyesPrefabs;
                y = 0.1f;
                break;
            case PlaceableType::nose:
                list = &p.nosesPrefabs;
                y = -0.05f;
                break;
            case PlaceableType::mouth:
                list = &p.mouthesPrefabs;
                y = -0.22f;
                break;
            case PlaceableType::ears:
                list = &p.earsPrefabs;
                y = 0.0f;
                break;
        }
        if (list == nullptr || list->empty())
            return;
        const Vec3 centre = view.GetTransform().GetPosition();
        SceneObject& item = Instantiate(*(*list)[size_t(order) % list->size()]);
        PlayceableView* placed = item.GetComponent<PlayceableView>();
        if (placed == nullptr)
            placed = &item.AddComponent<PlayceableView>();
        RaycastHit hit;
        const Vec3 from = centre + Vec3(0, y, -5);
        Vec3 at = centre + Vec3(0, y, -0.5f);
        if (Physics::Raycast(from, Vec3(0, 0, 1), hit, 10, Layers::GetMask({"Face"})))
            at = hit.point;
        item.GetTransform().SetPosition(at);
        // As a placed item is: at its placed size, its tile left behind in the row.
        if (placed->needToScale && placed->objectToScale != nullptr)
            placed->objectToScale->GetTransform().SetLocalScale(Vec3(placed->placedScale));
        if (placed->squareBG != nullptr)
            placed->squareBG->SetActive(false);
        if (kind == PlaceableType::ears) {
            item.GetTransform().SetPosition(centre + Vec3(0, 0.05f, 0));
            if (placed->leftEar != nullptr)
                placed->leftEar->GetTransform().SetPosition(centre + Vec3(0.48f, 0.05f, 0));
            if (placed->rightEar != nullptr)
                placed->rightEar->GetTransform().SetPosition(centre + Vec3(-0.48f, 0.05f, 0));
        }
        switch (kind) {
            case PlaceableType::eyes:
                view.eyes = placed;
                break;
            case PlaceableType::nose:
                view.nose = placed;
                break;
            case PlaceableType::mouth:
                view.mouth = placed;
                break;
            case PlaceableType::ears:
                view.ears = placed;
                break;
        }
    }

    void Mark(const char* event) { times[event].push_back(SinceBegin()); }

    void Record() {
        EventSystem& bus = EventSystem::Instance();
        bus.UiEvents.HideMainScreen.SubscribeKey(this, [this] { Mark("HideMainScreen"); });
        bus.UiEvents.LevelCompleteTaskPanelStateChange.SubscribeKey(
            this, [this](bool) { Mark("LevelCompleteTaskPanelStateChange"); });
        bus.UiEvents.CoinsPanelStateChange.SubscribeKey(
            this, [this](bool) { Mark("CoinsPanelStateChange"); });
        bus.UiEvents.ShowCoinsEffectsAtEndOfLevel.SubscribeKey(
            this, [this] { Mark("ShowCoinsEffectsAtEndOfLevel"); });
        bus.UiEvents.ShowLevelCompleteScreen.SubscribeKey(
            this, [this] { Mark("ShowLevelCompleteScreen"); });
        bus.VibrationEvents.VibrateSelection.SubscribeKey(this,
                                                          [this] { Mark("VibrateSelection"); });
        bus.VibrationEvents.ContinousVibrate.SubscribeKey(this,
                                                          [this] { Mark("ContinousVibrate"); });
        bus.MainEvents.RestartGame.SubscribeKey(this, [this] { Mark("RestartGame"); });
    }

    PlatformBackend& backend_;
    std::unique_ptr<FrameLoop> loop_;
    std::optional<TempDir> dataDir_;
    float began_ = 0;
    Level* scored_ = nullptr;
    std::vector<float> authored_;
};

}  // namespace Kelvara::Testing
