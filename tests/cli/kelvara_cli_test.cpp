// Runs the built kelvara program as a player's tools would: through its command line.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli_support.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

using CliSupport::Quote;
using CliSupport::ReadText;

using ::testing::HasSubstr;
namespace fs = std::filesystem;

// Each test gets a folder of its own, runs the built program with one command line, and judges it
// by the exit code, the captured output and the files left behind. Script writes the input, Run
// starts the program and refills `output`, and State parses the dump that the test asked for with
// --state. Runs within one test share the folder, so the stored data and state.json of an earlier
// run are still there for the next one. Exit code 2 stands for a refused command line or script, 1
// for a run that failed for another reason.
class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        dir = CliSupport::MakeTestFolder("kelvara-cli");
        fs::create_directories(dir / "data");
    }
    void TearDown() override {
        // With an error code remove_all does not throw on a file system error, so a failed
        // clean-up cannot fail the test.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Runs kelvara with a fresh data folder (and `env` before it); returns the exit code, fills
    // `output` (stdout and stderr together).
    int Run(const std::string& args, const std::string& env = "") {
        // `env` is put before the program as shell text, so a caller ends it with a space. The
        // data folder is made once, in SetUp: a test that needs an empty store for a second run
        // has to remove it first.
        return CliSupport::RunKelvara("--data-dir " + Quote((dir / "data").string()) + " " + args,
                                      dir / "output.txt", output, env);
    }

    fs::path Script(const std::string& text, const std::string& name = "script.jsonl") {
        const fs::path file = dir / name;
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before the program opens it. A second call with the same name replaces the first script.
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    // The result is quoted for the shell and belongs in a command line only; file system calls
    // take dir / name.
    std::string P(const std::string& name) const { return Quote((dir / name).string()); }
    // A missing or broken dump makes parse throw, which fails the test. The tests assert the exit
    // code first, so that they do not read a dump left by an earlier run.
    nlohmann::json State() const { return nlohmann::json::parse(ReadText(dir / "state.json")); }

    fs::path dir;
    std::string output;
};

TEST_F(Cli, RunsTheGivenNumberOfFramesAndWritesTheState) {
    ASSERT_EQ(Run("--headless --size 720x1280 --frames 30 --state " + P("state.json")), 0)
        << output;
    const nlohmann::json s = State();
    EXPECT_EQ(s["frame"], 30);
    // 30 frames at 60 a second are 0.5 s.
    EXPECT_NEAR(s["t"].get<double>(), 0.5, 1e-9);
    EXPECT_EQ(s["screen"], nlohmann::json::array({720, 1280}));
}

TEST_F(Cli, SecondsAndTheHeadlessDefaultEndTheRun) {
    ASSERT_EQ(Run("--headless --seconds 2 --state " + P("state.json")), 0) << output;
    // 2 s at 60 frames a second.
    EXPECT_EQ(State()["frame"], 120);
    ASSERT_EQ(Run("--headless --state " + P("state.json")), 0) << output;
    EXPECT_EQ(State()["frame"], 600);  // 10 s without a limit or a script
    // The only action is at 0.5 s; with the second added after it the run lasts 1.5 s, which is 90
    // frames.
    const fs::path script = Script("{\"t\":0.5,\"down\":[1,1]}\n");
    ASSERT_EQ(Run("--headless --script " + Quote(script) + " --state " + P("state.json")), 0);
    EXPECT_EQ(State()["frame"], 90);  // one second after the script's end
}

TEST_F(Cli, HelpListsEveryOption) {
    ASSERT_EQ(Run("--help"), 0);
    for (const char* option :
         {"--headless", "--offscreen", "--size", "--data-dir", "--seed", "--designer", "--script",
          "--autoplay", "--seconds", "--frames", "--events", "--screenshot", "--state"})
        EXPECT_THAT(output, HasSubstr(option));
}

TEST_F(Cli, BadOptionsExitWithTwoAndSayWhy) {
    // 4294967296 is 2^32, one more than an unsigned 32-bit number holds. The bare "--seconds"
    // comes last on its command line, so it has no value to take.
    const std::pair<const char*, const char*> cases[] = {
        {"--bogus", "unknown option \"--bogus\""},
        {"--size 12", "--size"},
        {"--size 0x100", "--size"},
        {"--seed -1", "--seed"},
        {"--seed 4294967296", "--seed"},
        {"--frames 1.5", "--frames"},
        {"--seconds -1", "--seconds"},
        {"--seconds", "--seconds"},
        {"--screenshot 1.0", "--screenshot"},
        {"--screenshot x:a.png", "--screenshot"},
        {"--autoplay=perfect", "--autoplay"},
        {"--headless=yes", "--headless"},
        {"--headless --offscreen", "exclude each other"},
    };
    for (const auto& [args, message] : cases) {
        // --headless goes before each case, so the last one also covers the option given twice
        // beside --offscreen.
        EXPECT_EQ(Run(std::string("--headless ") + args), 2) << args;
        EXPECT_THAT(output, HasSubstr(message)) << args;
    }
}

TEST_F(Cli, AMalformedScriptLineStopsTheRunNamingTheLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"{\"t\":0,\"down\":[1,2]}\n\n{\"t\":1,\"up\":[1,2]\n", "line 3: not JSON"},
        {"{\"t\":0,\"tap\":[1,2]}\n", "line 1: unknown field \"tap\""},
        {"{\"t\":0,\"down\":[1]}\n", "line 1: \"down\" must be [x, y]"},
        {"{\"t\":0,\"down\":[1,2],\"up\":[1,2]}\n", "line 1: two actions"},
        {"{\"t\":2,\"move\":[1,2]}\n{\"t\":1,\"move\":[1,2]}\n", "line 2: t 1 is before"},
        {"{\"t\":0,\"drag\":[[0,0],[9,9]],\"duration\":1}\n{\"t\":0.5,\"down\":[1,1]}\n",
         "line 2: starts during the drag of line 1"},
        {"{\"t\":0,\"key\":\"Q\"}\n", "line 1: \"key\" must be one of"},
        {"{\"t\":-1,\"wheel\":1}\n", "line 1: \"t\" must be"},
        {"[1,2]\n", "line 1: expected a JSON object"},
        {"{\"t\":0,\"move\":[1,2],\"duration\":1}\n", "line 1: \"duration\" belongs to a drag"},
        // Found only when the run gets there: no UI has a button of that name.
        {"{\"t\":0,\"move\":[1,2]}\n{\"t\":0.2,\"click\":\"noSuchButton\"}\n",
         "line 2: no button named noSuchButton"},
    };
    for (const auto& [text, message] : cases) {
        const fs::path script = Script(text, "bad.jsonl");
        // 60 frames are one second, long enough to reach the click at 0.2 s that fails only while
        // running.
        EXPECT_EQ(Run("--headless --frames 60 --script " + Quote(script)), 2) << text;
        EXPECT_THAT(output, HasSubstr("script: " + script.string() + ": " + message)) << text;
    }
    EXPECT_EQ(Run("--headless --script " + P("missing.jsonl")), 2);
    EXPECT_THAT(output, HasSubstr("missing.jsonl: cannot be read"));
}

