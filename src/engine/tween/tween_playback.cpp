// How a running tween moves: start, progress, loops, completion and the per-frame update.

#include "engine/tween/internal/tween_apply.h"
#include "engine/tween/internal/tween_curves.h"
#include "engine/tween/internal/tween_detail.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace Kelvara {

using namespace TweenDetail;

namespace TweenDetail {

// Plays a tween from its start to its end. UpdateTween runs down the delay, calls StartSlot once,
// advances the time and applies the value, then hands over to FinishTween when the last loop is
// done. CompleteTween and MuteNested jump ahead through ApplyEnd instead. Getters, setters and
// callbacks are user code that may kill the tween, so the generation is saved beforehand and
// compared afterwards; a mismatch means the slot no longer belongs to this tween.
void Service::StartSlot(uint32_t index) {
    Slot& s = SlotAt(index);
    Hot& h = HotAt(index);
    const uint32_t generation = s.generation;
    s.started = true;
    // The start value is read here rather than at creation, so changes made during the delay are
    // picked up.
    if (s.getter)
        h.start = s.getter();
    if (s.relative && h.kind != TweenValueKind::Custom)
        h.end = Combine(h.kind, h.start, h.end);
    if (s.onStart && s.generation == generation && !s.muted) {
        ++depth;
        s.onStart();
        --depth;
    }
}

void Service::ApplyProgress(uint32_t index, int loop, float t) {
    Slot& s = SlotAt(index);
    if (s.muted)
        return;
    const uint32_t generation = s.generation;
    // Odd Yoyo loops run backwards: in loop 1, a t of 0.25 becomes 0.75. The flip comes before
    // easing, so the way back retraces the same curve.
    if (s.loopType == LoopType::Yoyo && (loop & 1) != 0)
        t = 1.0f - t;
    Hot& h = HotAt(index);
    const float e = h.ease == Ease::Linear ? t : EvaluateEase(h.ease, t);
    if (h.setter) {
        const TweenFrame frame{Interpolate(h.kind, h.start, h.end, e), h.start, h.end, e};
        ++depth;
        h.setter(frame);
        --depth;
    }
    // The setter may have killed the tween, in which case its update callback must not run.
    if (s.onUpdate && s.generation == generation) {
        ++depth;
        s.onUpdate();
        --depth;
    }
}

// Takes the total time over all loops and returns true once the last loop has ended.
bool Service::ApplyAt(uint32_t index, double position) {
    Slot& s = SlotAt(index);
    const double duration = s.duration;
    // No length to divide by, so it goes straight to the end of the last loop. With two Yoyo loops
    // that is the start value.
    if (duration <= 0.0) {
        ApplyProgress(index, s.loops > 0 ? s.loops - 1 : 0, 1.0f);
        return true;
    }
    // A position short of the end by no more than the epsilon counts as the end, so rounding does
    // not cost another frame.
    if (s.loops > 0 && position >= duration * s.loops - kTimeEpsilon) {
        ApplyProgress(index, s.loops - 1, 1.0f);
        return true;
    }
    if (position < 0)
        position = 0;
    // With a duration of 2 and a position of 5, loop is 2 and t is (5 - 4) / 2 = 0.5.
    const double loop = std::floor(position / duration);
    const float t = static_cast<float>((position - loop * duration) / duration);
    ApplyProgress(index, static_cast<int>(loop), t);
    return false;
}

void Service::ApplyEnd(uint32_t index) {
    Slot& s = SlotAt(index);
    const Hot& h = HotAt(index);
    if (s.loops > 0 || s.duration <= 0.0f) {
        ApplyAt(index, static_cast<double>(s.duration) * std::max(s.loops, 1));
        return;
    }
    // Forever: the end of the loop it is in.
    const int loop = static_cast<int>(std::floor(h.elapsed / s.duration));
    ApplyProgress(index, loop, 1.0f);
}

void Service::FinishTween(uint32_t index) {
    Slot& s = SlotAt(index);
    // Moved out first, so the callback can still be run after the slot is killed.
    TweenCallback done = std::move(s.onComplete);
    KillSlot(index);
    if (done) {
        ++depth;
        done();
        --depth;
    }
}

void Service::CompleteTween(uint32_t index) {
    Slot& s = SlotAt(index);
    // The jump to the end runs the update callback, which may well ask to complete again.
    if (s.completing)
        return;
    s.completing = true;
    const uint32_t generation = s.generation;
    // Completing before the first update skips the delay but still starts the tween, since the end
    // value of a relative tween depends on its start value.
    if (!s.started) {
        s.delayLeft = 0;
        StartSlot(index);
        if (SlotAt(index).generation != generation)
            return;
    }
    ApplyEnd(index);
    if (SlotAt(index).generation != generation)
        return;
    FinishTween(index);
}

// Decides whether Tweens::Update may step this tween from its Hot record alone, and in which
// direction. Must run again after a change to any field tested here.
void Service::RefreshFast(uint32_t index) {
    const Slot& s = SlotAt(index);
    Hot& h = HotAt(index);
    const bool fast = s.state == State::Running && s.playing && s.started && s.delayLeft <= 0.0f &&
                      !s.muted && !s.hasOnUpdate && s.duration > 0.0f &&
                      static_cast<bool>(h.setter);
    if (!fast)
        h.fast = kSlow;
    else
        h.fast = s.loopType == LoopType::Yoyo && (s.loopIndex & 1) != 0 ? kBackward : kForward;
}

void Service::UpdateTween(uint32_t index, float dt) {
    Slot& s = SlotAt(index);
    Hot& h = HotAt(index);
    if (s.state != State::Running || !s.playing)
        return;
    const uint32_t generation = s.generation;
    if (s.delayLeft > 0.0f) {
        s.delayLeft -= dt;
        if (s.delayLeft > 0.0f)
            return;
        // The part of the frame left after the delay counts as play time: 0.1 s of delay and a
        // 0.25 s frame leave 0.15 s.
        dt = -s.delayLeft;
        s.delayLeft = 0.0f;
    }
    if (!s.started) {
        StartSlot(index);
        if (s.generation != generation)
            return;
    }
    h.elapsed += dt;
    // A muted tween writes nothing but its time still runs out. A zero duration ends on this
    // update, even when set to loop forever.
    if (s.duration <= 0.0f || s.muted) {
        if (ApplyAt(index, h.elapsed) && s.generation == generation)
            FinishTween(index);
        return;
    }
    // Time in the loop adds up without a division; the loop boundary is rare.
    h.loopTime += dt;
    if (h.loopTime >= h.loopLimit) {
        if (s.loops > 0 && h.elapsed >= static_cast<double>(s.duration) * s.loops - kTimeEpsilon) {
            ApplyProgress(index, s.loops - 1, 1.0f);
            if (s.generation == generation)
                FinishTween(index);
            return;
        }
        // A long frame can cross several loops: with a duration of 1 and a loopTime of 2.5, two
        // loops pass and 0.5 remains. The epsilon can make the remainder slightly negative, hence
        // the clamp to 0.
        const double passed = std::floor((h.loopTime + kTimeEpsilon) / s.duration);
        s.loopIndex += static_cast<int32_t>(passed);
        h.loopTime = std::max(0.0, h.loopTime - passed * s.duration);
    }
    if (h.setter)
        ApplyRunning(h, s.loopType == LoopType::Yoyo && (s.loopIndex & 1) != 0);
    if (s.hasOnUpdate && s.generation == generation)
        s.onUpdate();
    // The direction may have flipped with loopIndex, and a tween that has just started can now
    // take the fast path.
    if (s.generation == generation)
        RefreshFast(index);
}

// Silences a tween inside a sequence, first moving it to its end value if asked. Its onComplete is
// not run here.
void Service::MuteNested(uint32_t index, bool complete) {
    Slot& s = SlotAt(index);
    if (s.muted || s.completing)
        return;
    if (complete && s.item == Item::Tween) {
        s.completing = true;
        const uint32_t generation = s.generation;
        if (!s.started)
            StartSlot(index);
        if (s.generation != generation)
            return;
        ApplyEnd(index);
        if (s.generation != generation)
            return;
    }
    // Set only after ApplyEnd, because ApplyProgress ignores muted tweens and the end value would
    // be lost.
    s.muted = true;
    RefreshFast(index);
}

}  // namespace TweenDetail

}  // namespace Kelvara
