/*
 * Times each frame as the gap between two successive starts and sorts the results into play and
 * loading. FrameStarted holds each time in a two-slot queue until two more frames have ended,
 * since a change of levelCount in between still turns it into loading. What leaves the queue as
 * play goes to CountPlay, which keeps the slowest in order, and the destructor prints the totals
 * to stderr.
 */
#include "app/frame_stats.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace Kelvara {

FrameStats::Clock::time_point FrameStats::FrameStarted(double playerSeconds, int level,
                                                       int levelCount, Place place) {
    const Clock::time_point now = Clock::now();
    levels_ = level;
    if (levelCount != levelCount_) {
        // The reload and the start-up frames just before this one were loading, not play.
        levelCount_ = levelCount;
        for (double& f : pending_) {
            worstLoading_ = std::max(worstLoading_, f);
            f = -1;
        }
        // So was the frame that just ended, where the new level's objects ran their Start.
        loadingAhead_ = true;
    }
    if (!started_) {
        started_ = true;
        begin_ = now;
        last_ = now;
        return now;
    }
    const double frame = std::chrono::duration<double>(now - last_).count() - playerSeconds;
    last_ = now;
    ++frames_;
    total_ += frame;
    // A slot of -1 is empty or was already counted as loading, so it never reaches CountPlay.
    const double settled = pending_[0];
    const Place settledPlace = pendingPlace_[0];
    pending_[0] = pending_[1];
    pendingPlace_[0] = pendingPlace_[1];
    pending_[1] = frame;
    pendingPlace_[1] = place;
    if (std::exchange(loadingAhead_, false)) {
        worstLoading_ = std::max(worstLoading_, frame);
        pending_[1] = -1;
    }
    if (settled >= 0)
        CountPlay(settled, settledPlace);
    return now;
}

void FrameStats::CountPlay(double seconds, const Place& place) {
    if (seconds > 1e-3)
        ++overBudget_;
    // The last entry is the smallest and unused ones hold 0, so a positive time gets in until the
    // list is full. Past this test the search below always finds a place.
    if (seconds <= slowest_.back().seconds)
        return;
    // A short sorted list: the new frame slides in above the first one it beats.
    auto at = std::find_if(slowest_.begin(), slowest_.end(),
                           [seconds](const Slow& s) { return seconds > s.seconds; });
    // The smallest entry drops off the end. The frame's number is frames_ - 2 because it waited
    // two calls: the first one settles when frames_ is 3 and gets number 1.
    std::move_backward(at, slowest_.end() - 1, slowest_.end());
    *at = Slow{seconds, frames_ - 2, levels_, place};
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
        static_cast<unsigned long long>(frames_), 1e6 * total_ / double(frames_),
        1e6 * slowest_[0].seconds, slowest_[0].levelsFinished,
        static_cast<unsigned long long>(overBudget_), 1e6 * worstLoading_, levels_, wall);
    for (const Slow& s : slowest_) {
        // The list is sorted, so the first zero entry means the rest are unused too.
        if (s.seconds <= 0)
            break;
        std::fprintf(
            stderr, "frame stats: slow frame %llu: %.1f us, level slot %d, step %d (%.*s)\n",
            static_cast<unsigned long long>(s.frame), 1e6 * s.seconds, s.place.level, s.place.step,
            static_cast<int>(s.place.stepType.size()), s.place.stepType.data());
    }
}

}  // namespace Kelvara
