/*
 * Checks how a texture tracks changed regions as a short list of half-open rectangles. Marks go in
 * through MarkChanged, or straight into the list with Add, and the tests then compare counts,
 * areas and covered texels with what was marked. The texture tests first take the pending
 * rectangles, so that later results come from their own marks alone.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "alloc_counter.h"
#include "engine/geom/texture.h"

namespace Kelvara {
namespace {

using Rect = Texture::Rect;
using Dirty = Texture::DirtyRects;

bool Inside(const Dirty& d, int x, int y) {
    for (const Rect& r : d)
        if (x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1)
            return true;
    return false;
}

// Edges are half-open, so rectangles that only share a border count as disjoint: {0,0,4,4} and
// {4,0,8,4} pass because 4 < 4 is false.
bool Disjoint(const Dirty& d) {
    for (int i = 0; i < d.GetCount(); ++i)
        for (int j = i + 1; j < d.GetCount(); ++j)
            if (d[i].x0 < d[j].x1 && d[j].x0 < d[i].x1 && d[i].y0 < d[j].y1 && d[j].y0 < d[i].y1)
                return false;
    return true;
}

TEST(TextureDirtyRects, FarApartStayApartAndOverlapsMerge) {
    Texture t(64, 64);
    t.TakeDirtyRects();
    t.MarkChanged({0, 0, 4, 4});
    t.MarkChanged({60, 60, 64, 64});
    ASSERT_EQ(t.GetDirtyRects().GetCount(), 2);
    EXPECT_EQ(t.GetDirtyRects().GetArea(), 32u);  // not the 64x64 around both
    // Overlapping the first: one rectangle around the two.
    t.MarkChanged({2, 2, 6, 5});
    ASSERT_EQ(t.GetDirtyRects().GetCount(), 2);
    // The union of {0,0,4,4} and {2,2,6,5} is {0,0,6,5}, 30 texels; the far corner adds its 16.
    EXPECT_EQ(t.GetDirtyRects().GetArea(), 6u * 5u + 16u);
    // A rectangle bridging both swallows them into one.
    t.MarkChanged({5, 4, 61, 61});
    ASSERT_EQ(t.GetDirtyRects().GetCount(), 1);
    EXPECT_EQ(t.GetDirtyRects()[0].x0, 0);
    EXPECT_EQ(t.GetDirtyRects()[0].x1, 64);
    // Outside the texture is clipped; nothing left is nothing marked.
    Texture u(8, 8);
    u.TakeDirtyRects();
    const uint64_t v = u.GetVersion();
    // With x1 exclusive, ending at 0 covers no column of the texture; the next mark starts at 8,
    // one past the last column.
    u.MarkChanged({-5, -5, 0, 3});
    u.MarkChanged({8, 0, 12, 8});
    EXPECT_TRUE(u.TakeDirtyRects().IsEmpty());
    EXPECT_EQ(u.GetVersion(), v);
    u.MarkChanged({6, 6, 20, 20});
    EXPECT_EQ(u.TakeDirtyRect().x1, 8);
}

TEST(TextureDirtyRects, AFullListMergesTheCheapestPairAndKeepsEveryTexel) {
    // Two strips side by side cost nothing to join; lone dots far apart cost a lot.
    Dirty d;
    for (int i = 0; i < Dirty::kCapacity; ++i)
        d.Add({100 * i, 0, 100 * i + 1, 1});
    ASSERT_EQ(d.GetCount(), Dirty::kCapacity);
    // Joining the first dot gives {0,0,2,6}, 12 texels; joining the second would give {1,0,101,6},
    // 600.
    d.Add({1, 5, 2, 6});  // next to the first dot, far from the others
    EXPECT_EQ(d.GetCount(), Dirty::kCapacity);
    EXPECT_EQ(d.GetArea(), size_t(Dirty::kCapacity - 1) + 2u * 6u);  // {0,0,2,6} + the dots
    EXPECT_TRUE(Inside(d, 0, 0));
    EXPECT_TRUE(Inside(d, 1, 5));
}

TEST(TextureDirtyRects, RandomRectanglesStayCoveredDisjointAndWithinCapacity) {
    std::mt19937 rng(7);
    // Positions run past both sides, so some marks are clipped and some may vanish entirely; a
    // size of at least 1 keeps them non-empty before clipping.
    std::uniform_int_distribution<int> at(-10, 200), size(1, 30);
    for (int round = 0; round < 20; ++round) {
        Texture t(192, 160);
        t.TakeDirtyRects();
        std::vector<uint8_t> marked(192 * 160, 0);
        // Read after the reference mask is allocated, so the difference covers the marking loop
        // only.
        const long allocs = AllocCounter::Count();
        for (int n = 0; n < 40; ++n) {
            Rect r{at(rng), at(rng), 0, 0};
            r.x1 = r.x0 + size(rng);
            r.y1 = r.y0 + size(rng);
            t.MarkChanged(r);
            for (int y = std::max(r.y0, 0); y < std::min(r.y1, 160); ++y)
                for (int x = std::max(r.x0, 0); x < std::min(r.x1, 192); ++x)
                    marked[y * 192 + x] = 1;
        }
        EXPECT_EQ(AllocCounter::Count() - allocs, 0) << "marking allocated";
        const Dirty d = t.TakeDirtyRects();
        ASSERT_LE(d.GetCount(), Dirty::kCapacity);
        ASSERT_TRUE(Disjoint(d)) << "round " << round;
        // Only marked texels left uncovered count as errors. Extra covered texels are allowed,
        // since a merged bounding rectangle can include unmarked ones.
        size_t missed = 0;
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 192; ++x)
                missed += marked[y * 192 + x] && !Inside(d, x, y);
        EXPECT_EQ(missed, 0u) << "round " << round;
        for (const Rect& r : d) {
            EXPECT_GE(r.x0, 0);
            EXPECT_LE(r.x1, 192);
            EXPECT_GE(r.y0, 0);
            EXPECT_LE(r.y1, 160);
        }
        EXPECT_TRUE(t.TakeDirtyRects().IsEmpty());
    }
}

}  // namespace
}  // namespace Kelvara
