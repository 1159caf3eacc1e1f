// The game core as a player's tools see it: start-up, stored progress, restarts and the
// designer keys, all through the kelvara program's command line, the event log, the state dump
// and the settings file in the data folder.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

using CliSupport::Quote;
using CliSupport::ReadText;

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Json = nlohmann::json;
namespace fs = std::filesystem;

constexpr const char* kRestartLine = "<color=green>RESTART</color>";

// What a first start-up stores in an empty data folder.
Json DefaultStore(int levelCount = 1) {
    return {
        {"Level", 0},    {"Coins", 0},          {"Sounds", 1},         {"Vibrations", 1},
        {"Tutorial", 0}, {"TutorialLevel2", 0}, {"RealLevelIndex", 1}, {"LevelCount", levelCount},
        {"LevelLoop", 0}};
}

// The authored id of a level slot, read from the shipped level list.
int LevelIdOfSlot(int slot) {
    const fs::path file = fs::path(KELVARA_SOURCE_DIR) / "assets" / "levels.json";
    return Json::parse(ReadText(file))["levels"].at(size_t(slot))["id"].get<int>();
}

class GameCoreCli : public ::testing::Test {
protected:
    void SetUp() override {
        dir = CliSupport::MakeTestFolder("kelvara-core");
        data = dir / "data";
        fs::create_directories(data);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Runs a headless kelvara on this test's data folder, with the event log in events.jsonl
    // and the state dump in state.json; returns the exit code (-1 for a crash) and fills
    // `output` with stdout and stderr.
    int Run(const std::string& args) {
        fs::remove(dir / "events.jsonl");
        fs::remove(dir / "state.json");
        return CliSupport::RunKelvara("--headless --data-dir " + Quote(data.string()) +
                                          " --events " + Quote((dir / "events.jsonl").string()) +
                                          " --state " + Quote((dir / "state.json").string()) + " " +
                                          args,
                                      dir / "output.txt", output);
    }

    // Runs with a script of JSON lines.
    int RunScript(const std::string& lines, const std::string& args) {
        const fs::path file = dir / "script.jsonl";
        std::ofstream(file, std::ios::binary) << lines;
        return Run("--script " + Quote(file.string()) + " " + args);
    }

    void WriteSettings(const std::string& text) {
        std::ofstream(data / "settings.json", std::ios::binary) << text;
    }
    Json Store() const { return Json::parse(ReadText(data / "settings.json")); }
    Json State() const { return Json::parse(ReadText(dir / "state.json")); }
    Json GameData() const { return State()["GameData"]; }

    std::vector<Json> Events() const {
        std::vector<Json> all;
        std::istringstream lines(ReadText(dir / "events.jsonl"));
        for (std::string line; std::getline(lines, line);)
            all.push_back(Json::parse(line));
        return all;
    }

    // The log without the per-frame relays, each line as "frame name": bus events by their
    // name and arguments, platform lines by their kind (and text for log lines).
    std::vector<std::string> Story() const {
        std::vector<std::string> story;
        for (const Json& e : Events()) {
            const std::string frame = std::to_string(e["frame"].get<int64_t>()) + " ";
            if (e.contains("event")) {
                const std::string name = e["event"];
                if (name == "MainEvents.OnUpdate" || name == "MainEvents.OnFixedUpdate")
                    continue;
                story.push_back(frame + name + (e["args"].empty() ? "" : e["args"].dump()));
            } else if (e["platform"] == "log") {
                story.push_back(frame + "log " + e["text"].get<std::string>());
            } else {
                story.push_back(frame + e["platform"].get<std::string>());
            }
        }
        return story;
    }

    // The story's lines that contain any of `parts`, in order.
    std::vector<std::string> StoryOf(std::initializer_list<std::string> parts) const {
        std::vector<std::string> found;
        for (const std::string& line : Story())
            for (const std::string& part : parts)
                if (line.find(part) != std::string::npos) {
                    found.push_back(line);
                    break;
                }
        return found;
    }
    std::vector<std::string> StoryOf(const std::string& part) const { return StoryOf({part}); }

    // The settings.json.corrupt-* files left in the data folder.
    std::vector<fs::path> CorruptFiles() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(data))
            if (entry.path().filename().string().rfind("settings.json.corrupt-", 0) == 0)
                files.push_back(entry.path());
        return files;
    }

    // The output's lines that start with `prefix`.
    std::vector<std::string> OutputLines(const std::string& prefix) const {
        std::vector<std::string> found;
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind(prefix, 0) == 0)
                found.push_back(line);
        return found;
    }

    fs::path dir;
    fs::path data;
    std::string output;
};

