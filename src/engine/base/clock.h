#pragma once
// Frame time. The frame loop advances it once a frame: with real time on the desktop, with exact
// simulated steps (frame n at n / 60 s) in headless and scripted runs.

#include <cstdint>

namespace Kelvara {

class Time {
public:
    static constexpr float kFixedDeltaTime = 0.02f;
    static constexpr double kSimulatedFrame = 1.0 / 60.0;

    static float DeltaTime() { return deltaTime_; }  // scaled by the time scale
    static float UnscaledDeltaTime() { return unscaledDeltaTime_; }
    static float GetTime() { return static_cast<float>(time_); }  // scaled time since start
    static double GetTimeExact() { return time_; }
    static double GetRealTimeSinceStartup() { return unscaledTime_; }
    static int64_t FrameCount() { return frameCount_; }
    static float TimeScale() { return timeScale_; }
    static void SetTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }

    // Starts a new frame that lasted `unscaledSeconds`.
    static void Advance(double unscaledSeconds);
    // Back to frame 0 at time 0 (a new process, or a test).
    static void Reset();

private:
    static inline float deltaTime_ = 0;
    static inline float unscaledDeltaTime_ = 0;
    static inline double time_ = 0;
    static inline double unscaledTime_ = 0;
    static inline int64_t frameCount_ = 0;
    static inline float timeScale_ = 1;
};

}  // namespace Kelvara
