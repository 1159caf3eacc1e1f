#pragma once
// The headless back end: no window and no GPU. Every frame lasts exactly 1/60 s of simulated
// time, input comes only from the script driver, and a screen capture is logged, not drawn.

#include "engine/runtime/app.h"

namespace Kelvara {

class HeadlessBackend final : public PlatformBackend {
public:
    HeadlessBackend(int width, int height) : width_(width), height_(height) {}

    bool PollEvents() override { return true; }
    double FrameSeconds() override;
    int ScreenWidth() const override { return width_; }
    int ScreenHeight() const override { return height_; }
    void Render(Scene&) override {}
    bool CaptureScreen(const std::filesystem::path& file) override;

private:
    int width_, height_;
};

}  // namespace Kelvara
