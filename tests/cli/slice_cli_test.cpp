// The first playable slice as a player's tools see it, through the kelvara command line: the
// task panel and the camera's opening flight, the box-to-sphere step with its delayed button
// and hint, the hand-over to the sculpting view, the sound and vibration toggles and the
// designer's level buttons. Every run is headless and seeded, on a fresh data folder; the
// checks read the event log, the state dump and the settings file.
//
// Timing: frame n is at n/60 s. A wait started during a frame counts that frame's own time
// step (it is updated later in the same frame), so a wait of d seconds started on frame n
// ends on frame n - 1 + 60 d. A script's click goes down on the frame of its "t" and up (the
// button fires) on the next one.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli_support.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

using CliSupport::Quote;
using CliSupport::ReadText;

using ::testing::ElementsAre;
using Json = nlohmann::json;
namespace fs = std::filesystem;

constexpr int kFps = 60;
// The first close of the task panel at 1.5 s: the button fires on frame 91.
constexpr const char* kCloseTaskPanel = "{\"t\":1.5,\"click\":\"taskPanelOkButton\"}\n";
constexpr int kOkFrame = 91;

// The frame on which a wait of `seconds` started on `frame` ends.
int WaitEnds(int frame, double seconds) {
    return frame - 1 + int(std::lround(seconds * kFps));
}

std::string Point(double x, double y) {
    return "[" + std::to_string(x) + "," + std::to_string(y) + "]";
}

// One script line with a pointer action at a point.
std::string At(double t, const char* action, double x, double y) {
    return "{\"t\":" + std::to_string(t) + ",\"" + action + "\":" + Point(x, y) + "}\n";
}

std::string Drag(double t, double y0, double y1, double duration = 0.5) {
    return "{\"t\":" + std::to_string(t) + ",\"drag\":[" + Point(540, y0) + "," + Point(540, y1) +
           "],\"duration\":" + std::to_string(duration) + "}\n";
}

std::string Click(double t, const std::string& name) {
    return "{\"t\":" + std::to_string(t) + ",\"click\":\"" + name + "\"}\n";
}

struct Event {
    int frame = 0;
    std::string name;
    Json args;
};

class SliceCli : public ::testing::Test {
protected:
    void SetUp() override {
        dir = CliSupport::MakeTestFolder("kelvara-slice");
        data = dir / "data";
        fs::create_directories(data);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // A headless, seeded run on this test's data folder with the script `lines`; returns the
    // exit code (-1 for a crash).
    int Run(const std::string& lines, const std::string& args) {
        fs::remove(dir / "events.jsonl");
        fs::remove(dir / "state.json");
        const fs::path script = dir / "script.jsonl";
        std::ofstream(script, std::ios::binary) << lines;
        return CliSupport::RunKelvara("--headless --seed 3 --data-dir " + Quote(data.string()) +
                                          " --events " + Quote((dir / "events.jsonl").string()) +
                                          " --state " + Quote((dir / "state.json").string()) +
                                          " --script " + Quote(script.string()) + " " + args,
                                      dir / "output.txt", output);
    }

    void WriteSettings(const std::string& text) {
        std::ofstream(data / "settings.json", std::ios::binary) << text;
    }
    Json Store() const { return Json::parse(ReadText(data / "settings.json")); }
    Json State() const { return Json::parse(ReadText(dir / "state.json")); }

    // The bus publications named `name`, in order.
    std::vector<Event> Published(const std::string& name) const {
        std::vector<Event> found;
        std::istringstream lines(ReadText(dir / "events.jsonl"));
        for (std::string line; std::getline(lines, line);) {
            const Json e = Json::parse(line);
            if (e.value("event", "") == name)
                found.push_back({e["frame"].get<int>(), name, e["args"]});
        }
        return found;
    }
    std::vector<int> FramesOf(const std::string& name) const {
        std::vector<int> frames;
        for (const Event& e : Published(name))
            frames.push_back(e.frame);
        return frames;
    }

    fs::path dir;
    fs::path data;
    std::string output;
};

void ExpectNear(const Json& actual, const std::vector<double>& expected, double tolerance,
                const std::string& what) {
    ASSERT_EQ(actual.size(), expected.size()) << what << ": " << actual;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i].get<double>(), expected[i], tolerance) << what << "[" << i << "]";
}

