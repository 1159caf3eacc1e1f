#pragma once
// The built-in player of --autoplay: plays every step with the pointer and the buttons only, as
// a person would, and goes on through the levels until the run ends.
//
// It looks at the game the way a script can: the state dump (what is on screen and where), a
// button's place on the screen, a world point's place on the screen; and, as a person looks at
// the head, where it still shows white. It never writes game state. A good player does every task
// right; a bad one sprays a wrong colour, picks wrong features and leaves sculpting points off
// their targets.
//
// One decision at a time: when the hands are free it reads the screen, picks the next gesture
// (a tap, a drag along a path) and plays it out frame by frame through Input, the same way the
// script driver does, lifting the finger on the frame after the last move.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/options.h"
#include "engine/base/math.h"
#include "game/debug/unpainted_patch.h"

namespace Kelvara {

class Autoplayer {
public:
    // How the player sees the game; all three are what a script may use too.
    struct Eyes {
        std::function<void(nlohmann::ordered_json& state)> readState;
        std::function<std::optional<Vec2>(std::string_view name)> findButton;
        std::function<std::optional<Vec2>(Vec3 world)> worldToScreen;
        std::function<std::optional<UnpaintedPatch>()> findUnpainted;
    };

    Autoplayer(AutoplayMode mode, Eyes eyes, uint32_t seed);

    // Called at the start of every frame with the simulated time.
    void Feed(double now);

    int GetLevelsFinished() const { return levelsFinished_; }

private:
    struct Gesture {
        std::vector<Vec2> path;  // one point: a tap
        double duration = 0;     // along the whole path
        double restAfter = 0.25;
    };

    void Decide(double now);
    void DecideStep(const nlohmann::ordered_json& s, double now);
    void PlayBox(const nlohmann::ordered_json& s);
    void PlaySculpting(const nlohmann::ordered_json& s);
    void PlayPainting(const nlohmann::ordered_json& s, const nlohmann::ordered_json& step,
                      double now);
    // Sweeps the can to the patch of white the eyes see, and scrubs over it.
    bool AimAtUnpainted(const nlohmann::ordered_json& step);
    void PlayPlaceItems(const nlohmann::ordered_json& s, const nlohmann::ordered_json& step);

    bool IsShown(const nlohmann::ordered_json& s, const std::string& name) const;
    bool TapButton(const nlohmann::ordered_json& s, const std::string& name);
    void Tap(Vec2 at);
    void Drag(std::vector<Vec2> path, double duration, double restAfter = 0.25);
    // A whole number in [0, n) from the player's own generator (the game's stays untouched).
    int Roll(int n);

    AutoplayMode mode_;
    Eyes eyes_;
    uint64_t rng_;
    int screenW_ = 1080, screenH_ = 1920;

    std::optional<Gesture> gesture_;
    double gestureStart_ = 0;
    bool fingerDown_ = false;
    std::optional<Vec2> pendingUp_;
    double restUntil_ = 0;

    // What the player remembers of the step in hand.
    int stepKey_ = -1;  // level id * 100 + step index
    double stepStart_ = 0;
    int moves_ = 0;
    std::vector<int> skippedPoints_;
    float bestPaint_ = 0;     // the highest painted share seen in this step
    double paintRoseAt_ = 0;  // when it last rose
    int levelsFinished_ = 0;
};

}  // namespace Kelvara
