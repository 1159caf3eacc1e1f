#pragma once
// IListExtensions::Shuffle: an in-place shuffle of any indexable list with the game's seeded
// generator. Exactly one draw per position 0..n-2 (from i up to n, n excluded), so the same
// generator state always gives the same order; lists of 0 or 1 elements draw nothing.

#include <cstddef>
#include <utility>

#include "engine/base/random.h"

namespace Kelvara::IListExtensions {

template <class List>
void Shuffle(List& list) {
    const int n = static_cast<int>(list.size());
    for (int i = 0; i + 1 < n; ++i) {
        const int j = Random::Range(i, n);
        auto a = list[static_cast<size_t>(i)];
        auto b = list[static_cast<size_t>(j)];
        list[static_cast<size_t>(i)] = b;
        list[static_cast<size_t>(j)] = a;
    }
}

}  // namespace Kelvara::IListExtensions
