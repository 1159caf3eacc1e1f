// TweenSequence: the timeline walk and the handle.
//
// A sequence keeps its entries (tweens and callbacks) in one list ordered by start time. Each
// update moves the loop time from `local` to `local + dt` and visits, in time order, the
// callbacks whose time lies in between and the tweens that overlap; a frame that reaches the
// end of a loop finishes it and carries the rest of its time into the next loop, so a loop
// boundary neither loses nor doubles time.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/tween/internal/tween_detail.h"

namespace Kelvara {

using namespace TweenDetail;

namespace TweenDetail {

namespace {

// Loop time to timeline time through the sequence's own ease.
float MapTime(const Seq& q, float local) {
    // The duration test also keeps the division below from dividing by zero in a sequence that has
    // no length yet.
    if (q.ease == Ease::Linear || q.duration <= 0.0f)
        return local;
    // With a duration of 4 and a local time of 1, the ease is evaluated at 0.25 and its result is
    // scaled back by 4.
    return q.duration * EvaluateEase(q.ease, local / q.duration);
}

// Puts one nested tween at `local` seconds after its place in the sequence, starting it first if
// its own delay is over. Completion is reported only on a forward walk, and at most once per loop.
void GotoNested(Service& svc, uint32_t index, double local, bool forward) {
    Slot& s = svc.SlotAt(index);
    if (s.muted) {
        // A muted tween sets nothing, but it still counts as finished once its span has passed, so
        // WalkForward stops visiting it for the rest of the loop.
        if (forward && local >= s.span - kTimeEpsilon)
            s.completedInLoop = true;
        return;
    }
    // Starting or applying the tween can run user code that kills it. The kill raises the
    // generation at once, so a changed value means this slot must not be touched further.
    const uint32_t generation = s.generation;
    if (!s.started) {
        if (local < s.delay)
            return;  // still in its delay
        svc.StartSlot(index);
        if (s.generation != generation)
            return;
    }
    // ApplyAt counts from the end of the tween's delay: a tween placed at 1 with a delay of 0.5,
    // visited at timeline time 2, has a local time of 1 and is applied at 0.5.
    const bool done = svc.ApplyAt(index, local - s.delay);
    if (s.generation != generation)
        return;
    if (forward && done && !s.completedInLoop) {
        s.completedInLoop = true;
        if (s.onComplete) {
            // While depth is above zero, killed records are only queued, so a callback that kills
            // its own tween does not destroy the callable it is running in.
            ++svc.depth;
            s.onComplete();
            --svc.depth;
        }
    }
}

// Marked as run before it runs: a callback that completes its own sequence walks the rest of
// the loop from inside this walk, and must neither run itself again nor the callbacks before it.
void RunCallback(Service& svc, Slot& s) {
    s.completedInLoop = true;
    if (s.muted || !s.onComplete)
        return;
    ++svc.depth;
    s.onComplete();
    --svc.depth;
}

// Forward through the timeline: callbacks in (from, to], tweens that have begun by `to`.
// False when a callback killed the sequence.
bool WalkForward(Service& svc, uint32_t qi, float from, float to) {
    // The reference stays usable across callbacks, even when they create tweens, because pool
    // blocks do not move. Only the generation tells whether the sequence is still the same one.
    Seq& q = svc.SeqAt(qi);
    const uint32_t generation = q.generation;
    for (int32_t it = q.head; it >= 0;) {
        Slot& s = svc.SlotAt(static_cast<uint32_t>(it));
        const int32_t next = s.next;
        // The list is ordered by `at`, so no later entry can have begun either.
        if (s.at > to)
            break;
        if (s.item == Item::Callback) {
            // The interval is open at `from`: a callback that ran at the end of the previous frame
            // is not due again when this frame starts from that same time.
            if (s.at > from && !s.completedInLoop)
                RunCallback(svc, s);
        } else if (!s.completedInLoop) {
            // Tweens are not compared with `from`. One that begins and ends between two frames is
            // therefore still visited once, with a local time past its span, and so reaches its
            // end value and its onComplete.
            GotoNested(svc, static_cast<uint32_t>(it), static_cast<double>(to) - s.at, true);
        }
        if (q.generation != generation)
            return false;
        it = next;
    }
    return true;
}

// Backward through the timeline (a yoyo loop): callbacks in [to, from), tweens overlapping.
bool WalkBackward(Service& svc, uint32_t qi, float from, float to) {
    Seq& q = svc.SeqAt(qi);
    const uint32_t generation = q.generation;
    // There is no early exit here: the list is sorted by start, not by end, so a long tween near
    // the head can still overlap the interval.
    for (int32_t it = q.tail; it >= 0;) {
        Slot& s = svc.SlotAt(static_cast<uint32_t>(it));
        const int32_t prev = s.prev;
        if (s.item == Item::Callback) {
            // Open at `from` and closed at `to`. In a yoyo of 2 seconds, a callback at 2 ran as
            // the forward loop ended and is not repeated at the turn, while one at 0 runs when the
            // backward loop arrives there.
            if (s.at < from && s.at >= to && !s.completedInLoop)
                RunCallback(svc, s);
        } else if (s.at <= from && s.at + s.span >= to) {
            // Going back past a tween's beginning holds it there: for a tween at 1 and a `to` of
            // 0.5, the difference of -0.5 becomes 0.
            GotoNested(svc, static_cast<uint32_t>(it),
                       std::max(0.0, static_cast<double>(to) - s.at), false);
        }
        if (q.generation != generation)
            return false;
        it = prev;
    }
    return true;
}

// Turns two loop times into timeline times and picks the direction. Returns false when the
// sequence died on the way, and the caller must then leave the record alone.
bool Walk(Service& svc, uint32_t qi, float fromLocal, float toLocal) {
    const Seq& q = svc.SeqAt(qi);
    const bool backwards = q.loopType == LoopType::Yoyo && (q.loopIndex & 1) != 0;
    if (!backwards) {
        // The -1 of a fresh loop bypasses the ease and stays below zero, since a callback at 0
        // runs only if its time is greater than `from`.
        const float from = fromLocal < 0.0f ? -1.0f : MapTime(q, fromLocal);
        return WalkForward(svc, qi, from, MapTime(q, toLocal));
    }
    // Odd yoyo loops mirror the time before easing it. With a duration of 3 and a linear ease,
    // loop time 0.5 to 1 walks the timeline from 2.5 down to 2.
    const float from = MapTime(q, q.duration - std::max(fromLocal, 0.0f));
    return WalkBackward(svc, qi, from, MapTime(q, q.duration - toLocal));
}

// Makes all entries due again for the next loop. A restart goes back to -1 so that callbacks at 0
// run again; a yoyo continues from 0, because the callback at the turning point has just run.
void BeginLoop(Service& svc, uint32_t qi) {
    Seq& q = svc.SeqAt(qi);
    const bool restart = q.loopType == LoopType::Restart;
    // A restarted loop plays its tweens afresh: each reads its start value again.
    q.local = restart ? -1.0 : 0.0;
    for (int32_t it = q.head; it >= 0; it = svc.SlotAt(static_cast<uint32_t>(it)).next) {
        Slot& s = svc.SlotAt(static_cast<uint32_t>(it));
        s.completedInLoop = false;
        if (restart)
            s.started = false;
    }
}

// Moves the callback out and kills the record before calling it, so inside onComplete the handle
// is already inactive and another Kill(true) finds nothing to complete.
void FinishSeq(Service& svc, uint32_t qi) {
    Seq& q = svc.SeqAt(qi);
    TweenCallback done = std::move(q.onComplete);
    svc.KillSeqRecord(qi);
    if (done) {
        ++svc.depth;
        done();
        --svc.depth;
    }
}

// `started` is set before onStart runs. A callback that completes the sequence therefore does not
// start it a second time, and one that tries to add entries is refused.
void StartSeq(Service& svc, uint32_t qi) {
    Seq& q = svc.SeqAt(qi);
    q.started = true;
    q.delayLeft = 0.0f;
    if (q.onStart) {
        ++svc.depth;
        q.onStart();
        --svc.depth;
    }
}

void Advance(Service& svc, uint32_t qi, double dt) {
    Seq& q = svc.SeqAt(qi);
    const uint32_t generation = q.generation;
    const float duration = q.duration;
    if (duration <= 0.0f) {  // nothing but entries at 0
        // A sequence without length finishes after a single pass whatever its loop count, as
        // looping would never use up any time.
        if (!Walk(svc, qi, static_cast<float>(q.local), 0.0f))
            return;
        FinishSeq(svc, qi);
        return;
    }
    double remaining = dt;
    for (int guard = 0;; ++guard) {
        const double here = std::max(q.local, 0.0);
        const double room = duration - here;
        // Stopping within a microsecond of the end counts as reaching it, so rounding in the
        // summed frame times does not postpone the end to another frame.
        const bool reachesEnd = remaining >= room - kTimeEpsilon;
        const double to = reachesEnd ? duration : here + remaining;
        if (!Walk(svc, qi, static_cast<float>(q.local), static_cast<float>(to)))
            return;
        if (!reachesEnd) {
            q.local = to;
            break;
        }
        remaining = std::max(0.0, remaining - room);
        ++q.loopIndex;
        // A loop count of -1 fails the first test, so such a sequence carries on until it is
        // killed.
        if (q.loops > 0 && q.loopIndex >= q.loops) {
            FinishSeq(svc, qi);
            return;
        }
        BeginLoop(svc, qi);
        if (guard > 100000)  // a tiny loop in a huge frame: drop the rest
            break;
    }
    // Called once per update however many loops were crossed, and not in the update that finishes
    // the sequence.
    if (q.onUpdate && q.generation == generation) {
        ++svc.depth;
        q.onUpdate();
        --svc.depth;
    }
}

bool HasStarted(const Seq& q) {
    return q.started || q.elapsed > 0.0;
}

// Searches from the tail, so appending is quick, and stops at the first entry that is not later.
// Entries with equal times thus keep the order in which they were added: a new one at 1 goes
// behind an existing one at 1.
void Link(Service& svc, uint32_t qi, uint32_t index) {
    Seq& q = svc.SeqAt(qi);
    Slot& s = svc.SlotAt(index);
    int32_t after = q.tail;
    while (after >= 0 && svc.SlotAt(static_cast<uint32_t>(after)).at > s.at)
        after = svc.SlotAt(static_cast<uint32_t>(after)).prev;
    s.prev = after;
    s.next = after >= 0 ? svc.SlotAt(static_cast<uint32_t>(after)).next : q.head;
    if (s.next >= 0)
        svc.SlotAt(static_cast<uint32_t>(s.next)).prev = static_cast<int32_t>(index);
    else
        q.tail = static_cast<int32_t>(index);
    if (after >= 0)
        svc.SlotAt(static_cast<uint32_t>(after)).next = static_cast<int32_t>(index);
    else
        q.head = static_cast<int32_t>(index);
    s.sequence = static_cast<int32_t>(qi);
    // Only ever lengthens the sequence, which preserves a trailing interval when an entry is
    // inserted earlier.
    q.duration = std::max(q.duration, s.at + s.span);
}

}  // namespace

void Service::UpdateSeq(uint32_t index, float dt) {
    Seq& q = SeqAt(index);
    if (q.state != State::Running || !q.playing)
        return;
    const uint32_t generation = q.generation;
    if (q.delayLeft > 0.0f) {
        q.delayLeft -= dt;
        if (q.delayLeft > 0.0f)
            return;
        // The part of the frame beyond the delay is played at once: with 0.1 left and a dt of
        // 0.25, the sequence starts and advances by 0.15.
        dt = -q.delayLeft;
        q.delayLeft = 0.0f;
    }
    if (!q.started) {
        StartSeq(*this, index);
        if (q.generation != generation)
            return;
    }
    q.elapsed += dt;
    Advance(*this, index, dt);
}

// Jumps to the end of the current loop and finishes there; further loops are not played. A
// sequence still in its delay is started first, so onStart precedes the callbacks of its entries.
void Service::CompleteSeq(uint32_t index) {
    Seq& q = SeqAt(index);
    const uint32_t generation = q.generation;
    if (!q.started) {
        StartSeq(*this, index);
        if (q.generation != generation)
            return;
    }
    if (!Walk(*this, index, static_cast<float>(q.local), q.duration))
        return;
    FinishSeq(*this, index);
}

}  // namespace TweenDetail

// ---- TweenSequence handle -------------------------------------------------------------------
namespace {

Seq* LiveSeq(uint32_t index, uint32_t generation) {
    return Svc().FindSeq(index, generation);
}

// A sequence waiting out its delay has neither started nor gained elapsed time, so it can still be
// extended.
bool RefuseIfStarted(const Seq& q) {
    if (!HasStarted(q))
        return false;
    Tweens::WriteLog(
        "tween: cannot add to a sequence that has already started playing; build it first");
    return true;
}

}  // namespace

TweenSequence& TweenSequence::Insert(float atSeconds, Tween tween) {
    Service& svc = Svc();
    Seq* q = LiveSeq(index_, generation_);
    if (q == nullptr || RefuseIfStarted(*q))
        return *this;
    const uint32_t ti = TweenAccess::Index(tween);
    Slot* s = svc.Find(ti, TweenAccess::Generation(tween));
    if (s == nullptr)
        return *this;  // already gone: nothing to place
    if (s->state == State::Nested) {
        Tweens::WriteLog("tween: this tween is already in a sequence; not added again");
        return *this;
    }
    if (s->started || svc.HotAt(ti).elapsed > 0.0) {
        Tweens::WriteLog("tween: a tween that has started playing cannot go into a sequence");
        return *this;
    }
    if (s->loops < 0) {
        Tweens::WriteLog(
            "tween: a tween that loops forever cannot go into a sequence; it plays "
            "once there");
        s->loops = 1;
    }
    // Written as a negated comparison so that NaN, like a negative time, becomes 0.
    if (!(atSeconds >= 0.0f))
        atSeconds = 0.0f;
    s->state = State::Nested;
    // The tween's old entry in `active` remains until the next Flush, which drops it because a
    // nested slot is not Running.
    svc.activeStale = true;  // no longer runs on its own
    svc.RefreshFast(ti);
    s->at = atSeconds;
    // Taken from the tween's present settings, after an endless loop count was reduced to 1, which
    // would otherwise give a negative length.
    s->span = s->delay + s->duration * static_cast<float>(s->loops);
    Link(svc, index_, ti);
    q->lastAt = atSeconds;
    return *this;
}

TweenSequence& TweenSequence::Append(Tween tween) {
    // The duration includes trailing intervals: after a 1 s tween and an interval of 0.5, the next
    // one is placed at 1.5.
    if (Seq* q = LiveSeq(index_, generation_))
        Insert(q->duration, tween);
    return *this;
}

TweenSequence& TweenSequence::Join(Tween tween) {
    if (Seq* q = LiveSeq(index_, generation_)) {
        // The start of the last placed entry, which AppendInterval does not move. After appending
        // tweens of 1 s and 2 s, a joined tween begins at 1 beside the second.
        const float at = q->lastAt;
        Insert(at, tween);
        q->lastAt = at;
    }
    return *this;
}

TweenSequence& TweenSequence::AppendInterval(float seconds) {
    Seq* q = LiveSeq(index_, generation_);
    if (q == nullptr || RefuseIfStarted(*q))
        return *this;
    // With 0 as the first argument, std::max also returns 0 for NaN.
    q->duration += std::max(0.0f, seconds);
    return *this;
}

TweenSequence& TweenSequence::PrependInterval(float seconds) {
    Service& svc = Svc();
    Seq* q = LiveSeq(index_, generation_);
    if (q == nullptr || RefuseIfStarted(*q))
        return *this;
    seconds = std::max(0.0f, seconds);
    // All entries shift by the same amount, so their order holds and nothing needs relinking.
    for (int32_t it = q->head; it >= 0; it = svc.SlotAt(static_cast<uint32_t>(it)).next)
        svc.SlotAt(static_cast<uint32_t>(it)).at += seconds;
    q->duration += seconds;
    q->lastAt += seconds;
    return *this;
}

TweenSequence& TweenSequence::InsertCallback(float atSeconds, TweenCallback callback) {
    Service& svc = Svc();
    Seq* q = LiveSeq(index_, generation_);
    if (q == nullptr || RefuseIfStarted(*q))
        return *this;
    const uint32_t ci = svc.AllocSlot();
    q = LiveSeq(index_, generation_);  // still valid: blocks never move
    Slot& s = svc.SlotAt(ci);
    // The slot is never put in `active`; only the sequence's walk reaches it. Its span stays 0, so
    // it extends the duration no further than its own time.
    s.state = State::Nested;
    s.item = Item::Callback;
    s.at = atSeconds >= 0.0f ? atSeconds : 0.0f;
    s.onComplete = std::move(callback);
    Link(svc, index_, ci);
    q->lastAt = s.at;
    return *this;
}

TweenSequence& TweenSequence::AppendCallback(TweenCallback callback) {
    if (Seq* q = LiveSeq(index_, generation_))
        InsertCallback(q->duration, std::move(callback));
    return *this;
}

TweenSequence& TweenSequence::SetLoops(int loops, LoopType type) {
    if (Seq* q = LiveSeq(index_, generation_)) {
        q->loops = loops < 0 ? -1 : std::max(loops, 1);
        q->loopType = type;
    }
    return *this;
}

TweenSequence& TweenSequence::SetEase(Ease ease) {
    if (Seq* q = LiveSeq(index_, generation_))
        q->ease = ease;
    return *this;
}

TweenSequence& TweenSequence::SetDelay(float seconds) {
    if (Seq* q = LiveSeq(index_, generation_)) {
        q->delay = std::max(0.0f, seconds);
        // Calling this during the delay begins the full wait again; after the start it no longer
        // affects playback.
        if (!q->started)
            q->delayLeft = q->delay;
    }
    return *this;
}

TweenSequence& TweenSequence::SetTarget(const void* target) {
    if (Seq* q = LiveSeq(index_, generation_))
        q->target = target;
    return *this;
}

TweenSequence& TweenSequence::OnComplete(TweenCallback callback) {
    if (Seq* q = LiveSeq(index_, generation_))
        q->onComplete = std::move(callback);
    return *this;
}

TweenSequence& TweenSequence::OnUpdate(TweenCallback callback) {
    if (Seq* q = LiveSeq(index_, generation_))
        q->onUpdate = std::move(callback);
    return *this;
}

TweenSequence& TweenSequence::OnStart(TweenCallback callback) {
    if (Seq* q = LiveSeq(index_, generation_))
        q->onStart = std::move(callback);
    return *this;
}

TweenSequence& TweenSequence::Play() {
    if (Seq* q = LiveSeq(index_, generation_))
        q->playing = true;
    return *this;
}

TweenSequence& TweenSequence::Pause() {
    if (Seq* q = LiveSeq(index_, generation_))
        q->playing = false;
    return *this;
}

void TweenSequence::Kill(bool complete) {
    Service& svc = Svc();
    if (LiveSeq(index_, generation_) == nullptr)
        return;
    // Keeps the records from being freed while they are completed or killed. When called from
    // inside a callback, depth is still above zero afterwards and the Flush below leaves the work
    // to an outer one.
    ++svc.depth;
    if (complete)
        svc.CompleteSeq(index_);
    else
        svc.KillSeqRecord(index_);
    --svc.depth;
    svc.Flush();
}

bool TweenSequence::IsActive() const {
    return LiveSeq(index_, generation_) != nullptr;
}

bool TweenSequence::IsPlaying() const {
    const Seq* q = LiveSeq(index_, generation_);
    // Also true during the delay, since only Pause clears the flag.
    return q != nullptr && q->playing;
}

float TweenSequence::Duration(bool includeLoops) const {
    const Seq* q = LiveSeq(index_, generation_);
    if (q == nullptr)
        return 0.0f;
    if (!includeLoops)
        return q->duration;
    if (q->loops < 0)
        return std::numeric_limits<float>::infinity();
    return q->duration * static_cast<float>(q->loops);
}

float TweenSequence::Elapsed() const {
    const Seq* q = LiveSeq(index_, generation_);
    // Leaves out the delay but counts finished loops: half a second into the third loop of a 2 s
    // sequence gives 4.5.
    return q == nullptr ? 0.0f : static_cast<float>(q->elapsed);
}

namespace Tweens {

TweenSequence Sequence() {
    Service& svc = Svc();
    const uint32_t index = svc.AllocSeq();
    Seq& q = svc.SeqAt(index);
    q.state = State::Running;
    // The sequence is live from here on, so its entries have to be added before an update starts
    // it.
    svc.active.push_back(index | kSeqBit);
    return TweenAccess::MakeSequence(index, q.generation);
}

}  // namespace Tweens

}  // namespace Kelvara
