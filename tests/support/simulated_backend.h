#pragma once
// A back end for running the real game scene in tests: 1080x1920 unless told otherwise, exact
// 1/60 s frames, no picture. Screenshots asked for are kept by name.

#include <filesystem>
#include <vector>

#include "engine/base/clock.h"
#include "engine/base/log.h"
#include "engine/runtime/app.h"

namespace Kelvara {

class SimulatedBackend : public PlatformBackend {
public:
    bool PollEvents() override { return true; }
    double FrameSeconds() override { return Time::kSimulatedFrame; }
    int ScreenWidth() const override { return width; }
    int ScreenHeight() const override { return height; }
    void Render(Scene&) override {}
    bool CaptureScreen(const std::filesystem::path& file) override {
        captures.push_back(file);
        return false;
    }
    std::vector<std::filesystem::path> captures;
    int width = 1080;
    int height = 1920;
};

}  // namespace Kelvara
