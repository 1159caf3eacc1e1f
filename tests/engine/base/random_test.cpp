/*
 * Checks the seeded generator: equal seeds repeat a stream, the stream of seed 1 is fixed number
 * by number, and integer and float ranges keep their different rules at the ends. The generator is
 * one shared state, so each test seeds it first and its outcome does not vary from run to run.
 */
#include "engine/base/random.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <vector>

namespace Kelvara {
namespace {

// Seeds before drawing, so two calls inside one comparison do not disturb each other, whichever is
// evaluated first.
std::vector<uint32_t> Draw(uint32_t seed, int n) {
    Random::InitState(seed);
    std::vector<uint32_t> out;
    for (int i = 0; i < n; ++i)
        out.push_back(Random::NextUInt());
    return out;
}

TEST(Random, SameSeedSameStreamOtherSeedOtherStream) {
    EXPECT_EQ(Draw(1, 100), Draw(1, 100));
    EXPECT_NE(Draw(1, 100), Draw(2, 100));
    EXPECT_NE(Draw(0, 100), Draw(1, 100));
}

// Recorded playthroughs depend on these exact numbers: a change here breaks every saved run.
TEST(Random, StreamOfSeedOneIsPinned) {
    Random::InitState(1);
    const std::array<int, 8> expected = {568, 753, 889, 490, 470, 983, 352, 535};
    for (int e : expected)
        EXPECT_EQ(Random::Range(0, 1000), e);
}

TEST(Random, IntRangeIsHalfOpenAndReachesBothEnds) {
    Random::InitState(7);
    bool sawMin = false, sawLast = false;
    for (int i = 0; i < 2000; ++i) {
        const int v = Random::Range(-3, 4);
        ASSERT_GE(v, -3);
        ASSERT_LT(v, 4);
        // The upper bound is excluded, so the last value of Range(-3, 4) is 3.
        sawMin |= v == -3;
        sawLast |= v == 3;
    }
    EXPECT_TRUE(sawMin);
    EXPECT_TRUE(sawLast);
}

TEST(Random, IntRangeEdges) {
    Random::InitState(3);
    EXPECT_EQ(Random::Range(5, 5), 5);
    // An empty or reversed integer range gives its first argument; the ends are not swapped as
    // they are for floats.
    EXPECT_EQ(Random::Range(5, 2), 5);
    EXPECT_EQ(Random::Range(5, 6), 5);
    for (int i = 0; i < 1000; ++i) {
        const int v = Random::Range(INT_MIN, INT_MAX);  // a span that overflows int
        ASSERT_LT(v, INT_MAX);
    }
}

TEST(Random, IntRangeIsEvenlySpread) {
    Random::InitState(11);
    std::array<int, 10> counts{};
    // 100000 draws over 10 values average 10000 each, so counts from 9000 to 11000 pass.
    const int n = 100000;
    for (int i = 0; i < n; ++i)
        ++counts[size_t(Random::Range(0, 10))];
    for (int c : counts)
        EXPECT_NEAR(c, n / 10, n / 100);  // within 10% of the mean
}

TEST(Random, FloatRangeIsClosedInEitherOrder) {
    Random::InitState(5);
    // Started at the wrong ends, so the first draw replaces both.
    float lo = 1, hi = 0;
    for (int i = 0; i < 10000; ++i) {
        const float v = Random::Range(-2.0f, 3.0f);
        ASSERT_GE(v, -2.0f);
        ASSERT_LE(v, 3.0f);
        const float r = Random::Range(3.0f, -2.0f);
        ASSERT_GE(r, -2.0f);
        ASSERT_LE(r, 3.0f);
        const float u = Random::Value();
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
        lo = std::min(lo, u);
        hi = std::max(hi, u);
    }
    EXPECT_LT(lo, 0.01f);
    EXPECT_GT(hi, 0.99f);
    EXPECT_EQ(Random::Range(2.0f, 2.0f), 2.0f);
}

}  // namespace
}  // namespace Kelvara
