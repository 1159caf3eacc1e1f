/*
 * Pins down the shuffle by replay: each test seeds the generator, shuffles, seeds it again with
 * the same value and repeats the expected draws by hand. Comparing the order and the next number
 * drawn fixes both the algorithm and its number of draws.
 */
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/random.h"
#include "game/data/list_extensions.h"

namespace Kelvara {
namespace {

TEST(Shuffle, DrawsOnceFromIUpToNPerPositionSoASeedReproducesIt) {
    std::vector<int> list{0, 1, 2, 3, 4, 5, 6};
    Random::InitState(42);
    IListExtensions::Shuffle(list);
    const int afterShuffle = Random::Range(0, 1000);

    // The same permutation, rebuilt from the same draws by hand.
    Random::InitState(42);
    std::vector<int> expected{0, 1, 2, 3, 4, 5, 6};
    // Seven elements cost six draws, since the last position has nothing left to swap with.
    // Drawing i itself leaves the element in place.
    for (int i = 0; i + 1 < 7; ++i)
        std::swap(expected[i], expected[Random::Range(i, 7)]);
    EXPECT_EQ(list, expected);
    // And no draw more than those: the generator is at the same place.
    EXPECT_EQ(Random::Range(0, 1000), afterShuffle);
}

TEST(Shuffle, ShortListsDrawNothing) {
    for (std::vector<int> list : {std::vector<int>{}, std::vector<int>{9}}) {
        Random::InitState(7);
        const auto before = list;
        IListExtensions::Shuffle(list);
        EXPECT_EQ(list, before);
        // A stray draw in the shuffle would make this the second number of the sequence, not the
        // first.
        const int afterShuffle = Random::Range(0, 1 << 30);
        Random::InitState(7);
        EXPECT_EQ(Random::Range(0, 1 << 30), afterShuffle);
    }
}

TEST(Shuffle, TwoElementsSwapExactlyWhenTheDrawIsOne) {
    for (uint32_t seed = 1; seed < 20; ++seed) {
        Random::InitState(seed);
        const int draw = Random::Range(0, 2);
        Random::InitState(seed);
        std::vector<int> list{10, 20};
        IListExtensions::Shuffle(list);
        EXPECT_EQ(list, draw == 1 ? (std::vector<int>{20, 10}) : (std::vector<int>{10, 20}));
    }
}

}  // namespace
}  // namespace Kelvara