// ---- task panel and the opening flight ---------------------------------------------------

TEST_F(SliceCli, TheTaskPanelOpensOneSecondAfterTheStart) {
    // The start-up announces the level on frame 1; the panel's wait ends on frame 60.
    const int opens = WaitEnds(1, 1.0);
    ASSERT_EQ(Run("", "--frames " + std::to_string(opens - 1)), 0) << output;
    EXPECT_EQ(FramesOf("MainEvents.ShowLevelStartTutorial"), std::vector<int>{1});
    Json s = State();
    EXPECT_FALSE(s["ui"]["taskPanel"]["active"]);
    EXPECT_FALSE(s["GameData"]["TaskPanelShowingNow"]);
    EXPECT_TRUE(s["ui"]["taskButton"]["active"]);

    ASSERT_EQ(Run("", "--frames " + std::to_string(opens)), 0) << output;
    s = State();
    EXPECT_TRUE(s["ui"]["taskPanel"]["active"]);
    EXPECT_TRUE(s["GameData"]["TaskPanelShowingNow"]);
    EXPECT_FALSE(s["GameData"]["GameStarted"]);

    // Fully open 0.2 s later, with the main screen faded out behind it.
    ASSERT_EQ(Run("", "--seconds 1.5"), 0) << output;
    s = State();
    EXPECT_EQ(s["ui"]["taskPanelOkButton"]["alpha"], 1);
    EXPECT_EQ(s["ui"]["levelLbl"]["alpha"], 0);
    EXPECT_FALSE(s["ui"]["taskButton"]["active"]);
    EXPECT_EQ(s["controller"]["started"], false);
}

TEST_F(SliceCli, OnlyTheFirstCloseFliesTheCameraAndStartsPlayThreeAndAHalfSecondsLater) {
    // First close only.
    ASSERT_EQ(Run(kCloseTaskPanel, "--seconds 5.5"), 0) << output;
    EXPECT_EQ(FramesOf("VibrationEvents.VibrateSelection"), std::vector<int>{kOkFrame});
    EXPECT_EQ(FramesOf("MainEvents.GameStarted"), std::vector<int>{WaitEnds(kOkFrame, 3.5)});
    const Json flown = State();
    EXPECT_TRUE(flown["GameData"]["GameStarted"]);
    EXPECT_FALSE(flown["GameData"]["TaskPanelShowingNow"]);
    EXPECT_TRUE(flown["controller"]["started"]);
    EXPECT_FALSE(flown["ui"]["taskPanel"]["active"]);
    EXPECT_TRUE(flown["ui"]["taskButton"]["active"]);
    // The flight ends on the path's last point, turned back to no rotation.
    ExpectNear(flown["camera"]["position"], {0, -0.4, -6.83}, 1e-3, "camera");
    ExpectNear(flown["camera"]["rotation"], {0, 0, 0}, 1e-3, "camera rotation");

    // Not yet started one frame before.
    ASSERT_EQ(Run(kCloseTaskPanel, "--frames " + std::to_string(WaitEnds(kOkFrame, 3.5) - 1)), 0);
    EXPECT_FALSE(State()["controller"]["started"]);
    EXPECT_TRUE(State()["GameData"]["GameStarted"]);  // set at the press, before the flight

    // Open again from the task button, drag while it is open, close: no second start, the
    // camera stays, and the drag does nothing to the lump. (The tap on the task button is a
    // press of the box step all the same: its controls read the pointer, not the UI.)
    ASSERT_EQ(Run(std::string(kCloseTaskPanel) + Click(6.0, "taskButton") + Drag(6.5, 1900, 20) +
                      Click(7.5, "taskPanelOkButton"),
                  "--seconds 12"),
              0)
        << output;
    EXPECT_EQ(FramesOf("VibrationEvents.VibrateSelection").size(), 3u);
    EXPECT_EQ(FramesOf("MainEvents.GameStarted"), std::vector<int>{WaitEnds(kOkFrame, 3.5)});
    const Json again = State();
    EXPECT_EQ(again["camera"], flown["camera"]);
    EXPECT_EQ(again["face"]["views"][0]["spherify"], flown["face"]["views"][0]["spherify"]);
    EXPECT_FALSE(again["ui"]["taskPanel"]["active"]);
    EXPECT_FALSE(again["GameData"]["TaskPanelShowingNow"]);
}