// ---- start-up ----------------------------------------------------------------------------

TEST_F(GameCoreCli, StartUpAnnouncesTheStoredLevelInOrderOnTheFirstFrame) {
    struct Case {
        const char* store;  // settings.json before the run, or none
        int slot;
    };
    const Case cases[] = {{nullptr, 0}, {"{\"Level\": 4}", 4}, {"{\"Level\": 30}", 30}};
    for (const Case& c : cases) {
        std::error_code ec;
        fs::remove(data / "settings.json", ec);
        if (c.store)
            WriteSettings(c.store);
        ASSERT_EQ(Run("--frames 5"), 0) << output;
        const std::string load =
            "1 GameStepsEvents.LoadTargetPoints[" + std::to_string(LevelIdOfSlot(c.slot)) + "]";
        // Spawning asks for the targets, then the three announcements; each once in the run.
        EXPECT_THAT(StoryOf("Events."), ElementsAre(load, "1 MainEvents.GameInitialized",
                                                    "1 MainEvents.ShowLevelStartTutorial",
                                                    "1 AnalyticsEvents.LevelStarted"))
            << c.slot;
        // The frame relay of the first frame comes after the start-up, not before it.
        const std::vector<Json> events = Events();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.front()["event"], "GameStepsEvents.LoadTargetPoints");
        EXPECT_EQ(GameData()["LevelIndex"], c.slot);
        EXPECT_EQ(State()["level"]["id"], LevelIdOfSlot(c.slot));
        EXPECT_EQ(GameData()["CurStep"], 0);
    }
}

TEST_F(GameCoreCli, AFirstRunStoresTheNineKeysWithTheirDefaults) {
    ASSERT_EQ(Run("--frames 3"), 0) << output;
    EXPECT_EQ(Store(), DefaultStore(1));
    const Json d = GameData();
    EXPECT_EQ(d["LevelIndex"], 0);
    EXPECT_EQ(d["Coins"], 0);
    EXPECT_EQ(d["Sounds"], 1);
    EXPECT_EQ(d["Vibrations"], 1);
    EXPECT_EQ(d["needShowHints"], true);
    EXPECT_EQ(d["needShowHintsLevel2"], true);
    EXPECT_EQ(d["RealLevelIndex"], 1);
    EXPECT_EQ(d["LevelCount"], 1);
    EXPECT_EQ(d["LevelLoop"], 0);
    EXPECT_EQ(d["CurrentColor"], Json::array({1, 1, 1, 1}));
    EXPECT_TRUE(OutputLines("settings:").empty()) << output;  // an absent file is no error
}

TEST_F(GameCoreCli, StoredValuesAreReadAndMissingKeysGetTheirDefaults) {
    WriteSettings(
        "{\"Level\": 2, \"Coins\": 40, \"Sounds\": 0, \"Vibrations\": 7, \"Tutorial\": 1,"
        " \"TutorialLevel2\": 1, \"RealLevelIndex\": 9, \"LevelCount\": 5, \"LevelLoop\": 2}");
    ASSERT_EQ(Run("--frames 3"), 0) << output;
    Json d = GameData();
    EXPECT_EQ(d["LevelIndex"], 2);
    EXPECT_EQ(d["Coins"], 40);
    EXPECT_EQ(d["Sounds"], 0);
    EXPECT_EQ(d["Vibrations"], 7);  // kept as stored; only 1 means on
    EXPECT_EQ(d["needShowHints"], false);
    EXPECT_EQ(d["needShowHintsLevel2"], false);
    EXPECT_EQ(d["RealLevelIndex"], 9);
    EXPECT_EQ(d["LevelCount"], 6);
    EXPECT_EQ(d["LevelLoop"], 2);
    Json expected = {{"Level", 2},          {"Coins", 40},     {"Sounds", 0},
                     {"Vibrations", 7},     {"Tutorial", 1},   {"TutorialLevel2", 1},
                     {"RealLevelIndex", 9}, {"LevelCount", 6}, {"LevelLoop", 2}};
    EXPECT_EQ(Store(), expected);

    // A tutorial key other than 1 is not done; keys that are not there are filled in.
    WriteSettings("{\"Coins\": 15, \"Tutorial\": 2}");
    ASSERT_EQ(Run("--frames 3"), 0) << output;
    d = GameData();
    EXPECT_EQ(d["Coins"], 15);
    EXPECT_EQ(d["needShowHints"], true);
    expected = DefaultStore(1);
    expected["Coins"] = 15;
    expected["Tutorial"] = 2;
    EXPECT_EQ(Store(), expected);
}

