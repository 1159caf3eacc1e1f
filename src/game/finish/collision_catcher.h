#pragma once
// CollisionCatcher: hands its object's physics notifications on as signals that other scene
// objects can listen to: trigger enter / exit with the other collider, contact enter / stay /
// exit with the contact record. Nothing of the game listens; they are there for props.
//
// Add and Remove may come from any thread: each replaces the signal's callback list by a new
// one with an atomic compare-and-swap, retrying when another change came in between. The
// signals are invoked on the main thread, from the physics step; an empty one costs a load.

#include <atomic>
#include <memory>
#include <vector>

#include "engine/scene/scene.h"

namespace Kelvara {

// What a contact callback is told: the collider of the other object.
struct CollisionContact {
    Collider* other = nullptr;
};

// A list of callbacks replaced as a whole on every change.
template <class Arg>
class CatcherSignal {
public:
    // A callback is a function with the listener it was added for; equal pairs are one callback.
    struct Callback {
        void* target = nullptr;
        void (*fn)(void* target, Arg arg) = nullptr;
        bool operator==(const Callback&) const = default;
    };

    void Add(Callback cb) {
        Change([&](std::vector<Callback>& list) {
            list.push_back(cb);
            return true;
        });
    }
    // Removes the most recent equal callback; one that was never added changes nothing.
    void Remove(Callback cb) {
        Change([&](std::vector<Callback>& list) {
            for (size_t i = list.size(); i-- > 0;)
                if (list[i] == cb) {
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                    return true;
                }
            return false;
        });
    }

    void Invoke(Arg arg) const {
        const std::shared_ptr<const std::vector<Callback>> list = std::atomic_load(&list_);
        if (!list)
            return;
        for (const Callback& cb : *list)
            cb.fn(cb.target, arg);
    }
    size_t GetCount() const {
        const auto list = std::atomic_load(&list_);
        return list ? list->size() : 0;
    }

private:
    template <class Edit>
    void Change(Edit edit) {
        std::shared_ptr<const std::vector<Callback>> old = std::atomic_load(&list_);
        for (;;) {
            auto next = old ? std::make_shared<std::vector<Callback>>(*old)
                            : std::make_shared<std::vector<Callback>>();
            if (!edit(*next))
                return;
            std::shared_ptr<const std::vector<Callback>> replacement;
            if (!next->empty())
                replacement = std::move(next);
            // On failure `old` is reloaded with the list that came in between: edit that one.
            if (std::atomic_compare_exchange_weak(&list_, &old, replacement))
                return;
        }
    }

    // Read and swapped only through the atomic shared_ptr functions (the browser build's library
    // has no std::atomic<std::shared_ptr>).
    std::shared_ptr<const std::vector<Callback>> list_;
};

class CollisionCatcher : public ComponentT<CollisionCatcher, Behaviour> {
public:
    using ColliderSignal = CatcherSignal<Collider&>;
    using ContactSignal = CatcherSignal<const CollisionContact&>;

    CollisionCatcher() = default;
    // A copy starts with no listeners: they listened to the original.
    CollisionCatcher(const CollisionCatcher& other) : ComponentT(other) {}

    ColliderSignal TriggerEnter;
    ColliderSignal TriggerExit;
    ContactSignal CollisionEnter;
    ContactSignal CollisionExit;
    ContactSignal CollisionStay;

    void AddTriggerEnter(ColliderSignal::Callback cb) { TriggerEnter.Add(cb); }
    void RemoveTriggerEnter(ColliderSignal::Callback cb) { TriggerEnter.Remove(cb); }
    void AddTriggerExit(ColliderSignal::Callback cb) { TriggerExit.Add(cb); }
    void RemoveTriggerExit(ColliderSignal::Callback cb) { TriggerExit.Remove(cb); }
    void AddCollisionEnter(ContactSignal::Callback cb) { CollisionEnter.Add(cb); }
    void RemoveCollisionEnter(ContactSignal::Callback cb) { CollisionEnter.Remove(cb); }
    void AddCollisionExit(ContactSignal::Callback cb) { CollisionExit.Add(cb); }
    void RemoveCollisionExit(ContactSignal::Callback cb) { CollisionExit.Remove(cb); }
    void AddCollisionStay(ContactSignal::Callback cb) { CollisionStay.Add(cb); }
    void RemoveCollisionStay(ContactSignal::Callback cb) { CollisionStay.Remove(cb); }

    void OnTriggerEnter(Collider& other) override { TriggerEnter.Invoke(other); }
    void OnTriggerExit(Collider& other) override { TriggerExit.Invoke(other); }
    void OnCollisionEnter(Collider& other) override { CollisionEnter.Invoke({&other}); }
    void OnCollisionStay(Collider& other) override { CollisionStay.Invoke({&other}); }
    void OnCollisionExit(Collider& other) override { CollisionExit.Invoke({&other}); }
};

}  // namespace Kelvara
