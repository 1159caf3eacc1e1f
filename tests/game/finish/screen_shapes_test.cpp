// Every common phone shape, from the state dump as a script reads it: the row of choices, the
// hint, the head and the task button at the first place-items step, and the character with the
// banner and the coin counter at the level-complete screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/base/screen.h"
#include "finish_driver.h"
#include "game/debug/state_dump.h"
#include "game/steps/step_controller.h"
#include "simulated_backend.h"

namespace Kelvara {
namespace {

using Json = nlohmann::ordered_json;
using Testing::FinishDriver;
using Testing::Play;

struct Shape {
    int w, h;
};

// 9:16, 19.5:9, 20:9 and taller phones, a 3:4 tablet, a small phone and a squarer one.
const Shape kShapes[] = {{1080, 1920}, {1080, 2340}, {1170, 2532}, {1080, 2400},
                         {1080, 2520}, {1536, 2048}, {720, 1280},  {1200, 1600}};

struct Rect {
    float x0, y0, x1, y1;
};

Rect RectOf(const Json& r) {
    EXPECT_TRUE(r.is_array() && r.size() == 4) << r.dump();
    if (!r.is_array() || r.size() != 4)
        return {0, 0, 0, 0};
    const float x = r[0].get<float>(), y = r[1].get<float>();
    return {x, y, x + r[2].get<float>(), y + r[3].get<float>()};
}

bool Inside(const Rect& r, const Shape& s) {
    return r.x0 >= 0 && r.y0 >= 0 && r.x1 <= float(s.w) && r.y1 <= float(s.h);
}

// How far two rectangles overlap in height (0 when they do not meet at all).
float OverlapHeight(const Rect& a, const Rect& b) {
    if (a.x1 <= b.x0 || b.x1 <= a.x0)
        return 0;
    return std::max(0.0f, std::min(a.y1, b.y1) - std::max(a.y0, b.y0));
}

std::string Name(const Shape& s) {
    return std::to_string(s.w) + "x" + std::to_string(s.h);
}

class ScreenShapesTest : public ::testing::TestWithParam<Shape> {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        backend.width = GetParam().w;
        backend.height = GetParam().h;
    }
    void TearDown() override { driver.Stop(); }