TEST_F(Cli, AScriptedDragMovesThePointerEveryFrame) {
    // The wheel line has no "t" and is still accepted after the drag.
    const fs::path script = Script(
        "{\"t\":0.1,\"drag\":[[0,0],[100,200]],\"duration\":0.5}\n"
        "{\"wheel\":1}\n");
    ASSERT_EQ(
        Run("--headless --seconds 0.35 --script " + Quote(script) + " --state " + P("state.json")),
        0)
        << output;
    // The drag began at 0.1 s and lasts 0.5 s, so at 0.35 s it has done 0.25 / 0.5, half of the
    // way from (0,0) to (100,200).
    nlohmann::json pointer = State()["pointer"];
    EXPECT_EQ(pointer["held"], true);
    EXPECT_NEAR(pointer["position"][0].get<double>(), 50, 1e-3);  // half way at 0.35 s
    EXPECT_NEAR(pointer["position"][1].get<double>(), 100, 1e-3);

    ASSERT_EQ(
        Run("--headless --seconds 0.7 --script " + Quote(script) + " --state " + P("state.json")),
        0);
    // The drag ends at 0.6 s, before this run does: the finger is up and the pointer rests exactly
    // on the end point, so no tolerance is needed.
    pointer = State()["pointer"];
    EXPECT_EQ(pointer["held"], false);
    EXPECT_EQ(pointer["position"], nlohmann::json::array({100, 200}));
}

