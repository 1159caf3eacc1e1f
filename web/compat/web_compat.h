#pragma once
// What Emscripten 3.1.6's C++ library lacks of C++20 and the engine uses; the web build
// includes this header ahead of every source, so the code stays the same on every target.

#include "bit_cast.h"
#include "float_charconv.h"
