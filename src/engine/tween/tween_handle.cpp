// The Tween handle: index + generation into the service's slots; every call on a handle whose
// tween is gone does nothing.

#include "engine/tween/internal/tween_curves.h"
#include "engine/tween/internal/tween_detail.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace Kelvara {

using namespace TweenDetail;

// ---- Tween handle ---------------------------------------------------------------------------
namespace {
// Setters and queries behind the handle. Each call looks its slot up again by index and
// generation, so no slot pointer outlives a call, and setters return the handle so that calls
// chain. What the frame loop reads often (ease, elapsed time) sits in the Hot record, the rest in
// the Slot. A setter that changes something the fast path depends on ends with RefreshFast, or the
// frame loop would go on using the old decision.
Slot* Live(uint32_t index, uint32_t generation) {
    return Svc().Find(index, generation);
}
// Returns true when the change must be dropped, after logging it; the callers then return with the
// slot untouched.
bool WarnIfNested(Slot& s, const char* what) {
    if (s.state != State::Nested)
        return false;
    Tweens::WriteLog(std::string("tween: ") + what +
                     " of a tween inside a sequence is fixed once it is added; ignored");
    return true;
}
}  // namespace

Tween& Tween::SetEase(Ease ease) {
    if (Live(index_, generation_) != nullptr)
        Svc().HotAt(index_).ease = ease;
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    if (Slot* s = Live(index_, generation_)) {
        if (WarnIfNested(*s, "the delay"))
            return *this;
        // Negative delays become 0, and so does NaN, because std::max keeps its first argument
        // when the comparison is false.
        s->delay = std::max(0.0f, seconds);
        // Once the tween has started, the new delay is stored but no wait is added to the running
        // playback.
        if (!s->started)
            s->delayLeft = s->delay;
        Svc().RefreshFast(index_);
    }
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    if (Slot* s = Live(index_, generation_)) {
        if (WarnIfNested(*s, "the loop count"))
            return *this;
        // Any negative count is stored as -1, meaning forever, and 0 becomes 1: -5 gives -1, 0
        // gives 1, 3 stays 3.
        s->loops = loops < 0 ? -1 : std::max(loops, 1);
        s->loopType = type;
        Svc().RefreshFast(index_);
    }
    return *this;
}

Tween& Tween::SetRelative(bool relative) {
    if (Slot* s = Live(index_, generation_)) {
        // StartSlot folds the start value into the end value once, so the flag has no use after
        // that.
        if (!s->started)
            s->relative = relative;
    }
    return *this;
}

Tween& Tween::SetTarget(const void* target) {
    if (Slot* s = Live(index_, generation_))
        s->target = target;
    return *this;
}

Tween& Tween::OnComplete(TweenCallback callback) {
    if (Slot* s = Live(index_, generation_))
        s->onComplete = std::move(callback);
    return *this;
}

Tween& Tween::OnUpdate(TweenCallback callback) {
    if (Slot* s = Live(index_, generation_)) {
        s->onUpdate = std::move(callback);
        // The flag mirrors whether a callback is set, so an empty callback clears it and lets the
        // tween back on the fast path.
        s->hasOnUpdate = static_cast<bool>(s->onUpdate);
        Svc().RefreshFast(index_);
    }
    return *this;
}

Tween& Tween::OnStart(TweenCallback callback) {
    if (Slot* s = Live(index_, generation_))
        s->onStart = std::move(callback);
    return *this;
}

Tween& Tween::Play() {
    if (Slot* s = Live(index_, generation_)) {
        s->playing = true;
        Svc().RefreshFast(index_);
    }
    return *this;
}

Tween& Tween::Pause() {
    if (Slot* s = Live(index_, generation_)) {
        s->playing = false;
        Svc().RefreshFast(index_);
    }
    return *this;
}

void Tween::Kill(bool complete) {
    Service& svc = Svc();
    Slot* s = Live(index_, generation_);
    if (s == nullptr)
        return;
    // Completing can run user callbacks, so the depth count stays raised until they return; Flush
    // comes after it drops.
    ++svc.depth;
    // A tween inside a sequence is silenced rather than killed.
    if (s->state == State::Nested)
        svc.MuteNested(index_, complete);
    else if (complete)
        svc.CompleteTween(index_);
    else
        svc.KillSlot(index_);
    --svc.depth;
    svc.Flush();
}

bool Tween::IsActive() const {
    const Slot* s = Live(index_, generation_);
    return s != nullptr && !s->muted;
}

bool Tween::IsPlaying() const {
    const Slot* s = Live(index_, generation_);
    if (s == nullptr || s->muted)
        return false;
    // A nested tween follows its sequence, whatever its own playing flag says.
    if (s->state == State::Nested) {
        const Seq& q = Svc().SeqAt(static_cast<uint32_t>(s->sequence));
        return q.playing;
    }
    return s->playing;
}

float Tween::Duration(bool includeLoops) const {
    const Slot* s = Live(index_, generation_);
    if (s == nullptr)
        return 0.0f;
    const float duration = s->duration;
    if (!includeLoops)
        return duration;
    // The delay is not part of the result. A 2 s tween with 3 loops gives 6, one that loops
    // forever gives infinity.
    if (s->loops < 0)
        return std::numeric_limits<float>::infinity();
    return duration * static_cast<float>(s->loops);
}

float Tween::Elapsed() const {
    const Slot* s = Live(index_, generation_);
    return s == nullptr ? 0.0f : static_cast<float>(Svc().HotAt(index_).elapsed);
}

const void* Tween::Target() const {
    const Slot* s = Live(index_, generation_);
    return s == nullptr ? nullptr : s->target;
}

}  // namespace Kelvara
