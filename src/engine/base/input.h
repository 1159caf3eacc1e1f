#pragma once
// The player's input as the game reads it: one primary pointer (the first touch, or the left
// mouse button), the designer keys and the scroll wheel. The frame loop folds the platform's
// events (or the script driver's) into this state once a frame, before anything reads it.

#include <string_view>

#include "engine/base/math.h"

namespace Kelvara {

enum class Key { A, S, D, LeftShift, Count };

// -1 for an unknown name ("A", "S", "D", "LeftShift").
int KeyFromName(std::string_view name);

class Input {
public:
    // Pointer, in pixels from the bottom left of the screen.
    static bool GetMouseButtonDown() { return state_.pointerDown; }  // went down this frame
    static bool GetMouseButton() { return state_.pointerHeld; }      // is held
    static bool GetMouseButtonUp() { return state_.pointerUp; }      // went up this frame
    static Vec2 GetMousePosition() { return state_.pointerPosition; }
    static Vec3 GetMousePosition3() { return Vec3(state_.pointerPosition, 0.0f); }

    static bool GetKeyDown(Key k) { return state_.keyDown[int(k)]; }
    static bool GetKey(Key k) { return state_.keyHeld[int(k)]; }
    static bool GetKeyUp(Key k) { return state_.keyUp[int(k)]; }
    // The axis "Mouse ScrollWheel": wheel movement this frame.
    static float GetScrollWheel() { return state_.wheel; }

    // Raw events since the last frame, fed by the platform back end or the script driver.
    static void FeedPointerDown(Vec2 pos);
    static void FeedPointerMove(Vec2 pos);
    static void FeedPointerUp(Vec2 pos);
    static void FeedKey(Key k, bool down);
    static void FeedWheel(float delta);
    // Folds what was fed into this frame's state (step 1 of the frame).
    static void BeginFrame();
    static void Reset();

private:
    struct State {
        bool pointerDown = false, pointerHeld = false, pointerUp = false;
        Vec2 pointerPosition{0, 0};
        bool keyDown[int(Key::Count)] = {}, keyHeld[int(Key::Count)] = {},
             keyUp[int(Key::Count)] = {};
        float wheel = 0;
    };
    struct Pending {
        int downs = 0, ups = 0;  // events since the last frame
        bool held = false;       // pointer state after the last event
        Vec2 position{0, 0};
        int keyDowns[int(Key::Count)] = {}, keyUps[int(Key::Count)] = {};
        bool keyHeld[int(Key::Count)] = {};
        float wheel = 0;
    };
    // Defined after the class: a default member initializer of a nested struct cannot be used
    // before the enclosing class is complete.
    static State state_;
    static Pending pending_;
};

inline Input::State Input::state_{};
inline Input::Pending Input::pending_{};

}  // namespace Kelvara
