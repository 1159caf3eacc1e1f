// The services through the command line: what a played level and a level change leave in the
// data folder's analytics.jsonl, on the event log and in the state dump.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_support.h"

namespace {

namespace fs = std::filesystem;
using CliSupport::Quote;
using Json = nlohmann::ordered_json;

// These tests play a short script without a window and with a fixed seed, then read back what the
// run wrote. Run saves the script and starts the program; JsonLines turns a log with one object a
// line into a list, and Keys gives an object's field names. Json is the ordered type here, so
// comparing those names also checks the order in which the program wrote them.
class ServicesCli : public ::testing::Test {
protected:
    // Only the outer folder is made here; the data folder inside it does not exist yet when a test
    // starts its run.
    void SetUp() override { dir = CliSupport::MakeTestFolder("kelvara-services-cli"); }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    int Run(const std::string& script, const std::string& args) {
        // The temporary stream closes at the end of the statement, so the script is complete
        // before the program starts.
        std::ofstream(dir / "script.jsonl", std::ios::binary) << script;
        return CliSupport::RunKelvara("--headless --seed 1 --data-dir " +
                                          Quote((dir / "data").string()) + " --script " +
                                          Quote((dir / "script.jsonl").string()) + " " + args,
                                      dir / "output.txt", output);
    }
    std::vector<Json> JsonLines(const fs::path& file) const {
        std::vector<Json> out;
        std::istringstream in(CliSupport::ReadText(file));
        // The newline at the end of the file gives no extra entry. An empty line in the middle
        // would make parse throw and fail the test.
        for (std::string line; std::getline(in, line);)
            out.push_back(Json::parse(line));
        return out;
    }
    fs::path dir;
    std::string output;
};

// Gives the names in the order the object holds them, which for this Json type is the order in the
// file.
std::vector<std::string> Keys(const Json& object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

// The first level's box step played by the pointer, its step-done button, then the next-level
// button (a designer's button) into the second level.
constexpr const char* kPlayThenNext =
    "{\"t\":1.5,\"click\":\"taskPanelOkButton\"}\n"
    "{\"t\":6.0,\"drag\":[[540,1000],[540,300]],\"duration\":0.6}\n"
    "{\"t\":7.0,\"drag\":[[540,300],[540,1200]],\"duration\":0.6}\n"
    "{\"t\":11.0,\"click\":\"stepDoneButton\"}\n"
    "{\"t\":12.0,\"click\":\"nextLvlButton\"}\n";

TEST_F(ServicesCli, ALevelAndTheNextAreReportedInOrderAndTheHapticsFollowTheOption) {
    // The script presses nextLvlButton, a designer's button, so the run needs --designer. Its last
    // click is at 12 s, and the 13 s leave time for the second level to start and report.
    ASSERT_EQ(Run(kPlayThenNext,
                  "--designer --seconds 13 --events " + Quote((dir / "events.jsonl").string())),
              0)
        << output;
    const std::vector<Json> reports = JsonLines(dir / "data" / "analytics.jsonl");
    // One start, one finish and the next start. The count is asserted because the lines below
    // index the list.
    ASSERT_EQ(reports.size(), 3u);
    const std::vector<std::string> start = {"level_number", "level_name", "level_count",
                                            "level_diff",   "level_loop", "level_random",
                                            "level_type"};
    // A finish report carries the seven fields of a start, in the same order, and then three of
    // its own.
    std::vector<std::string> finish = start;
    finish.insert(finish.end(), {"result", "time", "progress"});
    EXPECT_EQ(reports[0]["name"], "level_start");
    EXPECT_EQ(Keys(reports[0]), (std::vector<std::string>{"name", "params"}));
    EXPECT_EQ(Keys(reports[0]["params"]), start);
    EXPECT_EQ(reports[0]["params"]["level_name"], "level_1");
    EXPECT_EQ(reports[1]["name"], "level_finish");
    EXPECT_EQ(Keys(reports[1]["params"]), finish);
    EXPECT_EQ(reports[1]["params"]["level_name"], "level_0");
    // The time is cut to whole seconds, not rounded: 11.98 would round to 12.
    EXPECT_EQ(reports[1]["params"]["time"], 11);  // from the first frame to the press: 11.98 s
    EXPECT_EQ(reports[2]["params"]["level_name"], "level_2");
    EXPECT_EQ(reports[2]["params"]["level_count"], 2);

    // Every selection request was felt: the task panel's OK and the step-done button.
    int asked = 0, felt = 0;
    for (const Json& line : JsonLines(dir / "events.jsonl")) {
        // A log line has either an "event" or a "platform" field, so the empty default keeps the
        // other kind from matching. Each comparison adds 0 or 1.
        asked += line.value("event", "") == "VibrationEvents.VibrateSelection";
        felt += line.value("platform", "") == "haptic";
    }
    // The script clicks three buttons, but the next-level button makes no selection request.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(felt, 2);
}

TEST_F(ServicesCli, WithVibrationsSwitchedOffAButtonIsNotFelt) {
    // The script has a button press on each side of the switch at 5.5 s: the OK at 1.5 s and the
    // step-done button at 11 s. With vibrations left on, both would be felt, as the test above
    // shows.
    const std::string script = std::string("{\"t\":1.5,\"click\":\"taskPanelOkButton\"}\n") +
                               "{\"t\":5.5,\"click\":\"vibrationsButton\"}\n"
                               "{\"t\":6.0,\"drag\":[[540,1000],[540,300]],\"duration\":0.6}\n"
                               "{\"t\":11.0,\"click\":\"stepDoneButton\"}\n";
    ASSERT_EQ(Run(script, "--seconds 12 --events " + Quote((dir / "events.jsonl").string())), 0)
        << output;
    std::vector<double> felt;
    for (const Json& line : JsonLines(dir / "events.jsonl"))
        if (line.value("platform", "") == "haptic")
            felt.push_back(line["t"].get<double>());
    // Asserted rather than expected, since felt[0] is read next.
    ASSERT_EQ(felt.size(), 1u);  // the OK before the switch only
    EXPECT_LT(felt[0], 5.5);
}

TEST_F(ServicesCli, TheStateDumpShowsTheRoomsSkinPerLevel) {
    ASSERT_EQ(Run("{\"t\":1.5,\"click\":\"taskPanelOkButton\"}\n",
                  "--seconds 3 --state " + Quote((dir / "state.json").string())),
              0)
        << output;
    // If the dump had no "room", the subscript would give null instead of throwing, and the next
    // line would then stop the test.
    const Json room = Json::parse(CliSupport::ReadText(dir / "state.json"))["room"];
    ASSERT_TRUE(room.is_object()) << room.dump();
    EXPECT_EQ(Keys(room), (std::vector<std::string>{"skin", "wallColor"}));
    // The skin's number is held only to a lower bound and the colour only to its four parts, so
    // other skins and colours pass as well.
    EXPECT_GE(room["skin"].get<int>(), 0);
    EXPECT_EQ(room["wallColor"].size(), 4u);
}

}  // namespace