TEST_F(GameCoreCli, LevelCountGrowsWithEveryStartUpAndEveryRestart) {
    for (int run = 1; run <= 3; ++run) {
        ASSERT_EQ(Run("--frames 2"), 0) << output;
        EXPECT_EQ(Store()["LevelCount"], run);
        EXPECT_EQ(GameData()["LevelCount"], run);
    }
    // Three restarts in the fourth run: four more starts, and still level number 1.
    ASSERT_EQ(RunScript("{\"t\":0.2,\"key\":\"A\"}\n{\"t\":0.4,\"key\":\"A\"}\n"
                        "{\"t\":0.6,\"key\":\"A\"}\n",
                        "--seconds 1"),
              0)
        << output;
    EXPECT_EQ(Store()["LevelCount"], 7);
    EXPECT_EQ(GameData()["LevelCount"], 7);
    EXPECT_EQ(Store()["RealLevelIndex"], 1);
    EXPECT_EQ(GameData()["RealLevelIndex"], 1);
    EXPECT_EQ(StoryOf("AnalyticsEvents.LevelStarted").size(), 4u);
}

// A count of starts never turns negative, however large the stored one is.
TEST_F(GameCoreCli, ALevelCountAtTheTopOfItsRangeStaysThere) {
    WriteSettings("{\"LevelCount\": 2147483647}");
    ASSERT_EQ(Run("--frames 2"), 0) << output;
    EXPECT_EQ(Store()["LevelCount"], 2147483647);
    EXPECT_EQ(GameData()["LevelCount"], 2147483647);
}

// ---- restarts and the designer keys ------------------------------------------------------

TEST_F(GameCoreCli, KeyARestartsTheLevelThroughASceneReload) {
    WriteSettings("{\"Level\": 3, \"Coins\": 25}");
    // 0.5 s is frame 30.
    ASSERT_EQ(RunScript("{\"t\":0.5,\"key\":\"A\"}\n", "--seconds 1"), 0) << output;
    const std::string load =
        "GameStepsEvents.LoadTargetPoints[" + std::to_string(LevelIdOfSlot(3)) + "]";
    EXPECT_THAT(
        StoryOf({"Events.", "RESTART", "scene_reload"}),
        ElementsAre("1 " + load, "1 MainEvents.GameInitialized",
                    "1 MainEvents.ShowLevelStartTutorial", "1 AnalyticsEvents.LevelStarted",
                    std::string("30 log ") + kRestartLine, "30 MainEvents.Unsubscribe",
                    "30 scene_reload", "31 " + load, "31 MainEvents.GameInitialized",
                    "31 MainEvents.ShowLevelStartTutorial", "31 AnalyticsEvents.LevelStarted"));
    // The restart line is on the program's output too, once, as its text without the markup.
    EXPECT_EQ(OutputLines("RESTART").size(), 1u) << output;
    EXPECT_TRUE(OutputLines(kRestartLine).empty()) << output;
    // The same level, the stored coins, one more start.
    const Json d = GameData();
    EXPECT_EQ(d["LevelIndex"], 3);
    EXPECT_EQ(d["Coins"], 25);
    EXPECT_EQ(d["LevelCount"], 2);
    EXPECT_EQ(State()["level"]["id"], LevelIdOfSlot(3));
    EXPECT_EQ(Store()["Level"], 3);

    // The frame relay goes on after the reload, once a frame, from the new scene only.
    int updatesOnFrame31 = 0;
    for (const Json& e : Events())
        if (e["frame"] == 31 && e.value("event", "") == "MainEvents.OnUpdate")
            ++updatesOnFrame31;
    EXPECT_EQ(updatesOnFrame31, 1);
}