TEST_F(Cli, EventsAreOneObjectALineWithTimeAndFrameFirst) {
    // The screenshot a headless run cannot take fails the run, after the whole log is written.
    ASSERT_EQ(Run("--headless --seconds 1 --screenshot 0.5:" + P("shot.png") + " --events " +
                  P("events.jsonl")),
              1)
        << output;
    // The whole line is compared, so the order of its fields and the spacing count too. Frame 30
    // is 0.5 s times 60.
    const std::string shotLine =
        "{\"t\":0.5,\"frame\":30,\"platform\":\"log\",\"text\":"
        "\"screenshot: headless run, nothing drawn; would have written " +
        (dir / "shot.png").string() + "\"}";
    std::istringstream lines(ReadText(dir / "events.jsonl"));
    bool sawShot = false;
    int64_t lastFrame = 0;
    for (std::string line; std::getline(lines, line);) {
        sawShot |= line == shotLine;
        // The ordered type keeps the keys as they stand in the file. Plain nlohmann::json sorts
        // them by name, and the checks of their order below would then say nothing about the log.
        const nlohmann::ordered_json j = nlohmann::ordered_json::parse(line);
        ASSERT_TRUE(j.is_object()) << line;
        auto it = j.begin();
        ASSERT_EQ(it.key(), "t") << line;
        ASSERT_EQ((++it).key(), "frame") << line;
        const std::string kind = (++it).key();
        EXPECT_TRUE(kind == "event" || kind == "platform") << line;
        if (kind == "event") {
            EXPECT_TRUE(j["args"].is_array()) << line;
        }
        // Frame n is at n/60 s, written to the millisecond; frames never go back.
        const int64_t frame = j["frame"];
        // Several lines may share a frame, so equal numbers are allowed.
        EXPECT_GE(frame, lastFrame) << line;
        lastFrame = frame;
        // Rounding to a millisecond is off by half of one at most: frame 1 is at 0.01667 s and is
        // written as 0.017. The tiny extra leaves room for floating-point error.
        EXPECT_NEAR(j["t"].get<double>(), double(frame) / 60.0, 0.0005 + 1e-12) << line;
    }
    // This also catches an empty log, for which the loop above would check nothing.
    EXPECT_TRUE(sawShot);
    EXPECT_FALSE(fs::exists(dir / "shot.png"));  // headless draws nothing and says so
}

TEST_F(Cli, SameScriptAndSeedGiveTheSameLogByteForByte) {
    const fs::path script = Script(
        "{\"t\":0.1,\"down\":[10,10]}\n{\"t\":0.2,\"up\":[20,20]}\n"
        "{\"t\":0.3,\"drag\":[[0,0],[50,50]],\"duration\":0.25}\n{\"key\":\"A\"}\n");
    // The screenshot path is the same for both runs because it is written into the log; two names
    // would make the logs differ. The text ends in "--events " so that each run can add its own
    // file.
    const std::string args = "--headless --seed 42 --seconds 2 --screenshot 1:" + P("a.png") +
                             " --script " + Quote(script) + " --events ";
    // Both runs start from the same (empty) store: the stored counters are reported too.
    ASSERT_EQ(Run(args + P("one.jsonl")), 1) << output;  // the headless screenshot is not taken
    fs::remove_all(dir / "data");
    ASSERT_EQ(Run(args + P("two.jsonl")), 1) << output;
    const std::string one = ReadText(dir / "one.jsonl");
    // Two empty logs would compare equal and prove nothing.
    EXPECT_FALSE(one.empty());
    EXPECT_EQ(one, ReadText(dir / "two.jsonl"));
}

TEST_F(Cli, AStateFileThatCannotBeWrittenFailsTheRun) {
    // The folders in this path do not exist, and the run is expected to fail rather than make
    // them.
    EXPECT_EQ(Run("--headless --frames 1 --state " + P("no/such/folder/state.json")), 1);
    EXPECT_THAT(output, HasSubstr("state: cannot write"));
}

TEST_F(Cli, BrokenContentStopsTheStartNamingTheFile) {
    const fs::path assets = dir / "assets";
    fs::create_directories(assets);
    const fs::path source = fs::path(KELVARA_SOURCE_DIR) / "assets";
    // The catalogue is a good copy, which leaves levels.json as the file with broken JSON.
    fs::copy_file(source / "catalogue.json", assets / "catalogue.json");
    // The text stops inside the first level's object, as a file cut short would.
    std::ofstream(assets / "levels.json", std::ios::binary) << "{\"levels\": [ {\"id\": 1,";
    EXPECT_EQ(Run("--headless --frames 5", "KELVARA_ASSETS=" + Quote(assets.string()) + " "), 1);
    EXPECT_THAT(output, HasSubstr("levels.json"));
}

}  // namespace
