// The service behaviours in the real game scene: what a level start, a level change and the
// sound toggle leave in analytics.jsonl, on the event log and in the state dump.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/audio.h"
#include "engine/base/analytics.h"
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
#include "game/data/event_args_json.h"
#include "game/debug/state_dump.h"
#include "game/finish/choose_room_skin.h"
#include "game/state/event_system.h"
#include "game/ui/ui_manager.h"
#include "simulated_backend.h"
#include "temp_dir.h"

namespace Kelvara {
namespace {

// Runs the assembled game scene in a frame loop over a simulated backend. The loop is built from
// the backend and the scene, so it is declared after them and is destroyed before them.
class ServicesInGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        DataDir::Set(dir_.Path());
        // Settings are reloaded after the data folder is set, so they come from this test's empty
        // folder and not from values an earlier test left in memory.
        Settings::ReloadForTests();
        Log::SetQuiet(true);
        Time::Reset();
        Input::Reset();
        Analytics::SetSecondService(nullptr);
        std::string error;
        ASSERT_NE(GetGameContent(&error), nullptr) << error;
    }
    void TearDown() override {
        // The loop goes first, as it works on the scene that is torn down next.
        loop_.reset();
        scene_.TearDown();
        App::SetSceneAssembler(nullptr);
    }
    // Settings that a test needs at start-up must be set before this call. The assembler is
    // registered for later reloads, while the first scene is assembled directly, and the one frame
    // runs its start-up.
    void StartGame() {
        loop_ = std::make_unique<FrameLoop>(backend_, scene_);
        loop_->tweensUpdate = [](float dt) { Tweens::Update(dt); };
        App::SetSceneAssembler(AssembleGameScene);
        AssembleGameScene(scene_);
        loop_->RunFrame();
    }
    UIManager& Ui() { return *scene_.FindObjectOfType<UIManager>(); }
    std::vector<nlohmann::ordered_json> Reports() const {
        // The ordered JSON type keeps members as they stand in the file, which lets Keys compare
        // their order. The default type would sort them by name.
        std::vector<nlohmann::ordered_json> out;
        std::istringstream in(Testing::ReadText(dir_.Path() / "analytics.jsonl"));
        for (std::string line; std::getline(in, line);)
            out.push_back(nlohmann::ordered_json::parse(line));
        return out;
    }
    static std::vector<std::string> Keys(const nlohmann::ordered_json& params) {
        std::vector<std::string> keys;
        for (auto it = params.begin(); it != params.end(); ++it)
            keys.push_back(it.key());
        return keys;
    }

    Testing::TempDir dir_;
    SimulatedBackend backend_;
    Scene scene_;
    std::unique_ptr<FrameLoop> loop_;
};

TEST_F(ServicesInGameTest, APlayedLevelAndTheNextAreReportedWithTheirNamesAndKeysInOrder) {
    StartGame();
    EXPECT_TRUE(Analytics::GetSecondService().IsInitialized());
    // These frames make up the 2 whole seconds that the finish report gives as its time.
    for (int i = 0; i < 120; ++i)
        loop_->RunFrame();
    // The click ends the level, so its finish report comes before the start report of the next
    // level.
    Ui().NextLevelClicked();
    loop_->RunFrame();  // the reload
    loop_->RunFrame();  // the new scene's start-up

    const auto reports = Reports();
    // Start, finish and start again. The ASSERT stops the test before the indexing below if a
    // report is absent.
    ASSERT_EQ(reports.size(), 3u);
    const std::vector<std::string> startKeys = {"level_number", "level_name", "level_count",
                                                "level_diff",   "level_loop", "level_random",
                                                "level_type"};
    std::vector<std::string> finishKeys = startKeys;
    // A finish has the keys of a start in the same order, followed by three of its own.
    finishKeys.insert(finishKeys.end(), {"result", "time", "progress"});
    EXPECT_EQ(reports[0]["name"], "level_start");
    EXPECT_EQ(Keys(reports[0]["params"]), startKeys);
    EXPECT_EQ(reports[0]["params"]["level_name"], "level_1");
    EXPECT_EQ(reports[1]["name"], "level_finish");
    EXPECT_EQ(Keys(reports[1]["params"]), finishKeys);
    // The finish is named by the level slot, counted from 0, while level_number stays 1.
    EXPECT_EQ(reports[1]["params"]["level_name"], "level_0");
    EXPECT_EQ(reports[1]["params"]["level_number"], 1);
    EXPECT_EQ(reports[1]["params"]["time"], 2);
    EXPECT_EQ(reports[2]["name"], "level_start");
    EXPECT_EQ(reports[2]["params"]["level_name"], "level_2");
    EXPECT_EQ(reports[2]["params"]["level_count"], 2);
    // The second service is brought up at every start and handed nothing.
    EXPECT_EQ(Analytics::GetSecondService().GetReportCount(), 0);
}

TEST_F(ServicesInGameTest, TheRoomTakesAColourOfItsListPerLevel) {
    StartGame();
    std::set<int> skins;
    for (int level = 0; level < 8; ++level) {
        const nlohmann::ordered_json room = DumpGameState()["room"];
        ASSERT_TRUE(room.is_object());
        const int skin = room["skin"];
        // The wall is looked up again on each pass, because the reload replaces the scene's
        // objects and an old pointer would dangle.
        const ChooseRoomSkin* chooser = scene_.Find("Wall")->GetComponent<ChooseRoomSkin>();
        // A negative skin turns into a huge size_t, so this one comparison checks both ends of the
        // range before the list is indexed.
        ASSERT_LT(size_t(skin), chooser->WallColors.size());
        const Rgba c = chooser->WallColors[size_t(skin)];
        EXPECT_EQ(room["wallColor"], EventArgToJson(c));
        skins.insert(skin);
        Ui().NextLevelClicked();
        loop_->RunFrame();
        loop_->RunFrame();
    }
    // Asks for at least two different skins in eight levels, not for a fixed sequence or for the
    // whole list.
    EXPECT_GT(skins.size(), 1u);
}

TEST_F(ServicesInGameTest, WithSoundsOffTheSprayIsMadeSilentAndTheToggleRaisesIt) {
    // Set after SetUp has reloaded the settings and before the scene starts, so the game comes up
    // with sounds off.
    Settings::SetInt("Sounds", 0);
    StartGame();
    auto& sounds = EventSystem::Instance().SoundEvents;
    sounds.PlayPutSound.Publish();
    // With sounds off the put sound gets no object at all. The spray does get one, at volume 0, so
    // there is a source for the toggle to raise.
    EXPECT_EQ(scene_.Find("PutSound"), nullptr);
    sounds.PlaySpraySound.Publish();
    SceneObject* spray = scene_.Find("SpraySound");
    ASSERT_NE(spray, nullptr);
    AudioSource* source = spray->GetComponent<AudioSource>();
    EXPECT_FLOAT_EQ(source->GetVolume(), 0.0f);
    Ui().ToggleSounds();
    // The default of -1 tells a stored 1 from a setting that was not written.
    EXPECT_EQ(Settings::GetInt("Sounds", -1), 1);
    // It is the same source as before, raised from 0 to 1 with no frame run in between, so the
    // toggle acts at once on a sound that already exists.
    EXPECT_FLOAT_EQ(source->GetVolume(), 1.0f);
    EXPECT_TRUE(source->IsPlaying());
}

}  // namespace
}  // namespace Kelvara