TEST_F(GameCoreCli, KeySDeletesEveryStoredKeyAndTheNextStartWritesTheDefaults) {
    WriteSettings(
        "{\"Level\": 3, \"Coins\": 40, \"Sounds\": 0, \"Tutorial\": 1, \"RealLevelIndex\": 4,"
        " \"LevelCount\": 8, \"LevelLoop\": 1}");
    ASSERT_EQ(RunScript("{\"t\":0.5,\"key\":\"S\"}\n", "--seconds 1"), 0) << output;
    EXPECT_EQ(Store(), Json::object());
    // The running level is not touched: only the store is gone.
    EXPECT_EQ(GameData()["LevelIndex"], 3);
    EXPECT_EQ(GameData()["Coins"], 40);
    EXPECT_TRUE(StoryOf("scene_reload").empty());

    ASSERT_EQ(Run("--frames 2"), 0) << output;
    EXPECT_EQ(Store(), DefaultStore(1));
    EXPECT_EQ(GameData()["LevelIndex"], 0);
    EXPECT_EQ(GameData()["Coins"], 0);
    EXPECT_EQ(GameData()["needShowHints"], true);

    // S then A in one run: the restart finds an empty store and starts over from the defaults.
    WriteSettings("{\"Level\": 5, \"Coins\": 9, \"LevelCount\": 3}");
    ASSERT_EQ(RunScript("{\"t\":0.3,\"key\":\"S\"}\n{\"t\":0.6,\"key\":\"A\"}\n", "--seconds 1"), 0)
        << output;
    EXPECT_EQ(Store(), DefaultStore(1));
    EXPECT_EQ(GameData()["LevelIndex"], 0);
    EXPECT_EQ(State()["level"]["id"], LevelIdOfSlot(0));
}

// The shared state resets itself on the first restart of a process only: a run that ends on
// the frame of a restart, after the reload and before the new start-up, shows which.
TEST_F(GameCoreCli, OnlyTheFirstRestartOfAProcessClearsTheSharedState) {
    WriteSettings("{\"Coins\": 30}");
    // One restart, and the run ends on its frame (0.5 s is frame 30).
    ASSERT_EQ(RunScript("{\"t\":0.5,\"key\":\"A\"}\n", "--frames 30"), 0) << output;
    Json d = GameData();
    EXPECT_EQ(d["Coins"], 0);
    EXPECT_EQ(d["Sounds"], 0);
    EXPECT_EQ(d["RealLevelIndex"], 0);
    EXPECT_EQ(d["LevelCount"], 0);
    EXPECT_EQ(d["needShowHints"], false);
    EXPECT_EQ(d["CurStep"], nullptr);
    EXPECT_EQ(d["CurrentColor"], Json::array({1, 1, 1, 1}));
    EXPECT_EQ(State()["level"], nullptr);
    EXPECT_EQ(State()["face"], nullptr);

    // One frame later the new start-up has run, and one restart or two end in the same state.
    fs::remove(data / "settings.json");
    WriteSettings("{\"Coins\": 30, \"LevelCount\": 1}");  // so both end with LevelCount 3
    ASSERT_EQ(RunScript("{\"t\":0.5,\"key\":\"A\"}\n", "--frames 31"), 0) << output;
    Json afterOne = GameData();
    fs::remove(data / "settings.json");
    WriteSettings("{\"Coins\": 30}");
    ASSERT_EQ(RunScript("{\"t\":0.5,\"key\":\"A\"}\n{\"t\":1.0,\"key\":\"A\"}\n", "--frames 61"), 0)
        << output;
    EXPECT_EQ(GameData(), afterOne);
    EXPECT_EQ(afterOne["Coins"], 30);
    EXPECT_EQ(afterOne["LevelCount"], 3);
}

