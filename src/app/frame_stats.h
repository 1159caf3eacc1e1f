#pragma once
// The game's own cost per frame while the built-in player plays: the time from one frame's start
// to the next, less what the player itself spent looking and deciding. With
// KELVARA_FRAME_STATS set, an autoplay run says at its end how many frames it ran, the mean, the
// worst frame of play and the worst loading frame (the scene reload and the level's start-up,
// told apart by the level count moving on), and how many levels it finished. For measurements;
// the game never needs it.

#include <chrono>
#include <cstdint>

namespace Kelvara {

class FrameStats {
public:
    using Clock = std::chrono::steady_clock;

    // At every frame's start; `playerSeconds` is what the player spent in the previous one.
    void FrameStarted(double playerSeconds, int level, int levelCount);
    ~FrameStats();

private:
    Clock::time_point last_{};
    bool started_ = false;
    uint64_t frames_ = 0, overBudget_ = 0;  // over budget: a frame of play above 1 ms
    double total_ = 0, worst_ = 0, worstLoading_ = 0;
    int worstLevel_ = 0, levels_ = 0, levelCount_ = -1;
    // The last two frames wait before they count as play: a level start marks them loading.
    double pending_[2] = {-1, -1};
    Clock::time_point begin_{};
};

}  // namespace Kelvara
