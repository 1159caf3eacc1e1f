#pragma once
// The maths between the game's fixed pixel size and a window of any size: the window chosen
// for a desktop, the letterbox the frame is scaled into, and window points back to game pixels
// (origin bottom left). Pure functions, so they are tested without a display.

#include <algorithm>

#include "engine/base/math.h"

namespace Kelvara::WindowFit {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;  // origin top left, as windows count
};

// The largest window of the game's aspect that fits the usable desktop area (a margin left for
// the title bar and panels), never larger than the game itself.
inline void FitToDesktop(int gameW, int gameH, int usableW, int usableH, int& w, int& h) {
    const float maxW = float(usableW) * 0.95f, maxH = float(usableH) * 0.92f;
    const float s = std::min({1.0f, maxW / float(gameW), maxH / float(gameH)});
    w = std::max(1, int(float(gameW) * s));
    h = std::max(1, int(float(gameH) * s));
}

// Where the frame goes in a window of w x h: as large as fits, centred, bars on the other axis.
inline Rect Letterbox(int w, int h, int gameW, int gameH) {
    const float s = std::min(float(w) / float(gameW), float(h) / float(gameH));
    const int rw = int(float(gameW) * s), rh = int(float(gameH) * s);
    return Rect{(w - rw) / 2, (h - rh) / 2, rw, rh};
}

// A window point (origin top left, window units) to game pixels (origin bottom left). Points
// on the bars map outside 0..gameW / 0..gameH, as a finger off the picture should.
inline Vec2 WindowToGame(float x, float y, int windowW, int windowH, int gameW, int gameH) {
    const Rect r = Letterbox(windowW, windowH, gameW, gameH);
    if (r.w <= 0 || r.h <= 0)
        return Vec2(0, 0);
    const float gx = (x - float(r.x)) * float(gameW) / float(r.w);
    const float gy = (y - float(r.y)) * float(gameH) / float(r.h);
    return Vec2(gx, float(gameH) - gy);
}

}  // namespace Kelvara::WindowFit