// Two restarts, the run ending on the second's frame: nothing cleared the state this time, it
// still holds the values the last start-up loaded, and the state dump must still be written.
TEST_F(GameCoreCli, ALaterRestartOfTheSameProcessLeavesTheSharedStateAsItWas) {
    WriteSettings("{\"Coins\": 30}");
    ASSERT_EQ(RunScript("{\"t\":0.5,\"key\":\"A\"}\n{\"t\":1.0,\"key\":\"A\"}\n", "--frames 60"), 0)
        << output;
    const Json d = GameData();
    EXPECT_EQ(d["Coins"], 30);
    EXPECT_EQ(d["Sounds"], 1);
    EXPECT_EQ(d["RealLevelIndex"], 1);
    EXPECT_EQ(d["LevelCount"], 2);
    EXPECT_EQ(d["needShowHints"], true);
    // MainEvents.Unsubscribe is still published at every restart, listened to or not.
    EXPECT_EQ(StoryOf("MainEvents.Unsubscribe").size(), 2u);
}

// ---- bad stored data ---------------------------------------------------------------------

TEST_F(GameCoreCli, AnUnreadableSettingsFileIsKeptAsideAndPlayStartsWithDefaults) {
    struct Case {
        const char* name;
        const char* text;
        const char* says;
    };
    const Case cases[] = {
        {"empty", "", "line 1, column 1"},
        {"truncated", "{\"Level\": 3, \"Coi", "missing closing quote"},
        {"not JSON", "Level=3\nCoins=40\n", "syntax error"},
        {"an array", "[3, 40]", "expected an object of integers, found array"},
        {"a number", "17", "expected an object of integers, found number"},
    };
    const std::string file = (data / "settings.json").string();
    for (const Case& c : cases) {
        fs::remove_all(data);
        fs::create_directories(data);
        WriteSettings(c.text);
        ASSERT_EQ(Run("--frames 3"), 0) << c.name << "\n" << output;
        EXPECT_EQ(Store(), DefaultStore(1)) << c.name;
        EXPECT_EQ(GameData()["LevelIndex"], 0) << c.name;
        // Nothing the player had is lost: the bad file is kept as it was.
        const std::vector<fs::path> aside = CorruptFiles();
        ASSERT_EQ(aside.size(), 1u) << c.name;
        EXPECT_EQ(ReadText(aside[0]), c.text) << c.name;
        // Said once, naming the file, what is wrong and where the file went.
        const std::vector<std::string> said = OutputLines("settings:");
        ASSERT_EQ(said.size(), 1u) << c.name << "\n" << output;
        EXPECT_THAT(said[0], HasSubstr(file)) << c.name;
        EXPECT_THAT(said[0], HasSubstr(c.says)) << c.name;
        EXPECT_THAT(said[0], HasSubstr(aside[0].filename().string())) << c.name;
        EXPECT_EQ(StoryOf("log settings:").size(), 1u) << c.name;

        // The next start reads the good file it wrote, silently.
        ASSERT_EQ(Run("--frames 3"), 0) << c.name;
        EXPECT_TRUE(OutputLines("settings:").empty()) << c.name << "\n" << output;
        EXPECT_EQ(Store(), DefaultStore(2)) << c.name;
        EXPECT_EQ(CorruptFiles().size(), 1u) << c.name;
    }
}

TEST_F(GameCoreCli, ASecondBrokenFileDoesNotReplaceTheFirstOneKeptAside) {
    WriteSettings("first broken");
    ASSERT_EQ(Run("--frames 2"), 0) << output;
    WriteSettings("second broken");
    ASSERT_EQ(Run("--frames 2"), 0) << output;
    std::vector<std::string> kept;
    for (const fs::path& file : CorruptFiles())
        kept.push_back(ReadText(file));
    EXPECT_THAT(kept, ::testing::UnorderedElementsAre("first broken", "second broken"));
    EXPECT_EQ(Store(), DefaultStore(1));
}

