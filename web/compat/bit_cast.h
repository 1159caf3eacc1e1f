#pragma once
// Emscripten 3.1.6's C++ library has no std::bit_cast (it came with a later LLVM); the web
// build includes this header ahead of every source. The builtin is what the library's own
// version uses.

#include <bit>
#include <type_traits>

#ifndef __cpp_lib_bit_cast
namespace std {
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
