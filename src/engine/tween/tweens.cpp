// The Tweens:: calls: capacity, the frame update, kill-all and kills by target, the log.

#include "engine/tween/internal/tween_apply.h"
#include "engine/tween/internal/tween_curves.h"
#include "engine/tween/internal/tween_detail.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace Kelvara {

using namespace TweenDetail;

// ---- The service ----------------------------------------------------------------------------
namespace Tweens {

// Drives every tween and sequence through one shared Service. Make fills a slot and appends it to
// the active list; Update and KillAll walk that list, where kSeqBit marks an id as a sequence and
// its absence as a tween slot. Both raise the depth count while user callbacks may run and call
// Flush once it has dropped. Capacities below 1 are raised to 1.
void SetCapacity(int tweens, int sequences) {
    Svc().EnsureCapacity(std::max(tweens, 1), std::max(sequences, 1));
}

void Update(float dt) {
    Service& svc = Svc();
    if (!(dt >= 0.0f))  // negative or NaN: a broken clock must not run tweens backwards
        dt = 0.0f;
    const double step = dt;
    ++svc.depth;
    // The count is taken before the loop, so tweens that callbacks add wait for the next frame.
    // Access is by index because an append may move the vector's storage.
    const size_t n = svc.active.size();
    for (size_t i = 0; i < n; ++i) {
        const uint32_t id = svc.active[i];
        if (id & kSeqBit) {
            svc.UpdateSeq(id & ~kSeqBit, dt);
            continue;
        }
        // The common case: in the middle of a loop. Anything else (a delay, the end of a
        // loop, an update callback, a paused or silenced tween) takes the full path.
        Hot& h = svc.HotAt(id);
        const uint8_t fast = h.fast;
        // Kept in a local until the fast path is certain: UpdateTween adds the frame time itself,
        // so storing it early would count it twice.
        const double loopTime = h.loopTime + step;
        if (fast != kSlow && loopTime < h.loopLimit) {
            h.loopTime = loopTime;
            h.elapsed += step;
            ApplyRunning(h, fast == kBackward);
            continue;
        }
        svc.UpdateTween(id, dt);
    }
    --svc.depth;
    svc.Flush();
}

// Tweens created by callbacks during the walk lie past the saved count and survive.
void KillAll(bool complete) {
    Service& svc = Svc();
    ++svc.depth;
    const size_t n = svc.active.size();
    for (size_t i = 0; i < n; ++i) {
        const uint32_t id = svc.active[i];
        if (id & kSeqBit) {
            const uint32_t qi = id & ~kSeqBit;
            if (svc.SeqAt(qi).state != State::Running)
                continue;
            if (complete)
                svc.CompleteSeq(qi);
            else
                svc.KillSeqRecord(qi);
        } else {
            // An earlier callback in this walk may already have ended this entry, so its state is
            // checked first.
            if (svc.SlotAt(id).state != State::Running)
                continue;
            if (complete)
                svc.CompleteTween(id);
            else
                svc.KillSlot(id);
        }
    }
    --svc.depth;
    svc.Flush();
}

int Kill(const void* target, bool complete) {
    const void* const targets[1] = {target};
    return Svc().KillTargets(targets, complete);
}

int Kill(std::span<const void* const> targets, bool complete) {
    return Svc().KillTargets(targets, complete);
}

// Counts by state because the list can still hold entries that have ended. Tweens inside a
// sequence are not Running, so they add nothing of their own.
int ActiveCount() {
    Service& svc = Svc();
    int count = 0;
    for (const uint32_t id : svc.active) {
        const bool alive = (id & kSeqBit) ? svc.SeqAt(id & ~kSeqBit).state == State::Running
                                          : svc.SlotAt(id).state == State::Running;
        count += alive ? 1 : 0;
    }
    return count;
}

Ease DefaultEase() {
    return Svc().defaultEase;
}

void SetDefaultEase(Ease ease) {
    Svc().defaultEase = ease;
}

void SetLogHandler(LogHandler handler) {
    // Null brings back the stderr writer, so WriteLog can call the handler without a check.
    Svc().log = handler != nullptr ? handler : &WriteToStderr;
}

void WriteLog(std::string_view line) {
    Svc().log(line);
}

Tween Make(const void* target, TweenValueKind kind, TweenGetter getter, TweenSetter setter,
           Vec4 end, float duration) {
    Service& svc = Svc();
    // The negated comparison catches NaN along with negative values; isfinite catches infinity.
    if (!(duration >= 0.0f) || !std::isfinite(duration)) {
        WriteLog("tween: a duration of " + std::to_string(duration) +
                 " s is not a length of time; the tween completes at once");
        duration = 0.0f;
    }
    const uint32_t index = svc.AllocSlot();
    Slot& s = svc.SlotAt(index);
    Hot& h = svc.HotAt(index);
    s.state = State::Running;
    s.target = target;
    s.getter = std::move(getter);
    h.kind = kind;
    s.duration = duration;
    // Slightly less than the duration, so the frame that reaches the loop's end leaves the fast
    // path and UpdateTween handles the boundary.
    h.loopLimit = static_cast<double>(duration) - kTimeEpsilon;
    // Guards the division for zero durations; 0.5 s gives 2.
    h.invDuration = duration > 0.0f ? 1.0f / duration : 0.0f;
    h.end = end;
    h.setter = std::move(setter);
    svc.active.push_back(index);
    // The getter has not been called yet; the start value is read when the tween starts. The
    // generation lets the handle notice later that its tween is gone.
    return TweenAccess::MakeTween(index, s.generation);
}

}  // namespace Tweens

}  // namespace Kelvara
