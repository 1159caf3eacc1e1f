#include "engine/base/clock.h"

namespace Kelvara {

void Time::Advance(double unscaledSeconds) {
    if (unscaledSeconds < 0)
        unscaledSeconds = 0;
    ++frameCount_;
    unscaledDeltaTime_ = static_cast<float>(unscaledSeconds);
    const double scaled = unscaledSeconds * timeScale_;
    deltaTime_ = static_cast<float>(scaled);
    // Exact in simulated runs: frame n at n / 60 s, without drift from summing floats.
    if (unscaledSeconds == kSimulatedFrame && timeScale_ == 1.0f &&
        time_ == (frameCount_ - 1) * kSimulatedFrame)
        time_ = frameCount_ * kSimulatedFrame;
    else
        time_ += scaled;
    unscaledTime_ += unscaledSeconds;
}

void Time::Reset() {
    deltaTime_ = 0;
    unscaledDeltaTime_ = 0;
    time_ = 0;
    unscaledTime_ = 0;
    frameCount_ = 0;
    timeScale_ = 1;
}

}  // namespace Kelvara
