#pragma once
// A callable stored in place, without a heap allocation: what the tweening service keeps for
// setters, getters and callbacks, so that creating and running tweens never calls malloc.
//
// The callable must fit in Size bytes (a compile error says so when it does not) and be
// move-constructible. Move-only; an empty function is a programmer's mistake to call.

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "engine/base/assert.h"

namespace Kelvara {

template <class Signature, std::size_t Size = 48>
class InplaceFunction;

template <class R, class... Args, std::size_t Size>
class InplaceFunction<R(Args...), Size> {
public:
    static constexpr std::size_t kCapacity = Size;

    InplaceFunction() = default;
    InplaceFunction(std::nullptr_t) {}

    template <class F, class D = std::decay_t<F>>
    requires(!std::is_same_v<D, InplaceFunction> && std::is_invocable_r_v<R, D&, Args...>)
        InplaceFunction(F&& f) {  // NOLINT: implicit, so lambdas pass straight in
        static_assert(sizeof(D) <= Size,
                      "the callable captures too much for an in-place function: capture a "
                      "pointer to the data instead");
        static_assert(alignof(D) <= alignof(std::max_align_t), "over-aligned callable");
        static_assert(std::is_nothrow_move_constructible_v<D> || std::is_trivially_copyable_v<D>,
                      "the callable must be cheap to move");
        ::new (static_cast<void*>(storage_)) D(std::forward<F>(f));
        invoke_ = [](void* s, Args... args) -> R {
            return (*std::launder(static_cast<D*>(s)))(std::forward<Args>(args)...);
        };
        if constexpr (!std::is_trivially_copyable_v<D> || !std::is_trivially_destructible_v<D>) {
            manage_ = [](void* dst, void* src) {
                D* from = std::launder(static_cast<D*>(src));
                if (dst != nullptr)
                    ::new (dst) D(std::move(*from));
                from->~D();
            };
        }
    }

    InplaceFunction(InplaceFunction&& other) noexcept { MoveFrom(other); }
    InplaceFunction& operator=(InplaceFunction&& other) noexcept {
        if (this != &other) {
            Reset();
            MoveFrom(other);
        }
        return *this;
    }
    InplaceFunction& operator=(std::nullptr_t) {
        Reset();
        return *this;
    }
    InplaceFunction(const InplaceFunction&) = delete;
    InplaceFunction& operator=(const InplaceFunction&) = delete;
    ~InplaceFunction() { Reset(); }

    explicit operator bool() const { return invoke_ != nullptr; }

    R operator()(Args... args) {
        KELVARA_ASSERT(invoke_ != nullptr, "calling an empty in-place function");
        return invoke_(storage_, std::forward<Args>(args)...);
    }

    void Reset() {
        if (manage_ != nullptr)
            manage_(nullptr, storage_);
        invoke_ = nullptr;
        manage_ = nullptr;
    }

private:
    void MoveFrom(InplaceFunction& other) {
        if (other.manage_ != nullptr)
            other.manage_(storage_, other.storage_);
        else if (other.invoke_ != nullptr)
            std::memcpy(storage_, other.storage_, Size);
        invoke_ = other.invoke_;
        manage_ = other.manage_;
        other.invoke_ = nullptr;
        other.manage_ = nullptr;
    }

    alignas(std::max_align_t) unsigned char storage_[Size];
    R (*invoke_)(void*, Args...) = nullptr;
    void (*manage_)(void* dst, void* src) = nullptr;  // move into dst (if any), destroy src
};

}  // namespace Kelvara
