#include "app/frame_stats.h"

#include <algorithm>
#include <cstdio>

namespace Kelvara {

void FrameStats::FrameStarted(double playerSeconds, int level, int levelCount) {
    const Clock::time_point now = Clock::now();
    levels_ = level;
    if (levelCount != levelCount_) {
        // The reload and the start-up frames just before this one were loading, not play.
        levelCount_ = levelCount;
        for (double& f : pending_) {
            worstLoading_ = std::max(worstLoading_, f);
            f = -1;
        }
    }
    if (!started_) {
        started_ = true;
        begin_ = now;
        last_ = now;
        return;
    }
    const double frame = std::chrono::duration<double>(now - last_).count() - playerSeconds;
    last_ = now;
    ++frames_;
    total_ += frame;
    const double settled = pending_[0];
    pending_[0] = pending_[1];
    pending_[1] = frame;
    if (settled > 1e-3)
        ++overBudget_;
    if (settled > worst_) {
        worst_ = settled;
        worstLevel_ = level;
    }
}

FrameStats::~FrameStats() {
    if (frames_ == 0)
        return;
    const double wall = std::chrono::duration<double>(last_ - begin_).count();
    std::fprintf(
        stderr,
        "frame stats: %llu frames, mean %.1f us, worst of play %.1f us (after %d levels), "
        "%llu of play over 1 ms, worst loading frame %.1f us; %d levels finished in %.1f s of "
        "wall time\n",
        static_cast<unsigned long long>(frames_), 1e6 * total_ / double(frames_), 1e6 * worst_,
        worstLevel_, static_cast<unsigned long long>(overBudget_), 1e6 * worstLoading_, levels_,
        wall);
}

}  // namespace Kelvara
