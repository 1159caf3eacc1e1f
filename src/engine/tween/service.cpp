// The tweening service: pools, the per-frame update, kills, and the Tween handle.
// Sequences are in sequence.cpp; both share the Service of tween_detail.h.

#include "engine/tween/internal/tween_curves.h"
#include "engine/tween/internal/tween_detail.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace Kelvara {

using namespace TweenDetail;

namespace TweenDetail {

namespace {
void WriteToStderr(std::string_view line) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}
}  // namespace

Service& Svc() {
    static Service service;
    return service;
}

Service::Service() : log(&WriteToStderr) {}

void Service::EnsureCapacity(int tweens, int sequences) {
    while (static_cast<int>(slotBlocks.size()) * kSlotBlock < tweens) {
        const uint32_t first = static_cast<uint32_t>(slotBlocks.size()) * kSlotBlock;
        slotBlocks.push_back(std::make_unique<SlotBlock>());
        hotBlocks.push_back(std::make_unique<HotBlock>());
        freeSlots.reserve(freeSlots.size() + kSlotBlock);
        for (uint32_t i = kSlotBlock; i-- > 0;)
            freeSlots.push_back(first + i);
    }
    while (static_cast<int>(seqBlocks.size()) * kSeqBlock < sequences) {
        const uint32_t first = static_cast<uint32_t>(seqBlocks.size()) * kSeqBlock;
        seqBlocks.push_back(std::make_unique<SeqBlock>());
        freeSeqs.reserve(freeSeqs.size() + kSeqBlock);
        for (uint32_t i = kSeqBlock; i-- > 0;)
            freeSeqs.push_back(first + i);
    }
    const size_t slots = slotBlocks.size() * kSlotBlock;
    const size_t seqs = seqBlocks.size() * kSeqBlock;
    active.reserve(slots + seqs);
    pendingSlots.reserve(slots);
    pendingSeqs.reserve(seqs);
    freeSlots.reserve(slots);
    freeSeqs.reserve(seqs);
}

void Service::EnsureInitialised() {
    if (slotBlocks.empty())
        EnsureCapacity(2000, 200);
}

uint32_t Service::AllocSlot() {
    EnsureInitialised();
    if (freeSlots.empty() && depth == 0)
        Flush();
    if (freeSlots.empty()) {  // rare, so every growth says so
        Tweens::WriteLog("tween: more than " + std::to_string(slotBlocks.size() * kSlotBlock) +
                         " tweens at once; the pool grows (preset a larger capacity with "
                         "Tweens::SetCapacity)");
        EnsureCapacity(static_cast<int>(slotBlocks.size() + 1) * kSlotBlock,
                       static_cast<int>(seqBlocks.size()) * kSeqBlock);
    }
    const uint32_t index = freeSlots.back();
    freeSlots.pop_back();
    Slot& s = SlotAt(index);
    const uint32_t generation = s.generation;
    s.~Slot();
    ::new (&s) Slot();
    s.generation = generation;
    Hot& h = HotAt(index);
    h.~Hot();
    ::new (&h) Hot();
    h.ease = defaultEase;
    return index;
}

uint32_t Service::AllocSeq() {
    EnsureInitialised();
    if (freeSeqs.empty() && depth == 0)
        Flush();
    if (freeSeqs.empty()) {
        Tweens::WriteLog("tween: more than " + std::to_string(seqBlocks.size() * kSeqBlock) +
                         " sequences at once; the pool grows (preset a larger capacity with "
                         "Tweens::SetCapacity)");
        EnsureCapacity(static_cast<int>(slotBlocks.size()) * kSlotBlock,
                       static_cast<int>(seqBlocks.size() + 1) * kSeqBlock);
    }
    const uint32_t index = freeSeqs.back();
    freeSeqs.pop_back();
    Seq& q = SeqAt(index);
    const uint32_t generation = q.generation;
    q.~Seq();
    ::new (&q) Seq();
    q.generation = generation;
    return index;
}

void Service::KillSlot(uint32_t index) {
    Slot& s = SlotAt(index);
    if (s.state == State::Free || s.state == State::Dead)
        return;
    s.state = State::Dead;
    ++s.generation;
    HotAt(index).fast = kSlow;
    activeStale = true;
    pendingSlots.push_back(index);
}

