#pragma once
// The back end as the command line sees it: a stop signal ends the frame loop, and every
// screenshot that was written is remembered, so the run can say which ones were not.

#include <memory>
#include <set>

#include "app/stop_signals.h"
#include "engine/runtime/app.h"

namespace Kelvara {

class WatchedBackend final : public PlatformBackend {
public:
    explicit WatchedBackend(std::unique_ptr<PlatformBackend> inner) : inner_(std::move(inner)) {}

    bool PollEvents() override { return inner_->PollEvents() && StopSignals::Received() == 0; }
    double FrameSeconds() override { return inner_->FrameSeconds(); }
    int ScreenWidth() const override { return inner_->ScreenWidth(); }
    int ScreenHeight() const override { return inner_->ScreenHeight(); }
    void Render(Scene& scene) override { inner_->Render(scene); }
    bool CaptureScreen(const std::filesystem::path& file) override {
        const bool ok = inner_->CaptureScreen(file);
        if (ok)
            written_.insert(file);
        return ok;
    }
    bool WasWritten(const std::filesystem::path& file) const { return written_.count(file) > 0; }

private:
    std::unique_ptr<PlatformBackend> inner_;
    std::set<std::filesystem::path> written_;
};

}  // namespace Kelvara
