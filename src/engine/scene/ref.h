#pragma once
// Ref<T>: a weak reference to a scene object or a component that reads null once its target is
// gone, for references that cross trees or outlive a frame (the shared game state's camera rig,
// the step controller's current point or feature, a step record's spray can). Links inside one
// template stay plain pointers and are remapped on clone.
//
//   Ref<PlayceableView> cur = &view;   // takes a slot in the target's generation table
//   if (PlayceableView* v = cur.Get())  // null once the view's object is really destroyed
//
// A target gets its slot the first time something refers to it; the slot's generation moves on
// when the target goes, so a stale Ref never reads a reused slot. "Gone" is the moment the
// object is really destroyed (the end of the frame of its Destroy, or the scene's teardown),
// the same moment its pointer would dangle; until then IsDestroyed() tells a pending destroy.
// Refs are cheap to copy and compare and never allocate once the table is warm.

#include <cstddef>
#include <cstdint>

namespace Kelvara {

namespace RefSlots {
inline constexpr uint32_t kNone = 0xffffffffu;
// A slot for the target, at its current generation.
uint32_t Acquire(const void* target);
// The target goes: the slot's generation moves on and the slot is free again.
void Release(uint32_t slot);
// The target when the slot still holds that generation, else nullptr.
const void* Resolve(uint32_t slot, uint32_t generation);
uint32_t GenerationOf(uint32_t slot);
// Slots in use (tests).
size_t LiveCount();
}  // namespace RefSlots

// What a Ref can point at: scene objects and components derive from it.
class RefTarget {
public:
    RefTarget() = default;
    // A copy is a target of its own: refs to the original never read the copy.
    RefTarget(const RefTarget&) {}
    RefTarget& operator=(const RefTarget&) { return *this; }
    ~RefTarget() {
        if (slot_ != RefSlots::kNone)
            RefSlots::Release(slot_);
    }

    uint32_t GetRefSlot() const {
        if (slot_ == RefSlots::kNone)
            slot_ = RefSlots::Acquire(this);
        return slot_;
    }

private:
    mutable uint32_t slot_ = RefSlots::kNone;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Reset(target); }
    Ref& operator=(T* target) {
        Reset(target);
        return *this;
    }
    Ref& operator=(std::nullptr_t) {
        Clear();
        return *this;
    }
    void Clear() {
        ptr_ = nullptr;
        slot_ = RefSlots::kNone;
        generation_ = 0;
    }

    // The target, or nullptr once it is gone (or when none was set).
    T* Get() const {
        if (ptr_ == nullptr)
            return nullptr;
        const RefTarget* base = ptr_;
        return RefSlots::Resolve(slot_, generation_) == base ? ptr_ : nullptr;
    }
    operator T*() const { return Get(); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }

    void Reset(T* target) {
        if (target == nullptr) {
            Clear();
            return;
        }
        ptr_ = target;
        const RefTarget& base = *target;
        slot_ = base.GetRefSlot();
        generation_ = RefSlots::GenerationOf(slot_);
    }

private:
    T* ptr_ = nullptr;
    uint32_t slot_ = RefSlots::kNone;
    uint32_t generation_ = 0;
};

// Comparisons go through the pointer the reference reads: `ref == nullptr`, `ref == &view`.

}  // namespace Kelvara
