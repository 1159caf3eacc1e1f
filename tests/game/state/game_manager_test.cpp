/*
 * Runs the game scene through whole frames and checks what a start, a restart and a level change
 * do to the stored settings, the shared GameData and the event bus. A test seeds Settings first,
 * since the first frame inside StartGame reads them, then feeds keys or publishes events. A
 * restart takes two frames, one to reload the scene and one to start it up, so state is compared
 * after both. The bus outlives a test, so handlers that capture locals are removed again.
 */
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/clock.h"
#include "engine/base/data_dir.h"
#include "engine/base/input.h"
#include "engine/base/log.h"
#include "engine/base/settings.h"
#include "engine/runtime/app.h"
#include "engine/runtime/frame_loop.h"
#include "engine/tween/tween.h"
#include "game/assembly/game_content.h"
#include "game/assembly/game_scene.h"
#include "game/assembly/process_reset.h"
#include "game/data/level.h"
#include "game/debug/state_dump.h"
#include "game/head/face.h"
#include "game/state/event_system.h"
#include "game/state/game_data.h"
#include "game/state/game_manager.h"
#include "game/state/level_progress.h"
#include "simulated_backend.h"

namespace Kelvara {
namespace {

// The game scene in a frame loop, over a fresh data folder.
class GameManagerTest : public ::testing::Test {
protected:
    // The test name in the path keeps tests apart, and the folder is wiped first in case an
    // earlier run stopped before TearDown. If the content fails to load, gtest skips the test body
    // but still runs TearDown.
    void SetUp() override {
        dataDir_ = std::filesystem::temp_directory_path() /
                   ("kelvara_game_test_" +
                    std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dataDir_);
        std::filesystem::create_directories(dataDir_);
        DataDir::Set(dataDir_);
        ResetProcessForTests();
        Log::SetQuiet(true);
        // The listener captures this, so TearDown has to remove it before the fixture goes. The
        // line arrives as a view and is copied into a string of its own.
        logId_ = Log::AddListener([this](std::string_view line) { log_.emplace_back(line); });
        std::string error;
        ASSERT_NE(GetGameContent(&error), nullptr) << error;
    }
    void TearDown() override {
        // The loop was built on scene_ and backend_, so it goes before the scene is torn down.
        loop_.reset();
        scene_.TearDown();
        App::SetSceneAssembler(nullptr);
        Log::RemoveListener(logId_);
        std::filesystem::remove_all(dataDir_);
    }

    // Builds the scene and runs its first frame (the start-up).
    void StartGame() {
        // The assembler is registered for later reloads, while the first scene is built by the
        // direct call. A test may call this again after resetting loop_ and tearing the scene
        // down, which imitates a new start over the same store.
        loop_ = std::make_unique<FrameLoop>(backend_, scene_);
        loop_->tweensUpdate = [](float dt) { Tweens::Update(dt); };
        App::SetSceneAssembler(AssembleGameScene);
        AssembleGameScene(scene_);
        loop_->RunFrame();
    }
    // Holds the key for one frame and releases it in the next; these are also the two frames a
    // restart by key A needs.
    void PressKey(Key k) {
        Input::FeedKey(k, true);
        loop_->RunFrame();
        Input::FeedKey(k, false);
        loop_->RunFrame();
    }
    // Finds the text anywhere in a line. log_ keeps growing from SetUp on, so a test that wants a
    // later start's lines alone has to clear it.
    bool Logged(std::string_view text) const {
        for (const auto& l : log_)
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }

    std::filesystem::path dataDir_;
    SimulatedBackend backend_;
    Scene scene_;
    std::unique_ptr<FrameLoop> loop_;
    std::vector<std::string> log_;
    int logId_ = 0;
};

// The address of key names all four subscriptions, one on each signal. The order shows when the
// start is counted: LevelCount is still 0 at ShowLevelStartTutorial, and 1 is already stored by
// LevelStarted.
TEST_F(GameManagerTest, AFirstStartWritesEveryDefaultAndPublishesInOrder) {
    std::vector<std::string> journal;
    auto& bus = EventSystem::Instance();
    int key = 0;
    bus.GameStepsEvents.LoadTargetPoints.SubscribeKey(
        &key, [&](int id) { journal.push_back("LoadTargetPoints " + std::to_string(id)); });
    bus.MainEvents.GameInitialized.SubscribeKey(&key,
                                                [&] { journal.push_back("GameInitialized"); });
    bus.MainEvents.ShowLevelStartTutorial.SubscribeKey(&key, [&] {
        journal.push_back("ShowLevelStartTutorial LevelCount " +
                          std::to_string(GameData::Instance().LevelCount));
    });
    bus.AnalyticsEvents.LevelStarted.SubscribeKey(&key, [&] {
        journal.push_back("LevelStarted stored " + std::to_string(Settings::GetInt("LevelCount")));
    });
    StartGame();
    bus.GameStepsEvents.LoadTargetPoints.UnsubscribeKey(&key);
    bus.MainEvents.GameInitialized.UnsubscribeKey(&key);
    bus.MainEvents.ShowLevelStartTutorial.UnsubscribeKey(&key);
    bus.AnalyticsEvents.LevelStarted.UnsubscribeKey(&key);

    EXPECT_EQ(journal, (std::vector<std::string>{"LoadTargetPoints 1", "GameInitialized",
                                                 "ShowLevelStartTutorial LevelCount 0",
                                                 "LevelStarted stored 1"}));
    // LevelCount is 1 because this start has been counted already. The fallback -99 used below
    // matches no default, so a missing key cannot pass for a stored value.
    const std::pair<const char*, int> defaults[] = {
        {"Level", 0},          {"Coins", 0},      {"Sounds", 1},
        {"Vibrations", 1},     {"Tutorial", 0},   {"TutorialLevel2", 0},
        {"RealLevelIndex", 1}, {"LevelCount", 1}, {"LevelLoop", 0}};
    for (const auto& [k, v] : defaults) {
        EXPECT_TRUE(Settings::HasKey(k)) << k;
        EXPECT_EQ(Settings::GetInt(k, -99), v) << k;
    }
    GameData& d = GameData::Instance();
    EXPECT_TRUE(d.needShowHints);
    EXPECT_TRUE(d.needShowHintsLevel2);
    ASSERT_NE(d.CurrentLevel, nullptr);
    EXPECT_EQ(d.CurrentLevel->id, 1);
    EXPECT_EQ(d.CurStep, &d.CurrentLevel->steps.front());
    // One view per step with a face template; only the first shown; no current view yet.
    ASSERT_NE(d.CurFace, nullptr);
    ASSERT_EQ(d.CurFace->Views.size(), 3u);
    EXPECT_TRUE(d.CurFace->Views[0]->GetGameObject().IsActiveSelf());
    EXPECT_FALSE(d.CurFace->Views[1]->GetGameObject().IsActiveSelf());
    EXPECT_EQ(d.CurFace->CurView, nullptr);
    EXPECT_EQ(bus.MainEvents.RestartGame.GetSubscriberCount(), 1u);
}

// Level is a slot counted from 0 while ids count from 1, so slot 7 gives id 8. A stored 1 turns a
// tutorial's hints off, but TutorialLevel2 at 5 leaves them on. LevelCount 10 becomes 11 because
// the start counts itself.
TEST_F(GameManagerTest, StoredValuesAreReadAndOnlyOneMeansOn) {
    Settings::SetInt("Level", 7);
    Settings::SetInt("Coins", 120);
    Settings::SetInt("Sounds", 2);
    Settings::SetInt("Tutorial", 1);
    Settings::SetInt("TutorialLevel2", 5);
    Settings::SetInt("LevelCount", 10);
    StartGame();
    GameData& d = GameData::Instance();
    EXPECT_EQ(d.LevelIndex, 7);
    EXPECT_EQ(d.CurrentLevel->id, 8);
    EXPECT_EQ(d.Coins, 120);
    EXPECT_EQ(d.Sounds, 2);  // kept as stored; everything compares it with 1
    EXPECT_FALSE(d.needShowHints);
    EXPECT_TRUE(d.needShowHintsLevel2);
    EXPECT_EQ(d.LevelCount, 11);
    EXPECT_EQ(Settings::GetInt("LevelCount"), 11);
}

// Counters below where they can start are read as their lowest value, stored so and said in
// one line; the next start finds nothing to say. Sounds keeps what the player had.
TEST_F(GameManagerTest, StoredCountersBelowTheirRangeAreReadAsTheLowestAndSaidOnce) {
    // LevelCount goes through two steps: -3 is raised to 0, then the start adds one, giving 1.
    // Sounds passes through as -1 because it is not held to a lowest value.
    Settings::SetInt("Coins", -40);
    Settings::SetInt("RealLevelIndex", -100);
    Settings::SetInt("LevelCount", -3);
    Settings::SetInt("LevelLoop", -5);
    Settings::SetInt("Sounds", -1);
    StartGame();
    GameData& d = GameData::Instance();
    EXPECT_EQ(d.Coins, 0);
    EXPECT_EQ(d.RealLevelIndex, 1);
    EXPECT_EQ(d.LevelCount, 1);
    EXPECT_EQ(d.LevelLoop, 0);
    EXPECT_EQ(d.Sounds, -1);
    const std::pair<const char*, int> stored[] = {
        {"Coins", 0}, {"RealLevelIndex", 1}, {"LevelCount", 1}, {"LevelLoop", 0}, {"Sounds", -1}};
    for (const auto& [k, v] : stored)
        EXPECT_EQ(Settings::GetInt(k, -99), v) << k;
    const std::string said =
        "settings: " + Settings::FilePath().string() +
        ": \"Coins\" -40 is below 0, \"RealLevelIndex\" -100 is below 1, \"LevelCount\" -3 "
        "is below 0, \"LevelLoop\" -5 is below 0; read and stored as the lowest value instead";
    // Whole lines are compared, so all four corrections must stand in a single message that
    // appears exactly once.
    EXPECT_EQ(std::count(log_.begin(), log_.end(), said), 1) << ::testing::PrintToString(log_);

    loop_.reset();
    scene_.TearDown();
    log_.clear();
    StartGame();
    EXPECT_FALSE(Logged("is below"));
    EXPECT_EQ(GameData::Instance().LevelCount, 2);
}

// 31 is the first value past the end and -1 the first below the start. log_ is not cleared between
// rounds, but the message carries the stored number, so a round cannot pass on another's line.
TEST_F(GameManagerTest, AStoredLevelOutsideTheSlotsStartsTheFirstAndSaysSo) {
    for (int stored : {31, -1, 1000}) {
        Settings::SetInt("Level", stored);
        StartGame();
        GameData& d = GameData::Instance();
        EXPECT_EQ(d.LevelIndex, 0) << stored;
        ASSERT_NE(d.CurrentLevel, nullptr);
        EXPECT_EQ(d.CurrentLevel->id, 1);
        EXPECT_TRUE(Logged("game: stored level " + std::to_string(stored) +
                           " is not a level slot (0..30); starting the first level"));
        loop_.reset();
        scene_.TearDown();
    }
}

TEST_F(GameManagerTest, KeyARestartsTheSameLevelAndCountsTheStart) {
    Settings::SetInt("Level", 3);
    StartGame();
    // Marks the old scene's manager: a new one may well reuse its address.
    scene_.FindObjectOfType<GameManager>()->GetGameObject().SetName("old GameManager");
    std::vector<std::string> journal;
    int key = 0;
    auto& bus = EventSystem::Instance();
    // Unsubscribe is a signal of this group here, not the method. Both handlers are added after
    // StartGame, so the journal holds the restart's events alone.
    bus.MainEvents.Unsubscribe.SubscribeKey(&key, [&] { journal.push_back("Unsubscribe"); });
    bus.AnalyticsEvents.LevelStarted.SubscribeKey(&key, [&] { journal.push_back("LevelStarted"); });

    PressKey(Key::A);
    bus.MainEvents.Unsubscribe.UnsubscribeKey(&key);
    bus.AnalyticsEvents.LevelStarted.UnsubscribeKey(&key);

    EXPECT_EQ(journal, (std::vector<std::string>{"Unsubscribe", "LevelStarted"}));
    EXPECT_TRUE(Logged("<color=green>RESTART</color>"));
    GameManager* after = scene_.FindObjectOfType<GameManager>();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->GetGameObject().GetName(), "GameManager") << "a new scene, a new manager";
    EXPECT_EQ(GameData::Instance().LevelIndex, 3);
    // The first start made LevelCount 1 and the restart made it 2; a restart does not move
    // RealLevelIndex.
    EXPECT_EQ(Settings::GetInt("LevelCount"), 2);
    EXPECT_EQ(Settings::GetInt("RealLevelIndex"), 1);
    // The old manager's subscription went with it: exactly one restart handler.
    EXPECT_EQ(bus.MainEvents.RestartGame.GetSubscriberCount(), 1u);
}

TEST_F(GameManagerTest, KeySWipesTheStoreAndTheNextStartWritesTheDefaults) {
    Settings::SetInt("Level", 5);
    Settings::SetInt("Coins", 40);
    StartGame();
    // The wipe leaves the keys absent rather than at their defaults. They come back when key A
    // runs a start-up, which counts LevelCount from 0 to 1 again.
    PressKey(Key::S);
    EXPECT_FALSE(Settings::HasKey("Level"));
    EXPECT_FALSE(Settings::HasKey("Coins"));
    EXPECT_FALSE(Settings::HasKey("LevelCount"));
    PressKey(Key::A);
    EXPECT_EQ(GameData::Instance().LevelIndex, 0);
    EXPECT_EQ(Settings::GetInt("Coins", -1), 0);
    EXPECT_EQ(Settings::GetInt("LevelCount", -1), 1);
}

TEST_F(GameManagerTest, KeyDAsksForAScreenshotNamedByTheTime) {
    StartGame();
    // StartGame ran frame 1 and these make 30, so the key goes down in frame 31, whose time names
    // the file.
    loop_->RunFrames(29);
    Input::FeedKey(Key::D, true);
    loop_->RunFrame();
    Input::FeedKey(Key::D, false);
    // Frame 31 is at 31/60 s, written as the shortest float text.
    ASSERT_EQ(backend_.captures.size(), 1u);
    EXPECT_EQ(backend_.captures[0], dataDir_ / "screen0.51666665.png");
}

// Level wraps from 30 to 0 and LevelLoop counts the wrap, while RealLevelIndex keeps climbing:
// from 1, 31 advances reach 32. Going back wraps from 0 to 30 and leaves both counters alone, so
// it does not fully undo an advance.
TEST_F(GameManagerTest, LevelAdvanceAndBackArithmetic) {
    StartGame();
    GameData& d = GameData::Instance();
    int restarts = 0, key = 0;
    auto& bus = EventSystem::Instance();
    bus.MainEvents.RestartGame.SubscribeKey(&key, [&] { ++restarts; });
    // As in play: every advance or back reloads the scene, which reads the stored level again
    // (the first restart of a process also resets the shared state).
    auto advance = [&] {
        LevelProgress::AdvanceLevel();
        loop_->RunFrames(2);
    };
    auto back = [&] {
        LevelProgress::LevelBack();
        loop_->RunFrames(2);
    };

    advance();
    EXPECT_EQ(Settings::GetInt("Tutorial"), 1);
    EXPECT_EQ(Settings::GetInt("TutorialLevel2"), 0);
    advance();
    EXPECT_EQ(Settings::GetInt("TutorialLevel2"), 1);
    for (int i = 2; i < 31; ++i)
        advance();
    // 31 advances from a fresh store: back on slot 0, one loop, level number 32.
    EXPECT_EQ(d.LevelIndex, 0);
    EXPECT_EQ(Settings::GetInt("Level", -1), 0);
    EXPECT_EQ(Settings::GetInt("LevelLoop"), 1);
    EXPECT_EQ(Settings::GetInt("RealLevelIndex"), 32);
    EXPECT_EQ(restarts, 31);

    back();
    EXPECT_EQ(d.LevelIndex, 30);
    EXPECT_EQ(Settings::GetInt("Level"), 30);
    EXPECT_EQ(Settings::GetInt("LevelLoop"), 1);
    EXPECT_EQ(Settings::GetInt("RealLevelIndex"), 32);
    back();
    EXPECT_EQ(Settings::GetInt("Level"), 29);
    bus.MainEvents.RestartGame.UnsubscribeKey(&key);
}

TEST_F(GameManagerTest, CoinsAreStoredByTheAdvanceOnly) {
    StartGame();
    // Set in memory only; the advance writes 70 to the store and the reload reads it back. The
    // later 90 is not written, so the restart by key A returns to 70.
    GameData::Instance().Coins = 70;
    LevelProgress::AdvanceLevel();
    loop_->RunFrames(2);  // the reload, then the new start-up
    EXPECT_EQ(GameData::Instance().LevelIndex, 1);
    EXPECT_EQ(GameData::Instance().Coins, 70);
    GameData::Instance().Coins = 90;  // won, but no advance follows
    PressKey(Key::A);
    EXPECT_EQ(GameData::Instance().Coins, 70);
}

TEST_F(GameManagerTest, ARestartTakesUnderFiftyMilliseconds) {
    StartGame();
    using Clock = std::chrono::steady_clock;
    Clock::time_point requested, started;
    int key = 0;
    auto& bus = EventSystem::Instance();
    // The time runs from the RestartGame publication to LevelStarted, so it covers the reload and
    // the start-up but not the rest of the second frame.
    bus.MainEvents.RestartGame.SubscribeKey(&key, [&] { requested = Clock::now(); });
    bus.AnalyticsEvents.LevelStarted.SubscribeKey(&key, [&] { started = Clock::now(); });
    // The worst of five restarts; on a machine busy with other work a round can catch a pause
    // that is not the game's, so the best of three rounds counts.
    double best = 0;
    for (int round = 0; round < 3; ++round) {
        double worst = 0;
        for (int i = 0; i < 5; ++i) {
            bus.MainEvents.RestartGame.Publish();
            loop_->RunFrames(2);
            worst = std::max(
                worst, std::chrono::duration<double, std::milli>(started - requested).count());
        }
        std::printf("restart: worst of 5 %.3f ms\n", worst);
        // The first round replaces the initial 0, which would otherwise win every minimum. Rounds
        // with worst times of 60 and 45 ms give 45, which is under 50 and ends the loop early.
        best = round == 0 ? worst : std::min(best, worst);
        if (best < 50.0)
            break;
    }
    bus.MainEvents.RestartGame.UnsubscribeKey(&key);
    bus.AnalyticsEvents.LevelStarted.UnsubscribeKey(&key);
    RecordProperty("restart_ms_worst", std::to_string(best));
#if !defined(__SANITIZE_ADDRESS__)
    // The sanitizer build runs many times slower; there the figure is only reported.
    EXPECT_LT(best, 50.0);
#endif
}

TEST_F(GameManagerTest, TheStateDumpShowsTheSharedStateAndTheLevel) {
    StartGame();
    auto state = DumpGameState();
    EXPECT_EQ(state["GameData"]["LevelIndex"], 0);
    EXPECT_EQ(state["GameData"]["LevelCount"], 1);
    // GameData holds CurStep as a pointer; the dump shows it as an index into the level's steps,
    // here 0 for the first.
    EXPECT_EQ(state["GameData"]["CurStep"], 0);
    EXPECT_EQ(state["GameData"]["CurrentColor"].dump(), "[1,1,1,1]");
    EXPECT_EQ(state["level"]["id"], 1);
    EXPECT_EQ(state["level"]["steps"][2]["type"], "painting");
    EXPECT_EQ(state["level"]["steps"][0]["score"].dump(), "0.1");
    EXPECT_EQ(state["face"]["CurView"], nullptr);
    EXPECT_EQ(state["face"]["views"].size(), 3u);
    EXPECT_EQ(state["face"]["views"][1]["deformationPoints"].size(), 8u);
}

}  // namespace
}  // namespace Kelvara
