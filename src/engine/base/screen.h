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
}  // namespace Screen

}  // namespace Kelvara