// ---- box-to-sphere step ------------------------------------------------------------------

TEST_F(SliceCli, TheFirstPressOfTheBoxStepAsksForTheHintAndTheStepDoneButtonOnce) {
    // First press at 6 s (frame 360), more presses later.
    const int press = 360;
    ASSERT_EQ(
        Run(std::string(kCloseTaskPanel) + At(6.0, "down", 500, 900) + At(6.1, "up", 500, 900) +
                Drag(7.0, 1000, 900) + At(10.0, "down", 500, 900) + At(10.2, "up", 500, 900),
            "--seconds 11"),
        0)
        << output;
    const Json s = State();
    const std::string hintText = s["level"]["steps"][0]["hintText"];
    ASSERT_FALSE(hintText.empty());
    const std::vector<Event> hints = Published("GameStepsEvents.HitLblChangeState");
    ASSERT_EQ(hints.size(), 1u);
    EXPECT_EQ(hints[0].frame, WaitEnds(press, 0.5));
    EXPECT_EQ(hints[0].args, Json::array({true, hintText}));
    const std::vector<Event> buttons = Published("GameStepsEvents.StepDoneButtonChangeState");
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0].args, Json::array({true, false}));
    // Within a frame of 3 s here; the exact frame is checked on its own below.
    EXPECT_NEAR(buttons[0].frame, WaitEnds(press, 3.0), 1);
    EXPECT_TRUE(s["controller"]["stepDoneButtonShowed"]);
    EXPECT_TRUE(s["controller"]["hintShowed"]);
    // Shown: both step buttons and the hint label, faded in.
    for (const char* name : {"stepDoneButton", "stepResetButton", "step1Lbl"}) {
        EXPECT_TRUE(s["ui"][name]["active"]) << name;
        EXPECT_EQ(s["ui"][name]["alpha"], 1) << name;
    }
    EXPECT_EQ(s["ui"]["step1Lbl"]["text"], hintText);
}

// A 3 s wait ends 180 frames after the frame it started on, counted as the 0.5 s and 1 s waits
// are. (It ends one frame late when the sequence's clock drifts below the interval's end.)
TEST_F(SliceCli, TheStepDoneButtonIsAskedForExactlyThreeSecondsAfterThePress) {
    ASSERT_EQ(
        Run(std::string(kCloseTaskPanel) + At(6.0, "down", 500, 900) + At(6.1, "up", 500, 900),
            "--seconds 10"),
        0)
        << output;
    EXPECT_EQ(FramesOf("GameStepsEvents.StepDoneButtonChangeState"),
              std::vector<int>{WaitEnds(360, 3.0)});
}

