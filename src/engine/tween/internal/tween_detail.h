#pragma once
// Inside the tweening service: the pooled records behind the Tween and TweenSequence handles.
// Only src/engine/tween/*.cpp include this.

#include <memory>
#include <string_view>
#include <vector>

#include "engine/tween/tween.h"

namespace Kelvara::TweenDetail {

enum class State : uint8_t { Free, Running, Nested, Dead };
enum class Item : uint8_t { Tween, Callback };

inline constexpr double kTimeEpsilon = 1e-6;

// What the per-frame update of a running tween reads and writes, packed into two cache lines
// per tween and kept apart from the rest of its record (Slot), so that thousands of running
// tweens stream through the cache. Indexed like the slots.
struct alignas(64) Hot {
    TweenSetter setter;
    Vec4 start{};          // read by the getter when the tween started
    Vec4 end{};            // start already added when relative
    double loopTime = 0;   // seconds into the current loop (top-level tweens)
    double elapsed = 0;    // seconds played after the delay, all loops
    double loopLimit = 0;  // a loop ends once loopTime reaches this (its duration, less a hair)
    float invDuration = 0;
    Ease ease = kDefaultEase;
    TweenValueKind kind = TweenValueKind::Float;
    // Not kSlow: the tween is in the middle of a loop with nothing else to do than ease,
    // interpolate and set, so the per-frame loop handles it inline until it reaches the end
    // of its loop. Worked out by RefreshFast from the slot and cleared by anything that
    // changes the slot's state.
    uint8_t fast = 0;
};
static_assert(sizeof(Hot) == 128, "keep a running tween's hot data in two cache lines");

inline constexpr uint8_t kSlow = 0;
inline constexpr uint8_t kForward = 1;
inline constexpr uint8_t kBackward = 2;  // an odd loop of a yoyo

// The rest of a tween, or a callback entry of a sequence: read on start, at the end of a loop,
// on completion, kills and by sequences.
struct Slot {
    float duration = 0;  // of one loop
    float delayLeft = 0;
    int32_t loops = 1;  // -1 forever
    int32_t loopIndex = 0;
    uint32_t generation = 0;
    State state = State::Free;
    Item item = Item::Tween;
    LoopType loopType = LoopType::Restart;
    bool playing = true;
    bool started = false;
    bool relative = false;
    bool muted = false;            // inside a sequence: silenced by a kill or a destroyed target
    bool completedInLoop = false;  // inside a sequence: reached its end (ran) in this loop
    bool hasOnUpdate = false;      // onUpdate is set
    bool completing = false;       // jumping to its end: a callback asking again is ignored
    float delay = 0;
    float at = 0;    // place in its sequence
    float span = 0;  // delay + all loops, fixed when it joined the sequence
    int32_t sequence = -1;
    int32_t prev = -1;  // neighbours in the sequence, ordered by `at`
    int32_t next = -1;
    const void* target = nullptr;
    TweenCallback onUpdate;
    TweenGetter getter;
    TweenCallback onComplete;
    TweenCallback onStart;
};

struct Seq {
    double elapsed = 0;  // after the delay, all loops
    float duration = 0;
    float delayLeft = 0;
    // Time in the current loop; -1 before the loop's first entry runs. A double, like
    // `elapsed`: summed from float frame times over seconds, a float would end a 3 s wait a
    // frame late.
    double local = -1;
    int32_t loops = 1;
    int32_t loopIndex = 0;
    uint32_t generation = 0;
    State state = State::Free;
    Ease ease = Ease::Linear;
    LoopType loopType = LoopType::Restart;
    bool playing = true;
    bool started = false;
    float delay = 0;
    float lastAt = 0;  // where Join puts a tween
    int32_t head = -1;
    int32_t tail = -1;
    const void* target = nullptr;
    TweenCallback onComplete;
    TweenCallback onUpdate;
    TweenCallback onStart;
};

inline constexpr uint32_t kSeqBit = 0x80000000u;  // marks a sequence in the active list
inline constexpr int kSlotBlock = 256;
inline constexpr int kSeqBlock = 64;

// Records live in fixed blocks that never move, so a callable may keep running while a
// callback it calls makes the pool grow.
struct SlotBlock {
    Slot slots[kSlotBlock];
};
struct HotBlock {
    Hot hot[kSlotBlock];
};
struct SeqBlock {
    Seq seqs[kSeqBlock];
};

struct Service {
    Service();

    std::vector<std::unique_ptr<SlotBlock>> slotBlocks;
    std::vector<std::unique_ptr<HotBlock>> hotBlocks;  // one per slot block
    std::vector<std::unique_ptr<SeqBlock>> seqBlocks;
    std::vector<uint32_t> freeSlots;
    std::vector<uint32_t> freeSeqs;
    // Running tweens and sequences in creation order (sequences tagged with kSeqBit). Entries
    // of dead records stay until Flush, so positions never shift during an update.
    std::vector<uint32_t> active;
    bool activeStale = false;  // some entry of `active` stopped running: Flush compacts it
    // Killed records, freed by Flush once no callback is running.
    std::vector<uint32_t> pendingSlots;
    std::vector<uint32_t> pendingSeqs;
    int depth = 0;  // > 0 while an update or a callback runs
    Ease defaultEase = kDefaultEase;
    Tweens::LogHandler log;

    Slot& SlotAt(uint32_t i) { return slotBlocks[i / kSlotBlock]->slots[i % kSlotBlock]; }
    Hot& HotAt(uint32_t i) { return hotBlocks[i / kSlotBlock]->hot[i % kSlotBlock]; }
    Seq& SeqAt(uint32_t i) { return seqBlocks[i / kSeqBlock]->seqs[i % kSeqBlock]; }
    Slot* Find(uint32_t index, uint32_t generation);
    Seq* FindSeq(uint32_t index, uint32_t generation);

    void EnsureCapacity(int tweens, int sequences);
    void EnsureInitialised();
    uint32_t AllocSlot();
    uint32_t AllocSeq();
    void KillSlot(uint32_t index);
    void KillSeqRecord(uint32_t index);
    void Flush();

    // Tweens.
    void StartSlot(uint32_t index);
    void RefreshFast(uint32_t index);
    void ApplyProgress(uint32_t index, int loop, float t);
    bool ApplyAt(uint32_t index, double position);  // true at or past the end
    void ApplyEnd(uint32_t index);
    void FinishTween(uint32_t index);
    void CompleteTween(uint32_t index);
    void UpdateTween(uint32_t index, float dt);
    void MuteNested(uint32_t index, bool complete);
    int KillTargets(std::span<const void* const> targets, bool complete);

    // Sequences (sequence.cpp).
    void UpdateSeq(uint32_t index, float dt);
    void CompleteSeq(uint32_t index);
};

Service& Svc();
// The log line writer while no handler is set.
void WriteToStderr(std::string_view line);

}  // namespace Kelvara::TweenDetail

namespace Kelvara {
struct TweenAccess {
    static Tween MakeTween(uint32_t i, uint32_t g) { return Tween(i, g); }
    static TweenSequence MakeSequence(uint32_t i, uint32_t g) { return TweenSequence(i, g); }
    static uint32_t Index(const Tween& t) { return t.index_; }
    static uint32_t Generation(const Tween& t) { return t.generation_; }
    static uint32_t Index(const TweenSequence& t) { return t.index_; }
    static uint32_t Generation(const TweenSequence& t) { return t.generation_; }
};
}  // namespace Kelvara
