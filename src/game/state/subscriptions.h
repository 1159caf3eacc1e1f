#pragma once
// Subscriptions: the bus handlers one behaviour holds, removed together. A behaviour adds its
// handlers in OnEnable and calls RemoveAll in OnDisable, as before; the destructor removes
// whatever is left, so a forgotten removal cannot leave a handler of a dead behaviour on the bus,
// which outlives every scene.
//
//   subscriptions.Add(bus.MainEvents.GameStarted, this, &StepController::StartLogic);
//   ...
//   subscriptions.RemoveAll();  // in the order they were added
//
// Adding allocates (once per enable); publishing through the bus does not.

#include <functional>
#include <utility>
#include <vector>

#include "game/state/signal.h"

namespace Kelvara {

class Subscriptions {
public:
    Subscriptions() = default;
    // A cloned behaviour starts with no subscriptions of its own.
    Subscriptions(const Subscriptions&) {}
    Subscriptions& operator=(const Subscriptions&) { return *this; }
    ~Subscriptions() { RemoveAll(); }

    template <class C, class... Args>
    void Add(Signal<Args...>& signal, C* target, void (C::*handler)(Args...)) {
        signal.Subscribe(target, handler);
        removers_.emplace_back([&signal, target, handler] { signal.Unsubscribe(target, handler); });
    }

    void RemoveAll() {
        std::vector<std::function<void()>> removers = std::move(removers_);
        removers_.clear();
        for (const auto& remove : removers)
            remove();
    }

    size_t GetCount() const { return removers_.size(); }

private:
    std::vector<std::function<void()>> removers_;
};

}  // namespace Kelvara