TEST_F(SliceCli, DraggingChangesTheSpherifyPercentageByTwoHundredPerScreenWithinItsLimits) {
    // The run ends while the finger is still held after one move: that frame's deltaY shows.
    // 1920 px screen: 192 px down is a tenth of it.
    ASSERT_EQ(
        Run(std::string(kCloseTaskPanel) + At(6.0, "down", 540, 1200) + At(6.1, "move", 540, 1008),
            "--frames 366"),
        0)
        << output;
    Json s = State();
    const double start = 0;  // the box view's authored starting percentage
    EXPECT_NEAR(s["face"]["views"][0]["spherify"].get<double>(), start + 20, 1e-3);
    EXPECT_NEAR(s["controller"]["deltaY"].get<double>(), 0.1, 1e-6);
    ExpectNear(s["controller"]["tapPoint"], {540, 1008, 0}, 1e-3, "tapPoint");
    ExpectNear(s["controller"]["curMousePoint"], {540, 1008, 0}, 1e-3, "curMousePoint");

    struct Case {
        const char* name;
        std::string script;
        double percentage;
    };
    const std::string ok = kCloseTaskPanel;
    const Case cases[] = {
        // Held still: nothing changes.
        {"held", ok + At(6.0, "down", 540, 1200) + At(6.5, "up", 540, 1200), start},
        // Up then back down by the same amount: back where it was.
        {"there and back",
         ok + At(6.0, "down", 540, 1000) + At(6.1, "move", 540, 1384) + At(6.2, "move", 540, 1000) +
             At(6.3, "up", 540, 1000),
         start},
        {"up a tenth",
         ok + At(6.0, "down", 540, 1000) + At(6.1, "move", 540, 1192) + At(6.2, "up", 540, 1192),
         start - 20},
        {"long drags down", ok + Drag(6.0, 1900, 20) + Drag(7.0, 1900, 20), 170},
        {"long drags up", ok + Drag(6.0, 20, 1900) + Drag(7.0, 20, 1900), -50},
        // From the top limit the first frame of an upward drag lowers it at once.
        {"down then up a tenth",
         ok + Drag(6.0, 1900, 20) + Drag(7.0, 1900, 20) + At(8.0, "down", 540, 1000) +
             At(8.1, "move", 540, 1192) + At(8.2, "up", 540, 1192),
         150},
        {"up then down a tenth",
         ok + Drag(6.0, 20, 1900) + Drag(7.0, 20, 1900) + At(8.0, "down", 540, 1192) +
             At(8.1, "move", 540, 1000) + At(8.2, "up", 540, 1000),
         -30},
        // A scripted drag reaches its end before the finger lifts: 800 px of 1920 down.
        {"one drag down", ok + Drag(6.0, 1400, 600), 800.0 / 1920.0 * 200.0},
        // Before play starts (panel never closed) a drag does nothing.
        {"before the start", Drag(2.0, 1900, 20), start},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Run(c.script, "--seconds 9"), 0) << c.name << "\n" << output;
        s = State();
        EXPECT_NEAR(s["face"]["views"][0]["spherify"].get<double>(), c.percentage, 1e-3) << c.name;
        EXPECT_EQ(s["controller"]["deltaY"], 0) << c.name;  // the finger is up
    }
}

// ---- the step change from the box to the sculpting view ----------------------------------

