#pragma once
// The screen's size in pixels, for code below the frame loop (cameras, UI layout). The runtime
// points it at its back end; without one the screen is the 1080x1920 reference.

namespace Kelvara {

// Whatever knows the screen size: the platform back end of the run.
class ScreenSource {
public:
    virtual ~ScreenSource() = default;
    virtual int ScreenWidth() const = 0;
    virtual int ScreenHeight() const = 0;
};

namespace Screen {
int Width();
int Height();
// Not owned; nullptr goes back to the reference size.
void SetSource(const ScreenSource* source);

// The edges of the screen the UI keeps clear of: a phone's notch or camera cut-out at the top,
// its home bar at the bottom, rounded corners at the sides. In screen pixels; all zero where
// the platform says nothing (the desktop, headless runs).
struct SafeInsets {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const SafeInsets&) const = default;
};
SafeInsets GetSafeInsets();
// Set by the platform back end whenever the screen's shape changes; negative values count as 0.
void SetSafeInsets(SafeInsets insets);
}  // namespace Screen

}  // namespace Kelvara