void Service::KillSeqRecord(uint32_t index) {
    Seq& q = SeqAt(index);
    if (q.state != State::Running)
        return;
    q.state = State::Dead;
    ++q.generation;
    activeStale = true;
    pendingSeqs.push_back(index);
    for (int32_t i = q.head; i >= 0; i = SlotAt(i).next)
        KillSlot(static_cast<uint32_t>(i));
}

void Service::Flush() {
    if (depth > 0)
        return;
    if (activeStale) {
        size_t w = 0;
        for (const uint32_t id : active) {
            const bool alive = (id & kSeqBit) ? SeqAt(id & ~kSeqBit).state == State::Running
                                              : SlotAt(id).state == State::Running;
            if (alive)
                active[w++] = id;
        }
        active.resize(w);
        activeStale = false;
    }
    // Freeing destroys stored callables: only here, where none of them is running.
    for (const uint32_t index : pendingSlots) {
        Slot& s = SlotAt(index);
        HotAt(index).setter.Reset();
        s.getter.Reset();
        s.onUpdate.Reset();
        s.onComplete.Reset();
        s.onStart.Reset();
        s.state = State::Free;
        freeSlots.push_back(index);
    }
    pendingSlots.clear();
    for (const uint32_t index : pendingSeqs) {
        Seq& q = SeqAt(index);
        q.onComplete.Reset();
        q.onUpdate.Reset();
        q.onStart.Reset();
        q.state = State::Free;
        freeSeqs.push_back(index);
    }
    pendingSeqs.clear();
}

Slot* Service::Find(uint32_t index, uint32_t generation) {
    if (index >= slotBlocks.size() * kSlotBlock)
        return nullptr;
    Slot& s = SlotAt(index);
    if (s.generation != generation || s.state == State::Free || s.state == State::Dead)
        return nullptr;
    return &s;
}

Seq* Service::FindSeq(uint32_t index, uint32_t generation) {
    if (index >= seqBlocks.size() * kSeqBlock)
        return nullptr;
    Seq& q = SeqAt(index);
    if (q.generation != generation || q.state != State::Running)
        return nullptr;
    return &q;
}

namespace {

Vec4 Combine(TweenValueKind kind, const Vec4& start, const Vec4& offset) {
    if (kind == TweenValueKind::Quat) {
        const Quat q =
            Quat(start.w, start.x, start.y, start.z) * Quat(offset.w, offset.x, offset.y, offset.z);
        return {q.x, q.y, q.z, q.w};
    }
    return start + offset;
}

Vec4 Interpolate(TweenValueKind kind, const Vec4& a, const Vec4& b, float e) {
    switch (kind) {
        case TweenValueKind::Quat: {
            const Quat q = glm::slerp(Quat(a.w, a.x, a.y, a.z), Quat(b.w, b.x, b.y, b.z), e);
            return {q.x, q.y, q.z, q.w};
        }
        case TweenValueKind::Custom:
            return Vec4(e);
        default:
            return a + (b - a) * e;
    }
}

}  // namespace

void Service::StartSlot(uint32_t index) {
    Slot& s = SlotAt(index);
    Hot& h = HotAt(index);
    const uint32_t generation = s.generation;
    s.started = true;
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
    if (s.onUpdate && s.generation == generation) {
        ++depth;
        s.onUpdate();
        --depth;
    }
}