TEST_F(SliceCli, StepDoneHandsTheRoundedMeshOnAndPutsThePointsOnTheLattice) {
    Json lattices[2];
    for (int rounded = 0; rounded < 2; ++rounded) {
        const std::string press = rounded ? Drag(6.0, 1900, 20) + Drag(7.0, 1900, 20)
                                          : At(6.0, "down", 500, 900) + At(6.1, "up", 500, 900);
        ASSERT_EQ(Run(kCloseTaskPanel + press + Click(10.0, "stepDoneButton"), "--seconds 11"), 0)
            << output;
        EXPECT_EQ(FramesOf("GameStepsEvents.ChangeGameStep"), std::vector<int>{601});
        EXPECT_EQ(Published("GameStepsEvents.StepDoneButtonChangeState").back().args,
                  Json::array({false, false}));
        // The lump's hint goes at the change; the sculpting step's own comes half a second on.
        const auto hints = Published("GameStepsEvents.HitLblChangeState");
        ASSERT_GE(hints.size(), 2u);
        EXPECT_EQ(hints[hints.size() - 2].args.at(0), false);
        EXPECT_EQ(hints.back().args.at(0), true);

        const Json s = State();
        EXPECT_EQ(s["GameData"]["CurStep"], 1);
        EXPECT_EQ(s["controller"]["curStep"], 1);
        EXPECT_FALSE(s["controller"]["stepDoneButtonShowed"]);
        EXPECT_TRUE(s["controller"]["hintShowed"]);
        // The sculpting step after the lump gets its set-up: targets, outline, active points.
        EXPECT_EQ(s["controller"]["curContour"], "Contour0");
        // The points with a target are the active ones (the first levels move only some).
        const Json& targets = s["GameData"]["TargetPoints"];
        ASSERT_FALSE(targets.empty());
        EXPECT_EQ(s["GameData"]["ActivePoints"].size(), targets.size());
        const Json& views = s["face"]["views"];
        ASSERT_GE(views.size(), 2u);
        EXPECT_FALSE(views[0]["active"]);
        EXPECT_TRUE(views[1]["active"]);
        const Json& lattice = views[1]["lattice"];
        ASSERT_EQ(lattice.size(), 27u);
        const Json& points = views[1]["deformationPoints"];
        ASSERT_FALSE(points.empty());
        for (const Json& p : points) {
            const Json& c = lattice.at(p["index"].get<size_t>());
            const double x = c[0].get<double>() * 0.5, y = c[1].get<double>() * 0.5;
            const std::string what = "point " + p["index"].dump();
            ExpectNear(p["position"], {x, y, c[2].get<double>()}, 1e-4, what);
            ExpectNear(p["offset"], {x, y, 0}, 1e-4, what);
            bool hasTarget = false;
            for (const Json& t : targets)
                hasTarget = hasTarget || t["index"] == p["index"];
            EXPECT_EQ(p["active"], hasTarget) << what;
        }
        // The step button fades out; the label now shows the sculpting hint.
        EXPECT_FALSE(s["ui"]["stepDoneButton"]["active"]);
        EXPECT_TRUE(s["ui"]["step1Lbl"]["active"]);
        lattices[rounded] = lattice;
    }
    // The sculpting view's lattice is fitted to the mesh it was handed, so a rounded lump
    // gives another lattice than an untouched one.
    EXPECT_NE(lattices[0], lattices[1]);
}

// ---- the sculpting step through the pointer ----------------------------------------------

// Plays the box step, reads where the points and their targets are from the state dump, then
// plays it again dragging every point onto its target (or `away` to the right of it).
TEST_F(SliceCli, PointsDraggedOntoTheirTargetsSnapAndTheSculptingStepScores) {
    const std::string boxStep =
        std::string(kCloseTaskPanel) + Drag(6.0, 1500, 700) + Click(10.0, "stepDoneButton");
    ASSERT_EQ(Run(boxStep, "--seconds 11"), 0) << output;
    const Json before = State();
    const double w = before["screen"][0].get<double>(), h = before["screen"][1].get<double>();
    struct Case {
        const char* name;
        double away;  // world units right of the target for the first point, the rest on it
        bool firstSnaps;
    } cases[] = {
        {"all on", 0.0, true}, {"first 0.28 off", 0.28, true}, {"first 0.32 off", 0.32, false}};
    for (const Case& c : cases) {
        std::string script = boxStep;
        double t = 11.5;
        size_t active = 0;
        for (const Json& p : before["face"]["views"][1]["deformationPoints"]) {
            if (!p["active"])
                continue;
            const double away = active++ == 0 ? c.away : 0.0;
            const double x0 = p["screen"][0].get<double>(), y0 = p["screen"][1].get<double>();
            const double dx =
                (p["targetPos"][0].get<double>() + away - p["position"][0].get<double>()) * w / 1.5;
            const double dy =
                (p["targetPos"][1].get<double>() - p["position"][1].get<double>()) * h / 1.5;
            script += "{\"t\":" + std::to_string(t) + ",\"drag\":[" + Point(x0, y0) + "," +
                      Point(x0 + dx, y0 + dy) + "],\"duration\":0.3}\n";
            t += 0.8;  // the other points grow back before the next grab
        }
        ASSERT_GT(active, 2u);
        script += Click(t + 1.2, "stepDoneButton");
        ASSERT_EQ(Run(script, "--seconds " + std::to_string(t + 2)), 0) << c.name << "\n" << output;
        const Json s = State();
        size_t placed = 0, k = 0;
        for (const Json& p : s["face"]["views"][1]["deformationPoints"]) {
            if (!p["active"])
                continue;
            const bool expected = k++ > 0 || c.firstSnaps;
            EXPECT_EQ(p["rightPlace"], expected) << c.name << " point " << p["index"];
            placed += p["rightPlace"].get<bool>();
        }
        EXPECT_EQ(Published("SoundEvents.PlaySculptingPointMagnetSound").size(), placed) << c.name;
        // More than half in place: the step counts.
        EXPECT_FLOAT_EQ(s["level"]["steps"][1]["score"].get<float>(), 0.1f) << c.name;
        EXPECT_EQ(s["GameData"]["CurStep"], 2) << c.name;
    }
}

