/*
 * Backs weak references with one table of slots shared by the whole program, each holding a target
 * address and a generation number. Acquire takes a slot from the free list or grows the table, and
 * Release empties it and advances its generation. Resolve then compares generations, so a handle
 * kept from an earlier target reads null even after its slot is taken again.
 */
#include "engine/scene/ref.h"

#include <vector>

#include "engine/base/assert.h"

namespace Kelvara {

namespace {
struct Slot {
    const void* target = nullptr;
    uint32_t generation = 1;
    uint32_t nextFree = RefSlots::kNone;
};
struct SlotTable {
    std::vector<Slot> slots;
    uint32_t firstFree = RefSlots::kNone;
    size_t live = 0;
};
SlotTable& Table() {
    static SlotTable table;
    return table;
}
}  // namespace

uint32_t RefSlots::Acquire(const void* target) {
    SlotTable& t = Table();
    uint32_t index = t.firstFree;
    if (index == kNone) {
        index = static_cast<uint32_t>(t.slots.size());
        KELVARA_ASSERT(index != kNone, "the weak reference table is full");
        t.slots.emplace_back();
    } else {
        t.firstFree = t.slots[index].nextFree;
    }
    Slot& s = t.slots[index];
    s.target = target;
    s.nextFree = kNone;
    ++t.live;
    return index;
}

void RefSlots::Release(uint32_t index) {
    SlotTable& t = Table();
    KELVARA_ASSERT(index < t.slots.size() && t.slots[index].target != nullptr,
                   "a weak reference slot released twice");
    Slot& s = t.slots[index];
    s.target = nullptr;
    // A handle taken at generation 1 stops matching once this makes it 2.
    ++s.generation;
    s.nextFree = t.firstFree;
    // The slot freed last is reused first.
    t.firstFree = index;
    --t.live;
}

const void* RefSlots::Resolve(uint32_t index, uint32_t generation) {
    const SlotTable& t = Table();
    if (index >= t.slots.size())
        return nullptr;
    const Slot& s = t.slots[index];
    return s.generation == generation ? s.target : nullptr;
}

uint32_t RefSlots::GenerationOf(uint32_t index) {
    return Table().slots[index].generation;
}

size_t RefSlots::LiveCount() {
    return Table().live;
}

}  // namespace Kelvara
