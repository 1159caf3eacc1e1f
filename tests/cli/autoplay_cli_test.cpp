// The built-in player through the whole game: every level played well in one run, the coins
// of every task, the wrap after the last slot; and a bad player earning less.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_support.h"

namespace {

using namespace CliSupport;
using Json = nlohmann::json;

constexpr int kSlots = 31;
constexpr int kCoinsPerTask = 50;

// Every step but the lump's is a task of the results, worth its coins when done.
std::vector<int> TasksPerSlot() {
    const Json levels = Json::parse(ReadText(fs::path(KELVARA_SOURCE_DIR) / "assets/levels.json"));
    std::vector<int> tasks;
    for (const Json& level : levels["levels"]) {
        int n = 0;
        for (const Json& step : level["steps"])
            n += step["type"] != "fromBoxToSphere";
        tasks.push_back(n);
    }
    return tasks;
}

std::vector<Json> Reports(const fs::path& file, const std::string& name) {
    std::vector<Json> out;
    std::istringstream in(ReadText(file));
    for (std::string line; std::getline(in, line);) {
        Json j = Json::parse(line);
        if (j["name"] == name)
            out.push_back(j["params"]);
    }
    return out;
}

class AutoplayCli : public ::testing::Test {
protected:
    void SetUp() override { dir = MakeTestFolder("kelvara-autoplay"); }
    void TearDown() override { fs::remove_all(dir); }

    int Play(const std::string& mode, double seconds) {
        return RunKelvara("--headless --autoplay=" + mode + " --seconds " +
                              std::to_string(seconds) + " --data-dir " +
                              Quote((dir / "data").string()),
                          dir / "out.txt", output, "ALSOFT_DRIVERS=null ");
    }
    Json Settings() const { return Json::parse(ReadText(dir / "data/settings.json")); }

    fs::path dir;
    std::string output;
};

#ifdef KELVARA_SANITIZED
// The sanitizer build is some ten times slower: it plays the first levels only.
constexpr int kLevelsToPlay = 4;
#else
constexpr int kLevelsToPlay = kSlots + 1;  // every slot, and over the wrap
#endif

TEST_F(AutoplayCli, APlayerWhoPlaysWellWinsEveryLevelAndEveryTasksCoins) {
    const std::vector<int> tasks = TasksPerSlot();
    ASSERT_EQ(tasks.size(), size_t(kSlots));
    // A level takes the player some 75 simulated seconds, the show included.
    ASSERT_EQ(Play("good", 80.0 * kLevelsToPlay), 0) << output;
    const auto finished = Reports(dir / "data/analytics.jsonl", "level_finish");
    ASSERT_GE(finished.size(), size_t(kLevelsToPlay)) << output;
    int expectedCoins = 0;
    for (size_t i = 0; i < finished.size(); ++i) {
        const Json& p = finished[i];
        EXPECT_EQ(p["level_number"], int(i) + 1);
        EXPECT_EQ(p["level_name"], "level_" + std::to_string(i % kSlots));
        EXPECT_EQ(p["result"], "win");
        expectedCoins += kCoinsPerTask * tasks[i % kSlots];
    }
    const Json stored = Settings();
    EXPECT_EQ(stored["Coins"], expectedCoins);
    EXPECT_EQ(stored["Level"], int(finished.size() % kSlots));
    EXPECT_EQ(stored["LevelLoop"], int(finished.size() / kSlots));
    EXPECT_EQ(stored["RealLevelIndex"], int(finished.size()) + 1);
}

// The player is also the game's attract mode: at any window size it gets through the first level
// within a minute, and it paints the head nearly white-free before it moves on.
TEST_F(AutoplayCli, AGoodPlayerFinishesTheFirstLevelWithinAMinuteAtEveryWindowSize) {
    for (const char* size : {"1080x1920", "720x1280", "540x960"}) {
        const fs::path data = dir / size, events = dir / (std::string(size) + ".jsonl");
        ASSERT_EQ(RunKelvara("--headless --autoplay=good --seconds 60 --size " + std::string(size) +
                                 " --data-dir " + Quote(data.string()) + " --events " +
                                 Quote(events.string()),
                             dir / "out.txt", output, "ALSOFT_DRIVERS=null "),
                  0)
            << output;
        EXPECT_FALSE(Reports(data / "analytics.jsonl", "level_finish").empty()) << size;
        float painted = 0;
        std::istringstream in(ReadText(events));
        for (std::string line; std::getline(in, line);) {
            if (line.find("\"GameStepsEvents.UpdateProgressBar\"") == std::string::npos)
                continue;
            painted = std::max(painted, Json::parse(line)["args"][0].get<float>());
        }
        EXPECT_GE(painted, 0.97f) << size;
    }
}

// A phone page is rarely the reference 1080 x 1920: the player places its gestures on the
// screen it is shown (on a small one, drags placed for the reference start off the screen),
// and a good player still wins every task of every level it finishes (two at least).
TEST_F(AutoplayCli, APlayerOnASmallScreenStillWinsEveryTask) {
    const std::vector<int> tasks = TasksPerSlot();
    ASSERT_EQ(RunKelvara("--headless --size 540x960 --autoplay=good --seconds 160 --data-dir " +
                             Quote((dir / "data").string()),
                         dir / "out.txt", output, "ALSOFT_DRIVERS=null "),
              0)
        << output;
    const auto finished = Reports(dir / "data/analytics.jsonl", "level_finish");
    ASSERT_GE(finished.size(), 2u) << output;
    int won = 0;
    for (size_t i = 0; i < finished.size(); ++i) {
        EXPECT_EQ(finished[i]["result"], "win") << i;
        won += tasks[i];
    }
    EXPECT_EQ(Settings()["Coins"], kCoinsPerTask * won);
}

TEST_F(AutoplayCli, APlayerWhoPlaysBadlyStillFinishesLevelsButEarnsLess) {
    const std::vector<int> tasks = TasksPerSlot();
    ASSERT_EQ(Play("bad", 240), 0) << output;
    const auto finished = Reports(dir / "data/analytics.jsonl", "level_finish");
    ASSERT_GE(finished.size(), 2u) << output;
    int allTasks = 0;
    for (size_t i = 0; i < finished.size(); ++i)
        allTasks += kCoinsPerTask * tasks[i % kSlots];
    const int coins = Settings()["Coins"];
    // Wrong colour and wrong features every level: at least those tasks fail.
    EXPECT_LE(coins, allTasks - 2 * kCoinsPerTask * int(finished.size()));
}

}  // namespace