// ---- sound and vibration toggles ---------------------------------------------------------

TEST_F(SliceCli, TheTogglesFlipTheStoredOptionAndTheirCross) {
    struct Case {
        const char* button;
        const char* key;
    };
    for (const Case& c : {Case{"soundsButton", "Sounds"}, Case{"vibrationsButton", "Vibrations"}}) {
        const std::string cross = std::string(c.button) + "Cross";
        const std::string other = c.key == std::string("Sounds") ? "Vibrations" : "Sounds";
        fs::remove_all(data);
        fs::create_directories(data);
        // The main screen is up from 0.3 s until the task panel hides it at 1 s.
        ASSERT_EQ(Run(Click(0.4, c.button), "--seconds 0.8"), 0) << c.key << "\n" << output;
        Json s = State();
        EXPECT_EQ(Store()[c.key], 0) << c.key;
        EXPECT_EQ(Store()[other], 1) << c.key;
        EXPECT_EQ(s["GameData"][c.key], 0) << c.key;
        EXPECT_TRUE(s["ui"][cross]["active"]) << c.key;

        // The next run starts with it off and shows so; a press turns it on again.
        ASSERT_EQ(Run(Click(0.4, c.button), "--seconds 0.8"), 0) << c.key << "\n" << output;
        s = State();
        EXPECT_EQ(Store()[c.key], 1) << c.key;
        EXPECT_EQ(s["GameData"][c.key], 1) << c.key;
        EXPECT_FALSE(s["ui"][cross]["active"]) << c.key;

        // Any value but 1 is off: the cross shows at the start and one press turns it on.
        WriteSettings(std::string("{\"") + c.key + "\": 5}");
        ASSERT_EQ(Run("", "--seconds 0.5"), 0) << c.key << "\n" << output;
        EXPECT_TRUE(State()["ui"][cross]["active"]) << c.key;
        ASSERT_EQ(Run(Click(0.4, c.button), "--seconds 0.8"), 0) << c.key << "\n" << output;
        EXPECT_EQ(Store()[c.key], 1) << c.key;
        EXPECT_FALSE(State()["ui"][cross]["active"]) << c.key;
    }
}

