/*
 * Checks how raw pointer, key and wheel events become per-frame answers. Each test feeds events,
 * calls Input::BeginFrame to turn them into the state of one frame, and then reads that state;
 * another BeginFrame with nothing fed shows which answers last and which are gone after one frame.
 * The input state is static, so the fixture resets it on both sides of each test.
 */
#include "engine/base/input.h"

#include <gtest/gtest.h>

namespace Kelvara {
namespace {

// The three answers for one frame: down and up are edges that last a single frame, held is the
// state at the frame's end.
struct PointerFrame {
    bool down, held, up;
};

class InputTest : public ::testing::Test {
protected:
    void SetUp() override { Input::Reset(); }
    void TearDown() override { Input::Reset(); }
    // Static and given a label, so a failure names the step of the test and not just this shared
    // helper.
    static void ExpectPointer(PointerFrame f, const char* when) {
        EXPECT_EQ(Input::GetMouseButtonDown(), f.down) << when;
        EXPECT_EQ(Input::GetMouseButton(), f.held) << when;
        EXPECT_EQ(Input::GetMouseButtonUp(), f.up) << when;
    }
};

TEST_F(InputTest, PressHoldRelease) {
    Input::FeedPointerDown({10, 20});
    Input::BeginFrame();
    ExpectPointer({true, true, false}, "frame of the press");
    EXPECT_EQ(Input::GetMousePosition(), Vec2(10, 20));

    Input::FeedPointerMove({30, 40});
    Input::BeginFrame();
    ExpectPointer({false, true, false}, "held");
    EXPECT_EQ(Input::GetMousePosition3(), Vec3(30, 40, 0));

    // The release carries its own position, so the pointer ends at (35, 45) with no move event
    // before it.
    Input::FeedPointerUp({35, 45});
    Input::BeginFrame();
    ExpectPointer({false, false, true}, "frame of the release");
    EXPECT_EQ(Input::GetMousePosition(), Vec2(35, 45));

    Input::BeginFrame();
    ExpectPointer({false, false, false}, "after");
}

// Comparing only the state at the two frame ends would miss this tap, since the button is up at
// both. Down and up are therefore reported together while held stays false.
TEST_F(InputTest, ATapWithinOneFrameIsNotLost) {
    Input::FeedPointerDown({1, 1});
    Input::FeedPointerUp({2, 2});
    Input::BeginFrame();
    ExpectPointer({true, false, true}, "tap frame");
    Input::BeginFrame();
    ExpectPointer({false, false, false}, "next frame");
}

// The mirror case: the button is down at both frame ends, yet both edges must be seen.
TEST_F(InputTest, ReleaseAndPressAgainWithinOneFrameStaysHeld) {
    Input::FeedPointerDown({1, 1});
    Input::BeginFrame();
    Input::FeedPointerUp({1, 1});
    Input::FeedPointerDown({5, 5});
    Input::BeginFrame();
    ExpectPointer({true, true, true}, "up then down");
}

TEST_F(InputTest, DoubledPlatformEventsAreIgnored) {
    Input::FeedPointerUp({1, 1});  // an up that never went down
    Input::BeginFrame();
    ExpectPointer({false, false, false}, "stray up");
    Input::FeedPointerDown({1, 1});
    Input::BeginFrame();
    // No new down edge comes from this, but its position is still taken, as the last check shows.
    Input::FeedPointerDown({2, 2});  // a second down while held
    Input::BeginFrame();
    ExpectPointer({false, true, false}, "second down");
    EXPECT_EQ(Input::GetMousePosition(), Vec2(2, 2));
}

TEST_F(InputTest, KeysAndWheel) {
    EXPECT_EQ(KeyFromName("LeftShift"), int(Key::LeftShift));
    EXPECT_EQ(KeyFromName("Q"), -1);
    Input::FeedKey(Key::A, true);
    Input::FeedKey(Key::A, false);
    Input::FeedKey(Key::LeftShift, true);
    Input::FeedKey(Key::LeftShift, true);  // key repeat
    // Wheel steps within a frame add up, 0.5 + 1.0 = 1.5, and the next frame starts again from
    // zero.
    Input::FeedWheel(0.5f);
    Input::FeedWheel(1.0f);
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetKeyDown(Key::A));
    EXPECT_TRUE(Input::GetKeyUp(Key::A));
    EXPECT_FALSE(Input::GetKey(Key::A));
    EXPECT_TRUE(Input::GetKeyDown(Key::LeftShift));
    EXPECT_FLOAT_EQ(Input::GetScrollWheel(), 1.5f);

    Input::BeginFrame();
    EXPECT_FALSE(Input::GetKeyDown(Key::LeftShift));
    EXPECT_TRUE(Input::GetKey(Key::LeftShift));
    EXPECT_FALSE(Input::GetKeyUp(Key::A));
    EXPECT_EQ(Input::GetScrollWheel(), 0.0f);
}

}  // namespace
}  // namespace Kelvara
