// The browser calls the frame at each animation frame; how long each took is kept for the
// page (tests and the frame-time figure read it).

#include <emscripten.h>

#include <algorithm>

#include "backends/web/internal/web_parts.h"
#include "backends/web/web_backend.h"

namespace Kelvara {

namespace {

struct FrameStats {
    int frames = 0;
    double workMs = 0, maxWorkMs = 0;  // inside the frame: the game and the GL calls
    double intervalMs = 0;             // from one animation frame to the next
    double lastStart = -1;
};

FrameStats& Stats() {
    static FrameStats stats;
    return stats;
}

std::function<bool()>& Frame() {
    static std::function<bool()> frame;
    return frame;
}

void Tick(void*) {
    FrameStats& s = Stats();
    const double start = emscripten_get_now();
    const bool more = Frame()();
    const double work = emscripten_get_now() - start;
    if (s.lastStart >= 0)
        s.intervalMs += start - s.lastStart;
    s.lastStart = start;
    s.workMs += work;
    s.maxWorkMs = std::max(s.maxWorkMs, work);
    ++s.frames;
    if (!more)
        emscripten_cancel_main_loop();
}

}  // namespace

void RunOnAnimationFrames(std::function<bool()> frame) {
    Frame() = std::move(frame);
    // 0 frames a second: the browser's animation frames pace the loop; 0: return at once.
    emscripten_set_main_loop_arg(Tick, nullptr, 0, 0);
}

void PauseAnimationFrames() {
    emscripten_pause_main_loop();
}

void ResumeAnimationFrames() {
    // The time away is no interval between two frames.
    Stats().lastStart = -1;
    emscripten_resume_main_loop();
}

}  // namespace Kelvara

// For the page: frames since the last reset, and the mean and longest work and the mean
// interval of those frames, in milliseconds.
extern "C" {
EMSCRIPTEN_KEEPALIVE int kelvara_frame_count() {
    return Kelvara::Stats().frames;
}
EMSCRIPTEN_KEEPALIVE double kelvara_frame_work_ms() {
    const auto& s = Kelvara::Stats();
    return s.frames > 0 ? s.workMs / s.frames : 0;
}
EMSCRIPTEN_KEEPALIVE double kelvara_frame_max_work_ms() {
    return Kelvara::Stats().maxWorkMs;
}
EMSCRIPTEN_KEEPALIVE double kelvara_frame_interval_ms() {
    const auto& s = Kelvara::Stats();
    return s.frames > 1 ? s.intervalMs / (s.frames - 1) : 0;
}
EMSCRIPTEN_KEEPALIVE void kelvara_reset_frame_stats() {
    Kelvara::Stats() = Kelvara::FrameStats{};
}
}
