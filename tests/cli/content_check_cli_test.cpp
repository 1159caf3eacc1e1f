// Levels a designer can trust: content the step flow could never finish stops the start with
// one line naming the file and the level, and --check-content plays every level to find what
// the load cannot see.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli_support.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace {

using CliSupport::Quote;
using CliSupport::ReadText;
using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

class ContentCheckCli : public ::testing::Test {
public:  // the cases below edit the copy through a reference to the fixture
    void SetUp() override {
        dir = CliSupport::MakeTestFolder("kelvara-content");
        assets = dir / "assets";
        fs::copy(fs::path(KELVARA_SOURCE_DIR) / "assets", assets, fs::copy_options::recursive);
        // Where the player's own data would go: the check must leave it alone.
        home = dir / "home";
        fs::create_directories(home);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    std::string Env() const {
        return "KELVARA_ASSETS=" + Quote(assets.string()) + " HOME=" + Quote(home.string()) +
               " XDG_DATA_HOME=" + Quote((home / "xdg").string()) + " ";
    }
    int Run(const std::string& args) {
        return CliSupport::RunKelvara(args, dir / "output.txt", output, Env());
    }
    int Play(const std::string& extra = "") {
        const fs::path data = dir / "data";
        fs::create_directories(data);
        return Run("--headless --seconds 1 --data-dir " + Quote(data.string()) + " " + extra);
    }
    void Targets(int id, const std::string& text) const {
        std::ofstream(assets / "resources" / ("FacePointsData" + std::to_string(id) + ".json"))
            << text;
    }
    void EditLevels(const std::function<void(Json&)>& edit) const {
        Json levels = Json::parse(ReadText(assets / "levels.json"));
        edit(levels);
        std::ofstream(assets / "levels.json") << levels.dump(1);
    }

    fs::path dir, assets, home;
    std::string output;
};

// Each of these once started a level whose sculpting step never offered its step-done button,
// with exit 0 and no word of why; the level was stored, so every later start was stuck too.
TEST_F(ContentCheckCli, ASculptingStepWithNothingToDragStopsTheStartNamingFileAndLevel) {
    struct Case {
        const char* what;
        std::function<void(ContentCheckCli&)> edit;
        const char* says;
    } cases[] = {
        {"missing", [](auto& t) { fs::remove(t.assets / "resources" / "FacePointsData1.json"); },
         "assets/resources/FacePointsData1.json: is missing"},
        {"empty list", [](auto& t) { t.Targets(1, "[]"); },
         "FacePointsData1.json: has a target for none of the points"},
        {"an object", [](auto& t) { t.Targets(1, "{}"); },
         "FacePointsData1.json: not a list of points"},
        {"NaN", [](auto& t) { t.Targets(1, R"([{"index":1,"pos":{"x":NaN,"y":0,"z":0}}])"); },
         "FacePointsData1.json: line 1"},
        {"index out of range",
         [](auto& t) { t.Targets(1, R"([{"index":99,"pos":{"x":0,"y":0,"z":0}}])"); },
         "\"index\" 99 is not a lattice point 0..26"},
        {"an id with no file",
         [](auto& t) { t.EditLevels([](Json& j) { j["levels"][0]["id"] = 77; }); },
         "FacePointsData77.json: is missing; level 0 (id 77)"},
        {"no resources folder", [](auto& t) { fs::remove_all(t.assets / "resources"); },
         "assets/resources: the folder of sculpting targets is missing"},
    };
    for (const Case& c : cases) {
        TearDown();  // a fresh copy of the assets for each case
        SetUp();
        c.edit(*this);
        EXPECT_EQ(Play(), 1) << c.what << "\n" << output;
        EXPECT_THAT(output, HasSubstr("content: ")) << c.what;
        EXPECT_THAT(output, HasSubstr(c.says)) << c.what << "\n" << output;
        EXPECT_THAT(output, HasSubstr("step 1 (sculpting) would have no point to drag")) << c.what;
        // One line, not a line and then a stuck game.
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << c.what << "\n" << output;
    }
}

// The designer plays without targets, every point shown: a missing file must not block that.
TEST_F(ContentCheckCli, TheDesignerPlaysASculptingStepWithoutTargets) {
    fs::remove(assets / "resources" / "FacePointsData1.json");
    EXPECT_EQ(Play("--designer"), 0) << output;
    // Points are what the designer poses: a view without them is refused there too.
    Json cat = Json::parse(ReadText(assets / "catalogue.json"));
    for (Json& t : cat["templates"])
        if (t["name"] == "FaceSculpt")
            t.erase("deformationPoints");
    std::ofstream(assets / "catalogue.json") << cat.dump(1);
    EXPECT_EQ(Play("--designer"), 1) << output;
    EXPECT_THAT(output, HasSubstr("catalogue.json: \"FaceSculpt\" has no \"deformationPoints\"; "
                                  "level 0 (id 1): step 1 (sculpting)"));
}

TEST_F(ContentCheckCli, StepOrdersTheFlowCannotPlayAndRepeatedIdsAreRefused) {
    EditLevels([](Json& j) {
        Json& steps = j["levels"][3]["steps"];
        steps.insert(steps.begin() + 2, steps[1]);
        for (size_t i = 0; i < steps.size(); ++i)
            steps[i]["index"] = int(i);
    });
    EXPECT_EQ(Play(), 1);
    EXPECT_THAT(output, HasSubstr("assets/levels.json: level 3: step 2: \"type\": a sculpting "
                                  "step cannot follow a sculpting step"));
    TearDown();
    SetUp();
    EditLevels([](Json& j) { j["levels"][1]["id"] = 1; });
    EXPECT_EQ(Play(), 1);
    EXPECT_THAT(output, HasSubstr("level 1: \"id\": 1 is also the id of level 0"));
}

// A hint with bytes that are not UTF-8, or with a terminal escape, reaches stderr escaped.
TEST_F(ContentCheckCli, LevelTextThatIsNotUtf8IsEscapedOnStderr) {
    std::string levels = ReadText(assets / "levels.json");
    const std::string hint = "Swipe down to squeeze the lump into a ball";
    ASSERT_NE(levels.find(hint), std::string::npos);
    levels.replace(levels.find(hint), hint.size(), "Swipe \xFF\xFE up");
    std::ofstream(assets / "levels.json", std::ios::binary) << levels;
    EXPECT_EQ(Play(), 1);
    EXPECT_THAT(output, HasSubstr("ill-formed UTF-8"));
    EXPECT_THAT(output, HasSubstr("\\xFF"));
    EXPECT_EQ(output.find('\xFF'), std::string::npos) << output;

    // Valid JSON, but a terminal command once decoded: an unknown step type quoted back.
    TearDown();
    SetUp();
    EditLevels([](Json& j) { j["levels"][2]["steps"][1]["type"] = "\x1b[2Jsculpt"; });
    EXPECT_EQ(Play(), 1);
    EXPECT_THAT(output, HasSubstr("unknown step type \"\\x1B[2Jsculpt\""));
    EXPECT_EQ(output.find('\x1b'), std::string::npos) << output;
}

TEST_F(ContentCheckCli, TheCheckRunsAlone) {
    EXPECT_EQ(Run("--check-content --seed 2"), 2);
    EXPECT_THAT(output, HasSubstr("--check-content: runs alone"));
    EXPECT_EQ(Run("--check-content=yes"), 2);
    EXPECT_EQ(Run("--help"), 0);
    EXPECT_THAT(output, HasSubstr("--check-content"));
}

TEST_F(ContentCheckCli, BadContentFailsTheCheckBeforeAnyPlay) {
    Targets(3, "[]");
    EXPECT_EQ(Run("--check-content"), 1);
    EXPECT_THAT(output, HasSubstr("content: assets/resources/FacePointsData3.json"));
    EXPECT_THAT(output, Not(HasSubstr("check-content: level")));
}

#ifndef KELVARA_SANITIZED
// Every shipped level, played: all pass; and the player's data folder is never made.
TEST_F(ContentCheckCli, TheShippedLevelsAllFinishWithEveryTaskDone) {
    EXPECT_EQ(Run("--check-content"), 0) << output;
    EXPECT_THAT(output, HasSubstr("check-content: all 31 levels finished with every task done"));
    EXPECT_TRUE(fs::is_empty(home)) << "the check wrote into the player's home";
}

// Values the load takes, but no player can finish: targets far off the screen.
TEST_F(ContentCheckCli, ALevelThatCannotBeFinishedIsNamedWithItsStep) {
    Json targets = Json::parse(ReadText(assets / "resources" / "FacePointsData5.json"));
    for (Json& t : targets)
        t["pos"] = {{"x", 500}, {"y", 500}, {"z", 500}};
    Targets(5, targets.dump());
    EXPECT_EQ(Run("--check-content"), 1) << output;
    EXPECT_THAT(output, HasSubstr("check-content: level 4 (id 5): "));
    EXPECT_THAT(output, HasSubstr("step 1 (sculpting)"));
    EXPECT_THAT(output, HasSubstr("check-content: 1 of 31 levels cannot be finished"));
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 2) << output;
    EXPECT_TRUE(fs::is_empty(home));
}
#endif

}  // namespace