TEST_F(SliceCli, OnlyTurningTheSoundOnAsksForTheLoopingSoundsWithTrue) {
    ASSERT_EQ(Run(Click(0.4, "soundsButton") + Click(0.6, "soundsButton") +
                      Click(0.8, "vibrationsButton"),
                  "--seconds 0.95"),
              0)
        << output;
    const std::vector<Event> checks = Published("SoundEvents.CheckContinousSounds");
    std::vector<Json> args;
    for (const Event& e : checks)
        args.push_back(e.args);
    // Off says false (or nothing), on says true; the vibration toggle says nothing.
    ASSERT_FALSE(args.empty());
    EXPECT_EQ(args.back(), Json::array({true}));
    EXPECT_EQ(checks.back().frame, 37);  // the second press fires on frame 37
    for (size_t i = 0; i + 1 < args.size(); ++i)
        EXPECT_EQ(args[i], Json::array({false}));
    EXPECT_EQ(Store()["Sounds"], 1);
    EXPECT_EQ(Store()["Vibrations"], 0);
}

// ---- designer buttons ----------------------------------------------------------------------

TEST_F(SliceCli, TheDesignersLevelButtonsWrapAroundTheThirtyOneSlots) {
    // Back at slot 0 goes to slot 30.
    WriteSettings("{\"Level\": 0, \"RealLevelIndex\": 4, \"LevelLoop\": 2, \"Coins\": 9}");
    ASSERT_EQ(Run(Click(0.5, "backButton"), "--designer --seconds 1"), 0) << output;
    EXPECT_EQ(Store()["Level"], 30);
    EXPECT_EQ(Store()["RealLevelIndex"], 4);
    EXPECT_EQ(Store()["LevelLoop"], 2);
    EXPECT_EQ(Store()["Coins"], 9);
    EXPECT_EQ(FramesOf("MainEvents.RestartGame"), std::vector<int>{31});
    EXPECT_EQ(State()["GameData"]["LevelIndex"], 30);  // the reloaded scene plays it

    // Next at slot 30 goes to slot 0 and counts a loop; the level number still grows.
    WriteSettings("{\"Level\": 30, \"RealLevelIndex\": 31, \"LevelLoop\": 0, \"Coins\": 9}");
    ASSERT_EQ(Run(Click(0.5, "nextLvlButton"), "--designer --seconds 1"), 0) << output;
    EXPECT_EQ(Store()["Level"], 0);
    EXPECT_EQ(Store()["LevelLoop"], 1);
    EXPECT_EQ(Store()["RealLevelIndex"], 32);
    EXPECT_EQ(Store()["Coins"], 9);
    EXPECT_EQ(State()["GameData"]["LevelIndex"], 0);
    EXPECT_EQ(State()["ui"]["levelLbl"]["text"], "Level 32");

    // Without the designer flag the buttons are not there for a player.
    ASSERT_EQ(Run(Click(0.5, "nextLvlButton"), "--seconds 1"), 2) << output;
    EXPECT_THAT(output, ::testing::HasSubstr("the button \"nextLvlButton\" is hidden"));
}

TEST_F(SliceCli, TheRestartButtonWipesTheStoreAndStartsOverFromTheDefaults) {
    WriteSettings(
        "{\"Level\": 5, \"Coins\": 40, \"Sounds\": 0, \"Tutorial\": 1, \"RealLevelIndex\": 6,"
        " \"LevelCount\": 8, \"LevelLoop\": 1}");
    ASSERT_EQ(Run(Click(0.5, "restartButton"), "--designer --seconds 1"), 0) << output;
    const Json defaults = {{"Level", 0},          {"Coins", 0},      {"Sounds", 1},
                           {"Vibrations", 1},     {"Tutorial", 0},   {"TutorialLevel2", 0},
                           {"RealLevelIndex", 1}, {"LevelCount", 1}, {"LevelLoop", 0}};
    EXPECT_EQ(Store(), defaults);
    EXPECT_EQ(FramesOf("MainEvents.RestartGame"), std::vector<int>{31});
    const Json d = State()["GameData"];
    EXPECT_EQ(d["LevelIndex"], 0);
    EXPECT_EQ(d["Coins"], 0);
    EXPECT_EQ(d["Sounds"], 1);
    EXPECT_EQ(State()["ui"]["soundsButtonCross"]["active"], false);
}

}  // namespace
