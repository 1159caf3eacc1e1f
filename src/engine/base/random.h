#pragma once
// The one seeded random generator of the game (xoshiro128**), with its own mapping to ranges
// so the same seed gives the same numbers with every compiler and standard library.

#include <cstdint>

namespace Kelvara {

class Random {
public:
    // Reseeds the generator (the command line's --seed, or the clock).
    static void InitState(uint32_t seed);
    // Uniform in [minInclusive, maxExclusive); minInclusive when maxExclusive <= minInclusive.
    static int Range(int minInclusive, int maxExclusive);
    // Uniform in [min, max], both ends included; the arguments may come in either order.
    static float Range(float min, float max);
    // Uniform in [0, 1].
    static float Value();
    // The next raw 32 bits.
    static uint32_t NextUInt();
};

}  // namespace Kelvara