    SimulatedBackend backend;
    FinishDriver driver{backend};
};

TEST_P(ScreenShapesTest, TheFirstPlaceItemsStepIsWholeAndUncovered) {
    const Shape s = GetParam();
    ASSERT_TRUE(driver.Start(0)) << driver.error_;
    // Step done until the row of the first place-items step is up.
    auto& bus = EventSystem::Instance().GameStepsEvents;
    for (int guard = 0; guard < 8; ++guard) {
        const Step* step = GameData::Instance().CurStep;
        if (step != nullptr && step->type == StepType::placeItems)
            break;
        bus.ChangeGameStep.Publish();
        driver.RunSeconds(0.2f);
    }
    ASSERT_EQ(GameData::Instance().CurStep->type, StepType::placeItems);
    driver.RunSeconds(1.0f);
    const Json state = DumpGameState();

    const Json& items = state["GameData"]["AllPlaceAbles"];
    ASSERT_EQ(items.size(), 3u);
    std::vector<Rect> row;
    for (const Json& item : items) {
        row.push_back(RectOf(item["screenRect"]));
        EXPECT_TRUE(Inside(row.back(), s)) << Name(s) << " " << item["name"];
    }
    for (size_t i = 0; i < row.size(); ++i)
        for (size_t j = i + 1; j < row.size(); ++j)
            EXPECT_EQ(OverlapHeight(row[i], row[j]), 0) << Name(s) << " items " << i << ", " << j;

    const Json& views = state["face"]["views"];
    const Rect head = RectOf(views[state["face"]["CurView"].get<int>()]["screenRect"]);
    const Rect hint = RectOf(state["ui"]["step1Lbl"]["rect"]);
    const Rect task = RectOf(state["ui"]["TaskButtonHolder"]["rect"]);
    EXPECT_TRUE(Inside(hint, s)) << Name(s);
    EXPECT_TRUE(Inside(task, s)) << Name(s);
    EXPECT_EQ(OverlapHeight(hint, task), 0) << Name(s);
    // At most a sliver of the head's box: its round top leaves the box's corners empty.
    EXPECT_LE(OverlapHeight(hint, head), 0.08f * (head.y1 - head.y0)) << Name(s);
}

// Inside the part of the screen the notch, the home bar and the corners leave.
bool InsideSafe(const Rect& r, const Shape& s, const Screen::SafeInsets& in) {
    return r.x0 >= in.left && r.y0 >= in.bottom && r.x1 <= float(s.w) - in.right &&
           r.y1 <= float(s.h) - in.top;
}

// The level-complete screen of level `slot` (a regular level turns the camera first).
void ExpectLevelCompleteUncovered(FinishDriver& driver, int slot, const Shape& s,
                                  const Screen::SafeInsets& insets = {}) {
    Screen::SetSafeInsets(insets);
    ASSERT_TRUE(driver.Start(slot)) << driver.error_;
    driver.PrepareHead(Play::good);
    driver.Begin();
    const Level& level = *GameData::Instance().CurrentLevel;
    const float turn = level.isCelebrity ? 0.0f : 3.0f;
    // Through the camera's turn the character stays on screen.
    for (float t = 1.6f; t < 1.5f + turn; t += 0.35f) {
        driver.RunUntil(t);
        EXPECT_TRUE(InsideSafe(RectOf(DumpGameState()["finish"]["screenRect"]), s, insets))
            << Name(s) << " at " << t << " s";
    }
    driver.RunUntil(4.9f + turn + 0.3f * float(level.steps.size()) + 0.5f);
    const Json state = DumpGameState();
    ASSERT_TRUE(state["ui"]["levelCompleteScreen"]["active"].get<bool>());
    const Rect body = RectOf(state["finish"]["screenRect"]);
    EXPECT_TRUE(InsideSafe(body, s, insets)) << Name(s) << " level slot " << slot;
    for (const char* panel :
         {"LevelCompleteBanner", "coinsPanel", "levelTasksResultsPanel", "continueButton"}) {
        const Rect r = RectOf(state["ui"][panel]["rect"]);
        EXPECT_TRUE(InsideSafe(r, s, insets)) << Name(s) << " " << panel;
        EXPECT_EQ(OverlapHeight(body, r), 0) << Name(s) << " level slot " << slot << " " << panel;
    }
}

TEST_P(ScreenShapesTest, TheLevelCompleteScreenShowsTheWholeCharacterUncovered) {
    ExpectLevelCompleteUncovered(driver, 0, GetParam());
}

// The tallest celebrity: its close-up backs off where the body would run under the panels.
TEST_P(ScreenShapesTest, TheLevelCompleteScreenShowsTheWholeCelebrityUncovered) {
    ExpectLevelCompleteUncovered(driver, 23, GetParam());
}

// A 19.5:9 phone with a notch and a home bar, and a 9:16 one with the same, where the band left
// to the character is the tightest: the panels stand in from them, and the character still fits
// between.
class SafeInsetsShapesTest : public ScreenShapesTest {
protected:
    void TearDown() override {
        ScreenShapesTest::TearDown();
        Screen::SetSafeInsets({});
    }
};

TEST_P(SafeInsetsShapesTest, TheLevelCompleteScreenKeepsClearOfTheNotchAndTheHomeBar) {
    ExpectLevelCompleteUncovered(driver, 0, GetParam(), {0, 132, 0, 102});
}

TEST_P(SafeInsetsShapesTest, TheCelebrityIsFramedClearOfTheNotchAndTheHomeBar) {
    ExpectLevelCompleteUncovered(driver, 23, GetParam(), {0, 132, 0, 102});
}

INSTANTIATE_TEST_SUITE_P(NotchedPhones, SafeInsetsShapesTest,
                         ::testing::Values(Shape{1080, 2340}, Shape{1080, 1920}),
                         [](const auto& info) { return Name(info.param); });

INSTANTIATE_TEST_SUITE_P(Phones, ScreenShapesTest, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return Name(info.param); });

}  // namespace
}  // namespace Kelvara
