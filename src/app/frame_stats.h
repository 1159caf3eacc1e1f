#pragma once
// The game's own cost per frame while the built-in player plays: the time from one frame's start
// to the next, less what the player itself spent looking and deciding. With
// KELVARA_FRAME_STATS set, an autoplay run says at its end how many frames it ran, the mean, the
// worst frame of play and the worst loading frame (the scene reload and the level's start-up,
// told apart by the level count moving on), and how many levels it finished; then the slowest
// frames of play with the level and the step they ran in, to tell where a spike comes from.
// For measurements; the game never needs it.

#include <array>
#include <chrono>
#include <cstdint>
#include <string_view>

namespace Kelvara {

class FrameStats {
public:
    using Clock = std::chrono::steady_clock;

    // Where a frame ran: the level slot, the step's position and its type's name.
    struct Place {
        int level = -1;
        int step = -1;
        std::string_view stepType;
    };

    // At every frame's start; `playerSeconds` is what the player spent in the previous one,
    // `place` is where the game stands now, after that frame. Returns the time it read.
    Clock::time_point FrameStarted(double playerSeconds, int level, int levelCount, Place place);
    ~FrameStats();

private:
    struct Slow {
        double seconds = 0;
        uint64_t frame = 0;
        int levelsFinished = 0;
        Place place;
    };
    void CountPlay(double seconds, const Place& place);

    Clock::time_point last_{};
    bool started_ = false;
    uint64_t frames_ = 0, overBudget_ = 0;  // over budget: a frame of play above 1 ms
    double total_ = 0, worstLoading_ = 0;
    int levels_ = 0, levelCount_ = -1;
    // The last two frames wait before they count as play: a level start marks them loading.
    double pending_[2] = {-1, -1};
    Place pendingPlace_[2];
    bool loadingAhead_ = false;
    std::array<Slow, 8> slowest_{};  // slowest first
    Clock::time_point begin_{};
};

}  // namespace Kelvara
