// The panels and buttons on the screen's edges follow the safe insets while the game runs: a
// phone turned or a page resized hands the game new insets (and maybe a new size), and the next
// frame has the UI where it belongs for them.

#include <gtest/gtest.h>

#include <string>

#include "engine/base/screen.h"
#include "finish_driver.h"
#include "game/debug/state_dump.h"
#include "simulated_backend.h"

namespace Kelvara {
namespace {

using Json = nlohmann::ordered_json;
using Testing::FinishDriver;

const char* const kTopRow[] = {"soundsButton", "vibrationsButton", "LevelPill"};
const char* const kBottom[] = {"stepDoneButton", "stepResetButton", "ProgressBarPanel"};

class SafeAreaTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        backend.width = 1080;
        backend.height = 2340;
    }
    void TearDown() override {
        driver.Stop();
        Screen::SetSafeInsets({});
    }
    // The UI objects a frame after whatever changed.
    Json UiNow() {
        driver.RunSeconds(1.0f / 60);
        return DumpGameState()["ui"];
    }
    // The y of the named rect's bottom edge.
    static float Y(const Json& ui, const char* name) { return ui[name]["rect"][1].get<float>(); }

    SimulatedBackend backend;
    FinishDriver driver{backend};
};

TEST_F(SafeAreaTest, NewInsetsMoveTheEdgesOnTheNextFrameAndZeroPutsThemBack) {
    ASSERT_TRUE(driver.Start(0)) << driver.error_;
    const Json plain = UiNow();

    Screen::SetSafeInsets({0, 132, 0, 102});
    const Json inset = UiNow();
    for (const char* name : kTopRow)
        EXPECT_FLOAT_EQ(Y(inset, name), Y(plain, name) - 132) << name;
    for (const char* name : kBottom)
        EXPECT_FLOAT_EQ(Y(inset, name), Y(plain, name) + 102) << name;

    // Smaller insets move them back by the difference only.
    Screen::SetSafeInsets({0, 40, 0, 30});
    const Json smaller = UiNow();
    for (const char* name : kTopRow)
        EXPECT_FLOAT_EQ(Y(smaller, name), Y(plain, name) - 40) << name;
    for (const char* name : kBottom)
        EXPECT_FLOAT_EQ(Y(smaller, name), Y(plain, name) + 30) << name;

    // Back to none: not a pixel off where they started.
    Screen::SetSafeInsets({});
    const Json back = UiNow();
    for (const char* name :
         {"soundsButton", "vibrationsButton", "LevelPill", "stepDoneButton", "stepResetButton",
          "ProgressBarPanel", "ColorPickPanel", "coinsPanel", "levelTasksResultsPanel",
          "LevelCompleteBanner", "continueButton", "DeveloperButtons", "savePointButton"})
        EXPECT_EQ(back[name]["rect"], plain[name]["rect"]) << name;
}

// The insets come in screen pixels; on a smaller screen the canvas is scaled down, and a
// change of size and insets together still puts the edges right at the inset.
TEST_F(SafeAreaTest, AResizeWithNewInsetsKeepsTheEdgesAtTheInsetsInScreenPixels) {
    ASSERT_TRUE(driver.Start(0)) << driver.error_;
    Screen::SetSafeInsets({0, 132, 0, 102});
    UiNow();

    backend.width = 540;
    backend.height = 1170;
    Screen::SetSafeInsets({});
    const Json plain = UiNow();
    Screen::SetSafeInsets({0, 66, 0, 51});
    const Json inset = UiNow();
    for (const char* name : kTopRow)
        EXPECT_FLOAT_EQ(Y(inset, name), Y(plain, name) - 66) << name;
    for (const char* name : kBottom)
        EXPECT_FLOAT_EQ(Y(inset, name), Y(plain, name) + 51) << name;
}

// A tablet's status bar brings the top row down onto the hint, which sits just under it on a
// 3:4 screen: the hint steps down with the row, and the task button under it. On a taller phone
// there is room and they stay.
TEST_F(SafeAreaTest, TheHintStaysUnderTheTopRowWhereTheInsetBringsTheRowOntoIt) {
    backend.width = 1536;
    backend.height = 2048;
    ASSERT_TRUE(driver.Start(0)) << driver.error_;
    const Json plain = UiNow();
    Screen::SetSafeInsets({0, 48, 0, 40});
    const Json inset = UiNow();
    const Json& hint = inset["step1Lbl"]["rect"];
    const float hintTop = hint[1].get<float>() + hint[3].get<float>();
    EXPECT_GE(Y(inset, "soundsButton") - hintTop, 10.0f) << hint.dump();
    EXPECT_FLOAT_EQ(Y(inset, "step1Lbl"), Y(plain, "step1Lbl") - 48);
    EXPECT_EQ(inset["step1Lbl"]["rect"][0], plain["step1Lbl"]["rect"][0]);
    // The task button steps down with it and stays clear of it.
    EXPECT_FLOAT_EQ(Y(inset, "TaskButtonHolder"), Y(plain, "TaskButtonHolder") - 48);
    const Json& task = inset["TaskButtonHolder"]["rect"];
    EXPECT_GT(hint[1].get<float>(), task[1].get<float>() + task[3].get<float>()) << task.dump();

    Screen::SetSafeInsets({});
    EXPECT_EQ(UiNow()["step1Lbl"]["rect"], plain["step1Lbl"]["rect"]);
}

}  // namespace
}  // namespace Kelvara
