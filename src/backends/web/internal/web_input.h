#pragma once
// The page's touch, mouse, key and wheel events, fed into Input as they arrive (between
// frames; Input folds them into the next frame). The first touch is the pointer while it is
// down; the left mouse button is the pointer when no finger is.

#include <functional>
#include <string>

#include "engine/base/math.h"

namespace Kelvara {

class WebInput {
public:
    struct Box {
        double left = 0, top = 0, width = 0, height = 0;  // CSS pixels, viewport coordinates
    };
    // A page point (clientX, clientY) to game pixels.
    using ToGame = std::function<Vec2(double clientX, double clientY)>;

    explicit WebInput(std::string canvas) : canvas_(std::move(canvas)) {}
    WebInput(const WebInput&) = delete;
    WebInput& operator=(const WebInput&) = delete;

    void Install(ToGame toGame);
    void Uninstall();

    // Where the canvas is on the page: read once a frame, used by every event until the next.
    void UpdateCanvasBox();
    const Box& CanvasBox() const { return box_; }

    // The event callbacks' own work (public for the C callbacks in web_input.cpp).
    void TouchStart(int id, double x, double y);
    void TouchMove(int id, double x, double y);
    void TouchEnd(int id, double x, double y);
    void MouseDown(double x, double y);
    void MouseMove(double x, double y);
    void MouseUp(double x, double y);

private:
    std::string canvas_;
    ToGame toGame_;
    Box box_;
    bool installed_ = false;
    bool touching_ = false;  // a finger owns the pointer
    int finger_ = 0;
    bool mouseHeld_ = false;
};

}  // namespace Kelvara
