#pragma once
// Signal<Args...>: one event of the bus, a multicast list of (target, handler) entries.
//
//   Subscribe(obj, &Class::Handler) appends an entry; the same pair may be there twice and then
//   runs twice. Unsubscribe(obj, &Class::Handler) removes the most recently added equal entry,
//   or nothing. Publish(args...) calls every entry in subscription order over the list as it
//   stood when the publication began, so a handler that (un)subscribes during a publication only
//   changes later ones. A handler that throws stops the publication; the exception reaches the
//   publisher.
//
// Copy-on-write: the list is an immutable shared vector replaced on every change, so a
// publication holds the old one alive and a publish with no change of subscribers allocates
// nothing. Lambdas and free functions can subscribe too, keyed by a target pointer.
//
// Every signal knows its full name ("GameStepsEvents.ChangeGameStep"); while the event log is
// open, each publication writes its name and arguments there before any handler runs.

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/base/event_log.h"
#include "game/data/event_args_json.h"

namespace Kelvara {

template <class... Args>
class Signal {
public:
    explicit Signal(std::string_view fullName) : name_(fullName) {}
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    std::string_view GetName() const { return name_; }

    template <class C>
    void Subscribe(C* target, void (C::*handler)(Args...)) {
        Append(MakeMemberEntry(target, handler));
    }
    template <class C>
    void Unsubscribe(C* target, void (C::*handler)(Args...)) {
        RemoveLast(MakeMemberEntry(target, handler));
    }

    // A free function; equal function pointers are the same entry.
    void Subscribe(void (*fn)(Args...)) { Append(MakeFreeEntry(fn)); }
    void Unsubscribe(void (*fn)(Args...)) { RemoveLast(MakeFreeEntry(fn)); }

    // A callable under a key (usually the subscriber's `this`); UnsubscribeKey removes the most
    // recent callable added under that key.
    void SubscribeKey(const void* key, std::function<void(Args...)> fn) {
        Entry e;
        e.target = key;
        e.invoke = &InvokeCallable;
        e.callable = std::make_shared<const std::function<void(Args...)>>(std::move(fn));
        Append(std::move(e));
    }
    void UnsubscribeKey(const void* key) {
        Entry probe;
        probe.target = key;
        probe.invoke = &InvokeCallable;
        RemoveLast(probe);
    }

    void Publish(Args... args) const {
        if (EventLog::IsOpen())
            LogPublication(args...);
        // Holding a copy keeps this list alive even when a handler replaces list_.
        std::shared_ptr<const std::vector<Entry>> list = list_;
        if (!list)
            return;
        for (const Entry& e : *list)
            e.invoke(e, args...);
    }

    size_t GetSubscriberCount() const { return list_ ? list_->size() : 0; }
    bool IsSubscribed(const void* target) const {
        if (!list_)
            return false;
        for (const Entry& e : *list_)
            if (e.target == target)
                return true;
        return false;
    }

private:
    // Room for any pointer to member function of a class without virtual bases.
    static constexpr size_t kMethodBytes = 2 * sizeof(void*);

    struct Entry {
        const void* target = nullptr;
        void (*invoke)(const Entry&, Args...) = nullptr;
        std::array<unsigned char, kMethodBytes> method{};
        std::shared_ptr<const std::function<void(Args...)>> callable;

        // Callables compare by key only: a key names the subscriber, not one lambda.
        bool SameAs(const Entry& o) const {
            return target == o.target && invoke == o.invoke && method == o.method;
        }
    };

    template <class C>
    static void InvokeMember(const Entry& e, Args... args) {
        using Method = void (C::*)(Args...);
        Method m;
        std::memcpy(&m, e.method.data(), sizeof(Method));
        (static_cast<C*>(const_cast<void*>(e.target))->*m)(std::forward<Args>(args)...);
    }
    static void InvokeFree(const Entry& e, Args... args) {
        void (*fn)(Args...);
        std::memcpy(&fn, e.method.data(), sizeof(fn));
        fn(std::forward<Args>(args)...);
    }
    static void InvokeCallable(const Entry& e, Args... args) {
        (*e.callable)(std::forward<Args>(args)...);
    }

    template <class C>
    static Entry MakeMemberEntry(C* target, void (C::*handler)(Args...)) {
        static_assert(sizeof(handler) <= kMethodBytes, "handler pointer does not fit an entry");
        Entry e;
        e.target = target;
        e.invoke = &InvokeMember<C>;
        std::memcpy(e.method.data(), &handler, sizeof(handler));
        return e;
    }
    static Entry MakeFreeEntry(void (*fn)(Args...)) {
        Entry e;
        e.invoke = &InvokeFree;
        std::memcpy(e.method.data(), &fn, sizeof(fn));
        return e;
    }

    void Append(Entry e) {
        auto next = list_ ? std::make_shared<std::vector<Entry>>(*list_)
                          : std::make_shared<std::vector<Entry>>();
        next->push_back(std::move(e));
        list_ = std::move(next);
    }
    void RemoveLast(const Entry& probe) {
        if (!list_)
            return;
        for (size_t i = list_->size(); i-- > 0;) {
            if (!(*list_)[i].SameAs(probe))
                continue;
            if (list_->size() == 1) {
                list_.reset();
                return;
            }
            auto next = std::make_shared<std::vector<Entry>>();
            next->reserve(list_->size() - 1);
            for (size_t k = 0; k < list_->size(); ++k)
                if (k != i)
                    next->push_back((*list_)[k]);
            list_ = std::move(next);
            return;
        }
    }

    void LogPublication(const Args&... args) const {
        nlohmann::ordered_json json = nlohmann::ordered_json::array();
        (json.push_back(EventArgToJson(args)), ...);
        EventLog::WriteEvent(name_, json);
    }

    std::string_view name_;
    std::shared_ptr<const std::vector<Entry>> list_;
};

}  // namespace Kelvara
