// The tweening service's pools: slots and sequence records, their allocation, kills and
// lookups. Playback is in tween_playback.cpp, the Tween handle in tween_handle.cpp, the
// Tweens:: calls in tweens.cpp and sequences in sequence.cpp; all share the Service of
// tween_detail.h.

#include "engine/tween/internal/tween_curves.h"
#include "engine/tween/internal/tween_detail.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace Kelvara {

using namespace TweenDetail;

namespace TweenDetail {

void WriteToStderr(std::string_view line) {
    // A string_view need not end in a zero byte, so the length is passed as the precision.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

Service& Svc() {
    // Built on the first call, which lets static initialisers elsewhere use the service whatever
    // their order.
    static Service service;
    return service;
}

Service::Service() : log(&WriteToStderr) {}

// Takes totals, not increments, and grows in whole blocks without ever shrinking. It must not be
// replaced by moving records, as references to them are held across callbacks.
void Service::EnsureCapacity(int tweens, int sequences) {
    while (static_cast<int>(slotBlocks.size()) * kSlotBlock < tweens) {
        const uint32_t first = static_cast<uint32_t>(slotBlocks.size()) * kSlotBlock;
        slotBlocks.push_back(std::make_unique<SlotBlock>());
        hotBlocks.push_back(std::make_unique<HotBlock>());
        freeSlots.reserve(freeSlots.size() + kSlotBlock);
        // Pushed from high to low, so that pop_back hands out the lowest index of the block first.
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
    // A record has at most one entry in each of these lists, so with this room reserved, starting
    // or killing one does not allocate.
    active.reserve(slots + seqs);
    pendingSlots.reserve(slots);
    pendingSeqs.reserve(seqs);
    freeSlots.reserve(slots);
    freeSeqs.reserve(seqs);
}

void Service::EnsureInitialised() {
    // The default rounds up to 8 blocks of 256 tweens and 4 blocks of 64 sequences, 2048 and 256
    // records.
    if (slotBlocks.empty())
        EnsureCapacity(2000, 200);
}

// Hands out a reset record still in state Free. The caller must set its state, since lookups and
// kills ignore it until then.
uint32_t Service::AllocSlot() {
    EnsureInitialised();
    // Killed records may be waiting to be freed, which can spare a new block, but not while a
    // callback might be running in one of them.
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
    // The generation outlives the reset. If a kill raised it from 4 to 5, the new user's handle
    // carries 5 and an old handle with 4 still fails to match.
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
    // Carried over as in AllocSlot, so handles to the record's earlier sequences stay dead.
    const uint32_t generation = q.generation;
    q.~Seq();
    ::new (&q) Seq();
    q.generation = generation;
    return index;
}

// Makes handles stale at once but leaves the callables and list links intact until Flush, so a
// walk standing on this slot can go on reading it.
void Service::KillSlot(uint32_t index) {
    Slot& s = SlotAt(index);
    // A second kill must not queue the index again, or Flush would put it on the free list twice
    // and two tweens would share one slot.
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
    // Entries belong to their sequence and die with it, without their onComplete being called.
    for (int32_t i = q.head; i >= 0; i = SlotAt(i).next)
        KillSlot(static_cast<uint32_t>(i));
}

void Service::Flush() {
    if (depth > 0)
        return;
    // Freed indices get reused, so their old entries have to go in the same Flush; otherwise a
    // reused record would be listed, and updated, twice.
    if (activeStale) {
        size_t w = 0;
        for (const uint32_t id : active) {
            const bool alive = (id & kSeqBit) ? SeqAt(id & ~kSeqBit).state == State::Running
                                              : SlotAt(id).state == State::Running;
            // Compacts in place and keeps creation order: 5, 7, 9 with 7 dead becomes 5, 9.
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
    // Before the first block exists this rejects every index, so lookups need no initialisation.
    if (index >= slotBlocks.size() * kSlotBlock)
        return nullptr;
    Slot& s = SlotAt(index);
    // Nested slots pass, so a tween's handle keeps working after it joins a sequence.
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

// Returns how many tweens and sequences matched. A sequence matched by its own target counts once
// and goes as a whole; otherwise its tweens are checked one by one and the sequence itself plays
// on.
int Service::KillTargets(std::span<const void* const> targets, bool complete) {
    EnsureInitialised();
    const auto matches = [&](const void* t) {
        // Records without a target never match, even if the list contains null.
        if (t == nullptr)
            return false;
        for (const void* x : targets)
            if (x == t)
                return true;
        return false;
    };
    int touched = 0;
    ++depth;
    // Fixed up front, so tweens that callbacks create during this pass are appended beyond it and
    // left alone. The raised depth keeps the positions from shifting.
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
        // A callback run while completing a nested tween may kill the whole sequence, which ends
        // the walk.
        for (int32_t it = q.head; it >= 0 && q.generation == generation;) {
            Slot& s = SlotAt(it);
            const int32_t next = s.next;
            // Tweens silenced earlier are skipped, so they are neither completed nor counted
            // again.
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

}  // namespace Kelvara