TEST_F(GameCoreCli, AStoredValueThatIsNoIntegerIsDroppedAndTheOtherKeysKept) {
    struct Case {
        const char* text;
        const char* badKey;
        const char* goodKey;
        int goodValue;
    };
    const Case cases[] = {
        {"{\"Level\": \"3\", \"Coins\": 7}", "Level", "Coins", 7},
        {"{\"Coins\": 99999999999999999999999, \"Level\": 2}", "Coins", "Level", 2},
        {"{\"Coins\": 2147483648, \"Level\": 2}", "Coins", "Level", 2},
        {"{\"Coins\": -2147483649, \"Level\": 2}", "Coins", "Level", 2},
        {"{\"Sounds\": 0.5, \"Coins\": 3}", "Sounds", "Coins", 3},
        {"{\"Vibrations\": true, \"Coins\": 3}", "Vibrations", "Coins", 3},
        {"{\"Tutorial\": null, \"RealLevelIndex\": 6}", "Tutorial", "RealLevelIndex", 6},
        {"{\"LevelCount\": [1], \"Level\": 1}", "LevelCount", "Level", 1},
    };
    const std::string file = (data / "settings.json").string();
    for (const Case& c : cases) {
        fs::remove_all(data);
        fs::create_directories(data);
        WriteSettings(c.text);
        ASSERT_EQ(Run("--frames 3"), 0) << c.text << "\n" << output;
        Json expected = DefaultStore(1);
        expected[c.goodKey] = c.goodValue;
        EXPECT_EQ(Store(), expected) << c.text;
        const std::vector<fs::path> aside = CorruptFiles();
        ASSERT_EQ(aside.size(), 1u) << c.text;
        EXPECT_EQ(ReadText(aside[0]), c.text) << c.text;
        const std::vector<std::string> said = OutputLines("settings:");
        ASSERT_FALSE(said.empty()) << c.text << "\n" << output;
        for (const std::string& line : said)
            EXPECT_THAT(line, HasSubstr(file)) << c.text;
        EXPECT_THAT(said[0], HasSubstr("\"" + std::string(c.badKey) + "\" is not a 32-bit integer"))
            << c.text;
    }
    // The stored level that survived is the one played.
    EXPECT_EQ(GameData()["LevelIndex"], 1);
}

TEST_F(GameCoreCli, AStoredLevelOutsideTheSlotsStartsTheFirstLevelAndSaysSo) {
    for (const char* level : {"31", "-1", "2147483647", "-2147483648"}) {
        fs::remove_all(data);
        fs::create_directories(data);
        WriteSettings(std::string("{\"Level\": ") + level + ", \"Coins\": 12}");
        ASSERT_EQ(Run("--frames 3"), 0) << level << "\n" << output;
        const std::string said = std::string("game: stored level ") + level +
                                 " is not a level slot (0..30); starting the first level";
        EXPECT_EQ(OutputLines("game:"), std::vector<std::string>{said}) << level;
        EXPECT_EQ(StoryOf("log game:"), std::vector<std::string>{"1 log " + said}) << level;
        EXPECT_EQ(StoryOf("LoadTargetPoints"),
                  std::vector<std::string>{"1 GameStepsEvents.LoadTargetPoints[" +
                                           std::to_string(LevelIdOfSlot(0)) + "]"})
            << level;
        EXPECT_EQ(GameData()["LevelIndex"], 0) << level;
        EXPECT_EQ(GameData()["Coins"], 12) << level;  // the rest of the store still counts
        EXPECT_EQ(State()["level"]["id"], LevelIdOfSlot(0)) << level;
    }
}

// ---- reproducible runs -------------------------------------------------------------------

TEST_F(GameCoreCli, TheSameScriptAndSeedFromTheSameStoreGiveTheSameRun) {
    const std::string script =
        "{\"t\":0.2,\"down\":[300,900]}\n{\"t\":0.3,\"up\":[320,950]}\n"
        "{\"t\":0.4,\"key\":\"A\"}\n"
        "{\"t\":0.5,\"drag\":[[100,100],[500,1200]],\"duration\":0.3}\n"
        "{\"t\":0.9,\"key\":\"S\"}\n{\"t\":1.0,\"key\":\"A\"}\n{\"t\":1.2,\"key\":\"A\"}\n";
    std::string logs[2], states[2], stores[2];
    for (int i = 0; i < 2; ++i) {
        fs::remove_all(data);
        fs::create_directories(data);
        WriteSettings("{\"Level\": 6, \"Coins\": 20}");
        ASSERT_EQ(RunScript(script, "--seed 7 --seconds 2.5"), 0) << output;
        logs[i] = ReadText(dir / "events.jsonl");
        states[i] = ReadText(dir / "state.json");
        stores[i] = ReadText(data / "settings.json");
    }
    EXPECT_EQ(StoryOf(kRestartLine).size(), 3u);  // the script did what it says
    EXPECT_EQ(logs[0], logs[1]);
    EXPECT_EQ(states[0], states[1]);
    EXPECT_EQ(stores[0], stores[1]);
}

}  // namespace
