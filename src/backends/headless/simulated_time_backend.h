#pragma once
// Wraps a back end so that every frame lasts exactly 1/60 s of game time, whatever the wall
// clock says: offscreen and scripted runs then land on the same frames as headless ones, and a
// screenshot at 2 s shows the same moment on every machine.

#include <memory>

#include "engine/base/clock.h"
#include "engine/runtime/app.h"

namespace Kelvara {

class SimulatedTimeBackend final : public PlatformBackend {
public:
    explicit SimulatedTimeBackend(std::unique_ptr<PlatformBackend> inner)
        : inner_(std::move(inner)) {}

    bool PollEvents() override { return inner_->PollEvents(); }
    double FrameSeconds() override {
        inner_->FrameSeconds();  // the inner back end keeps its own clock going
        return Time::kSimulatedFrame;
    }
    int ScreenWidth() const override { return inner_->ScreenWidth(); }
    int ScreenHeight() const override { return inner_->ScreenHeight(); }
    void Render(Scene& scene) override { inner_->Render(scene); }
    bool CaptureScreen(const std::filesystem::path& file) override {
        return inner_->CaptureScreen(file);
    }

private:
    std::unique_ptr<PlatformBackend> inner_;
};

}  // namespace Kelvara
