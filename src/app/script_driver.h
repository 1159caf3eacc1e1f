#pragma once
// Drives the pointer, the keys and the UI buttons from a script of JSON lines, one action a
// line at a simulated time:
//
//   {"t":1.0,"down":[540,300]}   {"move":[x,y]}   {"up":[x,y]}        pixels, origin bottom left
//   {"t":2,"drag":[[x0,y0],[x1,y1]],"duration":0.5}   down, a move every frame, up
//   {"drag_world":[[x,y,z],[x,y,z]],"duration":0.5}   the same between world points
//   {"click":"stepDoneButton"}   {"key":"A"}   {"keydown":"LeftShift"}   {"keyup":"LeftShift"}
//   {"wheel":1.0}
//
// A line without "t" comes right after the one before it (after its drag, for a drag). The
// whole file is checked before the run starts; a line the game cannot act on at its time (a
// button that is not there) stops the run with the line's number.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/input.h"
#include "engine/base/math.h"

namespace Kelvara {

class ScriptDriver {
public:
    enum class Kind { Down, Move, Up, Drag, DragWorld, Click, Key, KeyDown, KeyUp, Wheel };
    struct Action {
        Kind kind = Kind::Move;
        int line = 0;
        double t = 0;
        double duration = 0;
        Vec2 from{0, 0}, to{0, 0};
        Vec3 worldFrom{0, 0, 0}, worldTo{0, 0, 0};
        std::string name;  // click
        Key key = Key::A;
        float wheel = 0;
    };

    // Reads and checks the whole script; nullopt and `error` ("script: FILE: line N: ...").
    static std::optional<ScriptDriver> Load(const std::filesystem::path& file, std::string* error);
    static std::optional<ScriptDriver> Parse(std::string_view text, std::string source,
                                             std::string* error);

    // The screen centre of a visible, active UI button by object name (set by the UI).
    std::function<std::optional<Vec2>(std::string_view name)> findButton;
    // What to say when findButton finds none (set by the UI); "no button named X" without it.
    std::function<std::string(std::string_view name)> whyNoButton;
    // A world point on the screen through the main camera (set by the game).
    std::function<std::optional<Vec2>(Vec3 world)> worldToScreen;
    // True while the scene has been assembled but not yet started (its first frame, the frame
    // after a reload): its camera is not in place, so a drag_world waits for the next frame.
    std::function<bool()> sceneStarting;

    // Times and durations beyond this are a mistake in the script, not a plan.
    static constexpr double kMaxSeconds = 24 * 3600;

    // Feeds Input with everything due at simulated time `now`; false on an error (Error()).
    bool Feed(double now);
    bool IsFinished() const;
    // When the last action is over.
    double EndTime() const { return endTime_; }
    const std::string& Error() const { return error_; }
    const std::vector<Action>& Actions() const { return actions_; }

private:
    // False on an error; `waits` when the action cannot start on this frame (it is tried
    // again on the next).
    bool Start(const Action& a, double now, bool& waits);
    std::string Where(int line) const;

    std::string source_;
    std::vector<Action> actions_;
    double endTime_ = 0;
    size_t next_ = 0;
    std::string error_;

    struct Drag {
        Vec2 from{0, 0}, to{0, 0};
        double start = 0, duration = 0;
    };
    std::optional<Drag> drag_;
    std::optional<Vec2> pendingUp_;   // a click lifts on the next frame
    std::vector<Key> pendingKeyUps_;  // so does a key press
    bool pointerTouched_ = false;     // the pointer went down or up on this frame already
};

}  // namespace Kelvara
