#pragma once
// Emscripten 3.1.6's C++ library has no floating-point std::to_chars or std::from_chars (they
// came with a later LLVM). The web build includes this header ahead of every source, so the
// engine's code stays the same on every target.

#include "float_charconv_impl.h"

namespace std {
inline to_chars_result to_chars(char* first, char* last, float v) {
    return kelvara_web_compat::ShortestChars(first, last, v);
}
inline to_chars_result to_chars(char* first, char* last, double v) {
    return kelvara_web_compat::ShortestChars(first, last, v);
}
inline from_chars_result from_chars(const char* first, const char* last, float& v) {
    return kelvara_web_compat::ParseChars(first, last, v);
}
inline from_chars_result from_chars(const char* first, const char* last, double& v) {
    return kelvara_web_compat::ParseChars(first, last, v);
}
}  // namespace std
