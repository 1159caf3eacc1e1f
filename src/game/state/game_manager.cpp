/*
 * Each scene load runs one pass: the shared state is reset, the stored settings are read, the
 * scene's own references are copied in, the level is built, and then the bus announces the game.
 * GameData carries the results from step to step, so the order matters. A restart comes in over
 * the bus or from a key and asks for a scene reload, which begins the pass again with a new
 * manager. Teardown takes the handler off the bus and drops the shared pointers into the scene.
 */
#include "game/state/game_manager.h"

#include <string>
#include <vector>

#include "engine/base/analytics.h"
#include "engine/base/clock.h"
#include "engine/base/input.h"
#include "engine/base/json.h"
#include "engine/base/settings.h"
#include "engine/runtime/app.h"
#include "engine/scene/camera.h"
#include "engine/tween/tween.h"
#include "game/data/level.h"
#include "game/head/face.h"
#include "game/state/event_system.h"
#include "game/state/game_data.h"
#include "game/state/level_progress.h"
#include "game/state/settings_keys.h"

namespace Kelvara {

void GameManager::InitGame() {
    // The second analytics service is brought up but handed nothing: the analytics behaviour
    // reports every level to the first.
    Analytics::GetSecondService().Initialize();
    Tweens::Init(2000, 200);
    // ReinitAll clears Prefabs and Levels and replaces the collections, so it has to run before
    // the settings and the authored references are written below.
    GameData& data = GameData::Instance();
    data.ReinitAll();
    LoadStoredSettings();

    data.LevelIndex = levelIndex;
    data.IsGameDesigner = isGameDesigner;
    data.Levels = levels;
    data.Prefabs = prefabs;
    data.Cam = cam;
    data.DeformationPointsColorGradient = &deformationPointsColorGradient;
    data.Painter = painter;
    data.needShowHints = !isTutorialComplete;
    data.needShowHintsLevel2 = !isTutorialLevel2Complete;
    data.Table = table;

    // Without a catalogue slots is 0, so every index fails the check, LevelIndex becomes 0 and no
    // level is spawned. With 10 levels a stored 12 also falls back to 0. Nothing here writes that
    // fallback to the settings store.
    const int slots = levels != nullptr ? static_cast<int>(levels->levels.size()) : 0;
    if (data.LevelIndex < 0 || data.LevelIndex > LevelProgress::kLastSlot ||
        data.LevelIndex >= slots) {
        Log::Write("game: stored level " + std::to_string(data.LevelIndex) +
                   " is not a level slot (0.." + std::to_string(LevelProgress::kLastSlot) +
                   "); starting the first level");
        data.LevelIndex = 0;
    }
    if (slots > 0)
        SpawnLevel(data.LevelIndex);

    auto& bus = EventSystem::Instance();
    subscriptions.Add(bus.MainEvents.RestartGame, this, &GameManager::RestartGame);
    bus.MainEvents.GameInitialized.Publish();
    bus.MainEvents.ShowLevelStartTutorial.Publish();
    // Counts start-ups, so replaying the same slot adds one too. It is raised before LevelStarted
    // goes out, so handlers of that event see the start in progress: a stored 4 is already 5.
    data.LevelCount = LevelProgress::CountOneMore(data.LevelCount);
    Settings::SetInt(SettingsKeys::LevelCount, data.LevelCount);
    bus.AnalyticsEvents.LevelStarted.Publish();
}

// The caller must have set Levels and checked index against it; neither is tested here.
// CurrentLevel points straight into the catalogue's container, which must not be resized while the
// level is current. The level, step and face are all in place before the LoadTargetPoints handlers
// run.
void GameManager::SpawnLevel(int index) {
    GameData& data = GameData::Instance();
    Level& level = data.Levels->levels[static_cast<size_t>(index)];
    data.CurrentLevel = &level;
    data.CurStep = &level.steps.front();  // the loader refuses a level without steps
    data.CurFace = std::make_unique<Face>(level, GetGameObject().GetScene());
    EventSystem::Instance().GameStepsEvents.LoadTargetPoints.Publish(level.id);
}

void GameManager::LoadStoredSettings() {
    GameData& data = GameData::Instance();
    // What is missing or raised is stored at the end, in one write.
    std::vector<Settings::Entry> store;
    auto read = [&store](std::string_view key, int fallback) {
        if (Settings::HasKey(key))
            return static_cast<int>(Settings::GetInt(key, fallback));
        store.push_back({key, fallback});
        return fallback;
    };
    // A counter below where it can start (an edited or damaged file) is read as its lowest
    // sound value and stored so, said in one line.
    std::string raised;
    // Each default passed to read() below equals the lowest value here, so a missing key is queued
    // once by read() and not again. A stored Coins of -5 adds "Coins" -5 is below 0 to the
    // message, queues 0 and returns 0.
    auto atLeast = [&](std::string_view key, int value, int lowest) {
        if (value >= lowest)
            return value;
        raised += (raised.empty() ? "" : ", ") + ("\"" + std::string(key) + "\" ") +
                  std::to_string(value) + " is below " + std::to_string(lowest);
        store.push_back({key, lowest});
        return lowest;
    };
    // The table's order, each key with its default.
    levelIndex = read(SettingsKeys::Level, 0);
    data.Coins = atLeast(SettingsKeys::Coins, read(SettingsKeys::Coins, 0), 0);
    data.Sounds = read(SettingsKeys::Sounds, 1);
    data.Vibrations = read(SettingsKeys::Vibrations, 1);
    // Only a stored 1 counts as done; any other number leaves the tutorial pending, which InitGame
    // turns into needShowHints.
    isTutorialComplete = read(SettingsKeys::Tutorial, 0) == 1;
    isTutorialLevel2Complete = read(SettingsKeys::TutorialLevel2, 0) == 1;
    data.RealLevelIndex =
        atLeast(SettingsKeys::RealLevelIndex, read(SettingsKeys::RealLevelIndex, 1), 1);
    data.LevelCount = atLeast(SettingsKeys::LevelCount, read(SettingsKeys::LevelCount, 0), 0);
    data.LevelLoop = atLeast(SettingsKeys::LevelLoop, read(SettingsKeys::LevelLoop, 0), 0);
    if (!store.empty())
        Settings::SetInts(store);
    if (!raised.empty())
        Log::Write("settings: " + Settings::FilePath().string() + ": " + raised +
                   "; read and stored as the lowest value instead");
}

// Runs as the handler of MainEvents.RestartGame or straight from the A key; in the second case
// other subscribers of that event are not told.
void GameManager::RestartGame() {
    Log::Note("<color=green>RESTART</color>");
    Tweens::KillAll(false);
    EventSystem::Instance().MainEvents.Unsubscribe.Publish();
    App::RequestSceneReload();
}

void GameManager::Update() {
    EventSystem::Instance().MainEvents.OnUpdate.Publish();
    if (Input::GetKeyDown(Key::A))
        RestartGame();
    // Wipes the store only: GameData keeps its values in memory, and the next start-up stores a
    // default for each key still missing.
    if (Input::GetKeyDown(Key::S))
        Settings::DeleteAll();
    if (Input::GetKeyDown(Key::D)) {
        std::string name = "screen" + Json::FormatFloat(Time::GetTime()) + ".png";
        App::RequestScreenCapture(DataDir::Get() / name);
    }
}

void GameManager::FixedUpdate() {
    EventSystem::Instance().MainEvents.OnFixedUpdate.Publish();
}

void GameManager::OnDisable() {
    subscriptions.RemoveAll();
    // Only a teardown disables the manager: the scene the shared state points into is going.
    GameData::Instance().ForgetScene();
}

void GameManager::VisitRefs(RefVisitor& v) {
    v("cam", cam);
    v("table", table);
}

}  // namespace Kelvara
