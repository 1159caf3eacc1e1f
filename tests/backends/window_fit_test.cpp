// The window the game picks on a desktop, and window points back to game pixels.

#include <gtest/gtest.h>

#include "backends/sdl/window_fit.h"

namespace Kelvara {
namespace {

TEST(WindowFit, PortraitGameFitsTheDesktopAtItsAspect) {
    struct Case {
        int gameW, gameH, usableW, usableH, wantW, wantH;
    } cases[] = {
        {1080, 1920, 1280, 1024, 529, 942},    // the usual virtual screen: height decides
        {1080, 1920, 3840, 2160, 1080, 1920},  // a 4K desktop shows the game pixel for pixel
        {1080, 1920, 600, 2000, 570, 1013},    // a narrow one: width decides
        {360, 640, 1920, 1080, 360, 640},      // never scaled above the game's own size
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        WindowFit::FitToDesktop(c.gameW, c.gameH, c.usableW, c.usableH, w, h);
        EXPECT_EQ(w, c.wantW) << c.usableW << "x" << c.usableH;
        EXPECT_EQ(h, c.wantH) << c.usableW << "x" << c.usableH;
        EXPECT_NEAR(float(w) / float(h), float(c.gameW) / float(c.gameH), 0.003f);
    }
}

TEST(WindowFit, WindowPointsMapToGamePixelsFromTheBottomLeft) {
    struct Case {
        int winW, winH;
        float x, y;  // window point, origin top left
        float gx, gy;
    } cases[] = {
        {540, 960, 0, 0, 0, 1920},         // top-left corner of an exact half-size window
        {540, 960, 540, 960, 1080, 0},     // bottom-right
        {540, 960, 270, 480, 540, 960},    // centre
        {540, 960, 135, 720, 270, 480},    // a quarter in, a quarter up
        {1080, 960, 270, 480, 0, 960},     // wide window: bars left and right, frame starts at 270
        {1080, 960, 200, 480, -140, 960},  // on the left bar: off the game's picture
        {540, 1200, 270, 120, 540, 1920},  // tall window: bar of 120 on top
    };
    for (const Case& c : cases) {
        Vec2 p = WindowFit::WindowToGame(c.x, c.y, c.winW, c.winH, 1080, 1920);
        EXPECT_NEAR(p.x, c.gx, 0.01f) << c.winW << "x" << c.winH << " at " << c.x << "," << c.y;
        EXPECT_NEAR(p.y, c.gy, 0.01f) << c.winW << "x" << c.winH << " at " << c.x << "," << c.y;
    }
}

TEST(WindowFit, ZeroSizedWindowGivesTheOriginNotNaN) {
    Vec2 p = WindowFit::WindowToGame(10, 10, 0, 0, 1080, 1920);
    EXPECT_EQ(p, Vec2(0, 0));
}

}  // namespace
}  // namespace Kelvara
