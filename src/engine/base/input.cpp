#include "engine/base/input.h"

namespace Kelvara {

int KeyFromName(std::string_view name) {
    if (name == "A")
        return int(Key::A);
    if (name == "S")
        return int(Key::S);
    if (name == "D")
        return int(Key::D);
    if (name == "LeftShift")
        return int(Key::LeftShift);
    return -1;
}

// A second down while held (or an up while not held) is platform noise: the one pointer cannot
// go down twice, so it is ignored and the went-down / went-up pairs stay balanced.
void Input::FeedPointerDown(Vec2 pos) {
    pending_.position = pos;
    if (pending_.held)
        return;
    pending_.held = true;
    ++pending_.downs;
}

void Input::FeedPointerMove(Vec2 pos) {
    pending_.position = pos;
}

void Input::FeedPointerUp(Vec2 pos) {
    pending_.position = pos;
    if (!pending_.held)
        return;
    pending_.held = false;
    ++pending_.ups;
}

void Input::FeedKey(Key k, bool down) {
    const int i = int(k);
    if (i < 0 || i >= int(Key::Count))
        return;
    if (down == pending_.keyHeld[i])
        return;  // key repeat
    pending_.keyHeld[i] = down;
    ++(down ? pending_.keyDowns[i] : pending_.keyUps[i]);
}

void Input::FeedWheel(float delta) {
    pending_.wheel += delta;
}

// A down and an up fed within one frame still give one frame in which both went-down and
// went-up are true, so a quick tap is never lost; "held" is the state after the last event.
void Input::BeginFrame() {
    state_.pointerDown = pending_.downs > 0;
    state_.pointerUp = pending_.ups > 0;
    state_.pointerHeld = pending_.held;
    state_.pointerPosition = pending_.position;
    for (int i = 0; i < int(Key::Count); ++i) {
        state_.keyDown[i] = pending_.keyDowns[i] > 0;
        state_.keyUp[i] = pending_.keyUps[i] > 0;
        state_.keyHeld[i] = pending_.keyHeld[i];
        pending_.keyDowns[i] = 0;
        pending_.keyUps[i] = 0;
    }
    state_.wheel = pending_.wheel;
    pending_.downs = 0;
    pending_.ups = 0;
    pending_.wheel = 0;
}

void Input::Reset() {
    state_ = State{};
    pending_ = Pending{};
}

}  // namespace Kelvara
