// A phone's notch and home bar set off the phone with KELVARA_SAFE_INSETS: the state dump shows
// the top row below the notch and the bottom buttons above the home bar, moved by exactly the
// insets, and a malformed value stops the start naming the variable.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli_support.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace {

using ::testing::HasSubstr;
using Json = nlohmann::json;
namespace fs = std::filesystem;

// Starts the program once per inset value and compares the "ui" rects of the state dumps it leaves
// behind. Run writes a dump under a given name and Ui reads it back, so a test checks Run's exit
// code before it calls Ui. Screen size, seed and length are the same in both runs of a comparison,
// which leaves the insets as the difference; the expected positions are shifts from the plain run,
// not fixed layout numbers.
class SafeInsetsCli : public ::testing::Test {
protected:
    void SetUp() override { dir = CliSupport::MakeTestFolder("kelvara-insets"); }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the teardown.
        fs::remove_all(dir, ec);
    }

    // A short headless run at 1080x2340 with the variable set to `insets` (unset when empty).
    int Run(const std::string& insets, const std::string& stateName, std::string& output) {
        // Named after the dump, so the plain and the inset run of one test share no saved data.
        const fs::path data = dir / (stateName + "-data");
        fs::create_directories(data);
        const std::string env =
            insets.empty() ? "" : "KELVARA_SAFE_INSETS=" + CliSupport::Quote(insets) + " ";
        return CliSupport::RunKelvara(
            "--headless --size 1080x2340 --seed 1 --seconds 1 --data-dir " +
                CliSupport::Quote(data.string()) + " --state " +
                CliSupport::Quote((dir / stateName).string()),
            dir / (stateName + ".out"), output, env);
    }
    // The parse throws on text that is not JSON, so the run must have written its dump first.
    Json Ui(const std::string& stateName) {
        return Json::parse(CliSupport::ReadText(dir / stateName))["ui"];
    }

    fs::path dir;
};

TEST_F(SafeInsetsCli, TheTopRowSitsBelowTheNotchAndTheBottomButtonsAboveTheHomeBar) {
    std::string output;
    ASSERT_EQ(Run("", "plain.json", output), 0) << output;
    // The order is top, right, bottom, left: 132 at the notch, 102 at the home bar.
    ASSERT_EQ(Run("132,0,102,0", "inset.json", output), 0) << output;
    const Json plain = Ui("plain.json");
    const Json inset = Ui("inset.json");
    const float height = 2340;

    for (const char* name :
         {"soundsButton", "vibrationsButton", "LevelPill", "coinsPanel", "LevelCompleteBanner"}) {
        SCOPED_TRACE(name);
        const Json& r = inset[name]["rect"];
        ASSERT_TRUE(r.is_array()) << inset[name].dump();
        // y grows upwards, so r[1] + r[3] is the top edge; it may reach 2340 - 132 = 2208 at most.
        EXPECT_LE(r[1].get<float>() + r[3].get<float>(), height - 132);
        EXPECT_FLOAT_EQ(r[1].get<float>(), plain[name]["rect"][1].get<float>() - 132);
        EXPECT_FLOAT_EQ(r[0].get<float>(), plain[name]["rect"][0].get<float>());
    }
    for (const char* name : {"stepDoneButton", "stepResetButton", "ProgressBarPanel",
                             "ColorPickPanel", "levelTasksResultsPanel", "continueButton"}) {
        SCOPED_TRACE(name);
        const Json& r = inset[name]["rect"];
        ASSERT_TRUE(r.is_array()) << inset[name].dump();
        EXPECT_GE(r[1].get<float>(), 102);
        // The bottom inset pushes up, hence plus here and minus for the top row; x stays because
        // both side insets are 0.
        EXPECT_FLOAT_EQ(r[1].get<float>(), plain[name]["rect"][1].get<float>() + 102);
        EXPECT_FLOAT_EQ(r[0].get<float>(), plain[name]["rect"][0].get<float>());
    }
    // Placed against the head from the centre: it stays with the head.
    for (const char* name : {"step1Lbl", "TaskButtonHolder"})
        EXPECT_EQ(inset[name]["rect"], plain[name]["rect"]) << name;
}

TEST_F(SafeInsetsCli, SideInsetsKeepTheEdgeButtonsIn) {
    std::string output;
    ASSERT_EQ(Run("", "plain.json", output), 0) << output;
    // Right 60 and left 44 differ, so swapped sides would fail.
    ASSERT_EQ(Run("0,60,0,44", "inset.json", output), 0) << output;
    const Json plain = Ui("plain.json");
    const Json inset = Ui("inset.json");
    auto x = [](const Json& ui, const char* name) { return ui[name]["rect"][0].get<float>(); };
    EXPECT_FLOAT_EQ(x(inset, "soundsButton"), x(plain, "soundsButton") + 44);
    EXPECT_FLOAT_EQ(x(inset, "stepResetButton"), x(plain, "stepResetButton") + 44);
    EXPECT_FLOAT_EQ(x(inset, "DeveloperButtons"), x(plain, "DeveloperButtons") + 44);
    EXPECT_FLOAT_EQ(x(inset, "stepDoneButton"), x(plain, "stepDoneButton") - 60);
    EXPECT_FLOAT_EQ(x(inset, "coinsPanel"), x(plain, "coinsPanel") - 60);
    EXPECT_FLOAT_EQ(x(inset, "savePointButton"), x(plain, "savePointButton") - 60);
    // Centring in the remaining width would move it by (44 - 60) / 2 = -8; it must not move at
    // all.
    EXPECT_FLOAT_EQ(x(inset, "LevelPill"), x(plain, "LevelPill"));
}

TEST_F(SafeInsetsCli, AMalformedValueStopsTheStartNamingTheVariable) {
    // Too few and too many fields, a non-number, a negative, a huge value, nan and an empty field.
    for (const char* bad : {"132,0,102", "132,0,102,0,5", "a,0,0,0", "-4,0,0,0", "1e9,0,0,0",
                            "nan,0,0,0", "132,,102,0"}) {
        SCOPED_TRACE(bad);
        std::string output;
        EXPECT_NE(Run(bad, "bad.json", output), 0) << output;
        EXPECT_THAT(output, HasSubstr("KELVARA_SAFE_INSETS"));
        // The name is shared by all cases, so a dump left by one would fail the later ones too.
        EXPECT_FALSE(fs::exists(dir / "bad.json"));
    }
}

}  // namespace