bool Service::ApplyAt(uint32_t index, double position) {
    Slot& s = SlotAt(index);
    const double duration = s.duration;
    if (duration <= 0.0) {
        ApplyProgress(index, s.loops > 0 ? s.loops - 1 : 0, 1.0f);
        return true;
    }
    if (s.loops > 0 && position >= duration * s.loops - kTimeEpsilon) {
        ApplyProgress(index, s.loops - 1, 1.0f);
        return true;
    }
    if (position < 0)
        position = 0;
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

// Ease, interpolate, set: all that a tween does in the middle of a loop. Update keeps the
// callback depth above zero, so a setter may kill tweens without anything being freed.
[[gnu::always_inline]] inline void ApplyRunning(Hot& h, bool backward) {
    float t = static_cast<float>(h.loopTime) * h.invDuration;
    if (backward)
        t = 1.0f - t;
    const float e = h.ease == Ease::Linear ? t : EaseCurve(h.ease, t);
    Vec4 value;
    if (h.kind == TweenValueKind::Custom)
        value = Vec4(e);
    else if (h.kind == TweenValueKind::Quat)
        value = Interpolate(h.kind, h.start, h.end, e);
    else
        value = h.start + (h.end - h.start) * e;
    h.setter(TweenFrame{value, h.start, h.end, e});
}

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
        dt = -s.delayLeft;
        s.delayLeft = 0.0f;
    }
    if (!s.started) {
        StartSlot(index);
        if (s.generation != generation)
            return;
    }
    h.elapsed += dt;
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
        const double passed = std::floor((h.loopTime + kTimeEpsilon) / s.duration);
        s.loopIndex += static_cast<int32_t>(passed);
        h.loopTime = std::max(0.0, h.loopTime - passed * s.duration);
    }
    if (h.setter)
        ApplyRunning(h, s.loopType == LoopType::Yoyo && (s.loopIndex & 1) != 0);
    if (s.hasOnUpdate && s.generation == generation)
        s.onUpdate();
    if (s.generation == generation)
        RefreshFast(index);
}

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
    s.muted = true;
    RefreshFast(index);
}

int Service::KillTargets(std::span<const void* const> targets, bool complete) {
    EnsureInitialised();
    const auto matches = [&](const void* t) {
        if (t == nullptr)
            return false;
        for (const void* x : targets)
            if (x == t)
                return true;
        return false;
    };
    int touched = 0;
    ++depth;
    const size_t n = active.size();
    for (size_t i = 0; i < n; ++i) {
        const uint32_t id = active[i];
        if ((id & kSeqBit) == 0) {
            Slot& s = SlotAt(id);
            if (s.state != State::Running || !matches(s.target))
                continue;
            ++touched;
            if (complete)
                CompleteTween(id);
            else
                KillSlot(id);
            continue;
        }
        const uint32_t qi = id & ~kSeqBit;
        Seq& q = SeqAt(qi);
        if (q.state != State::Running)
            continue;
        if (matches(q.target)) {
            ++touched;
            if (complete)
                CompleteSeq(qi);
            else
                KillSeqRecord(qi);
            continue;
        }
        const uint32_t generation = q.generation;
        for (int32_t it = q.head; it >= 0 && q.generation == generation;) {
            Slot& s = SlotAt(it);
            const int32_t next = s.next;
            if (s.item == Item::Tween && !s.muted && matches(s.target)) {
                ++touched;
                MuteNested(static_cast<uint32_t>(it), complete);
            }
            it = next;
        }
    }
    --depth;
    Flush();
    return touched;
}

}  // namespace TweenDetail

// ---- Tween handle ---------------------------------------------------------------------------
namespace {
Slot* Live(uint32_t index, uint32_t generation) {
    return Svc().Find(index, generation);
}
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
        s->delay = std::max(0.0f, seconds);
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
        s->loops = loops < 0 ? -1 : std::max(loops, 1);
        s->loopType = type;
        Svc().RefreshFast(index_);
    }
    return *this;
}

Tween& Tween::SetRelative(bool relative) {
    if (Slot* s = Live(index_, generation_)) {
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
    ++svc.depth;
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

// ---- The service ----------------------------------------------------------------------------
namespace Tweens {

void SetCapacity(int tweens, int sequences) {
    Svc().EnsureCapacity(std::max(tweens, 1), std::max(sequences, 1));
}

void Update(float dt) {
    Service& svc = Svc();
    if (!(dt >= 0.0f))  // negative or NaN: a broken clock must not run tweens backwards
        dt = 0.0f;
    const double step = dt;
    ++svc.depth;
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
    Svc().log = handler != nullptr ? handler : &WriteToStderr;
}

void WriteLog(std::string_view line) {
    Svc().log(line);
}

Tween Make(const void* target, TweenValueKind kind, TweenGetter getter, TweenSetter setter,
           Vec4 end, float duration) {
    Service& svc = Svc();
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
    h.loopLimit = static_cast<double>(duration) - kTimeEpsilon;
    h.invDuration = duration > 0.0f ? 1.0f / duration : 0.0f;
    h.end = end;
    h.setter = std::move(setter);
    svc.active.push_back(index);
    return TweenAccess::MakeTween(index, s.generation);
}

}  // namespace Tweens

}  // namespace Kelvara
