#include "engine/physics/internal/triangle_bvh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "test_meshes.h"

namespace Kelvara::Collision {
namespace {

using Testing::MakeBumpyGrid;
using Testing::MakeSphereSoup;
using Testing::TriangleSoup;

constexpr float kInf = std::numeric_limits<float>::infinity();

// Every triangle, no tree: what the tree must agree with.
bool BruteRaycast(const TriangleSoup& s, Vec3 o, Vec3 d, float& bestT) {
    bool found = false;
    bestT = kInf;
    for (size_t i = 0; i + 2 < s.indices.size(); i += 3) {
        Vec3 a = s.positions[s.indices[i]];
        Vec3 e1 = s.positions[s.indices[i + 1]] - a;
        Vec3 e2 = s.positions[s.indices[i + 2]] - a;
        float t;
        if (IntersectRayTriangle(o, d, a, e1, e2, bestT, t)) {
            bestT = t;
            found = true;
        }
    }
    return found;
}

bool BruteSphereCast(const TriangleSoup& s, Vec3 o, Vec3 d, float r, SweepHit& hit) {
    bool found = false;
    for (size_t i = 0; i + 2 < s.indices.size(); i += 3) {
        if (SweepSphereTriangle(o, d, r, s.positions[s.indices[i]], s.positions[s.indices[i + 1]],
                                s.positions[s.indices[i + 2]], hit))
            found = true;
    }
    return found;
}

Vec3 RandomUnit(std::mt19937& rng) {
    std::normal_distribution<float> n(0.0f, 1.0f);
    Vec3 v(n(rng), n(rng), n(rng));
    return glm::normalize(v);
}

TEST(TriangleBvh, RaysAgreeWithEveryTriangleTested) {
    for (const TriangleSoup& soup :
         {MakeSphereSoup(1.0f, 40, 60), MakeBumpyGrid(40, 2.0f, 0.3f, 7)}) {
        TriangleBvh bvh;
        bvh.Build(soup.positions, soup.indices);
        ASSERT_EQ(bvh.GetTriangleCount(), soup.indices.size() / 3);
        std::mt19937 rng(11);
        int hits = 0;
        for (int i = 0; i < 2000; ++i) {
            Vec3 o = RandomUnit(rng) * 3.0f;
            // Aim near the middle so most rays hit, some graze, some miss.
            Vec3 target = RandomUnit(rng) * 1.1f;
            Vec3 d = glm::normalize(target - o);
            float expected;
            bool want = BruteRaycast(soup, o, d, expected);
            TriangleBvh::RayHit hit;
            bool got = bvh.Raycast(o, d, kInf, hit);
            ASSERT_EQ(got, want) << "ray " << i;
            if (want) {
                ++hits;
                EXPECT_NEAR(hit.t, expected, 1e-5f) << "ray " << i;
            }
        }
        EXPECT_GT(hits, 500);
    }
}

TEST(TriangleBvh, SphereHitIsWhereTheSurfaceIs) {
    // From outside straight at the centre: the surface is about one radius in.
    TriangleSoup soup = MakeSphereSoup(1.0f, 48, 96);
    TriangleBvh bvh;
    bvh.Build(soup.positions, soup.indices);
    std::mt19937 rng(3);
    for (int i = 0; i < 200; ++i) {
        Vec3 dir = RandomUnit(rng);
        TriangleBvh::RayHit hit;
        ASSERT_TRUE(bvh.Raycast(dir * 5.0f, -dir, kInf, hit));
        EXPECT_NEAR(hit.t, 4.0f, 0.01f);  // facets sit just inside the round surface
        Vec3 n = glm::normalize(hit.normal);
        EXPECT_GT(std::fabs(glm::dot(n, dir)), 0.99f);
    }
}

TEST(TriangleBvh, MaxDistanceStopsShort) {
    TriangleSoup soup = MakeSphereSoup(1.0f, 16, 32);
    TriangleBvh bvh;
    bvh.Build(soup.positions, soup.indices);
    TriangleBvh::RayHit hit;
    EXPECT_FALSE(bvh.Raycast(Vec3(0, 0, -5), Vec3(0, 0, 1), 3.9f, hit));
    EXPECT_TRUE(bvh.Raycast(Vec3(0, 0, -5), Vec3(0, 0, 1), 4.1f, hit));
}

TEST(TriangleBvh, RefitFollowsMovedCornersLikeAFreshBuild) {
    TriangleSoup soup = MakeBumpyGrid(30, 2.0f, 0.1f, 5);
    TriangleBvh refitted;
    refitted.Build(soup.positions, soup.indices);
    // Swell the grid into a dome and push it away: rays must now meet the moved surface.
    for (Vec3& p : soup.positions)
        p.z += 1.0f + (1.0f - glm::dot(p, p) * 0.25f);
    ASSERT_TRUE(refitted.Refit(soup.positions));
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(-1.2f, 1.2f);
    for (int i = 0; i < 1000; ++i) {
        Vec3 o(u(rng), u(rng), -3.0f);
        Vec3 d = glm::normalize(Vec3(u(rng) * 0.2f, u(rng) * 0.2f, 1.0f));
        float expected;
        bool want = BruteRaycast(soup, o, d, expected);
        TriangleBvh::RayHit hit;
        ASSERT_EQ(refitted.Raycast(o, d, kInf, hit), want) << "ray " << i;
        if (want) {
            EXPECT_NEAR(hit.t, expected, 1e-5f);
        }
    }
    EXPECT_GT(refitted.GetLoosenessSinceBuild(), 0.5f);
}

// Each triangle on corners of its own (six per two-triangle leaf, more than a leaf keeps side
// by side), and a vertex no triangle uses in front.
TriangleSoup Unshared(const TriangleSoup& s) {
    TriangleSoup out;
    out.positions.push_back(Vec3(100.0f));
    for (uint32_t i : s.indices) {
        out.indices.push_back(static_cast<uint32_t>(out.positions.size()));
        out.positions.push_back(s.positions[i]);
    }
    return out;
}

// The refit's boxes hold every moved corner and no more: the root is the moved points' exact
// box, and rays find what testing every triangle finds, whether leaves share corners or not.
TEST(TriangleBvh, RefitBoundsAreTheMovedCornersExactly) {
    const TriangleSoup grid = MakeBumpyGrid(12, 2.0f, 0.1f, 3);
    for (TriangleSoup soup : {grid, Unshared(grid), MakeSphereSoup(1.0f, 10, 16)}) {
        TriangleBvh bvh;
        bvh.Build(soup.positions, soup.indices);
        for (int frame = 0; frame < 3; ++frame) {
            const float f = static_cast<float>(frame + 1);
            for (Vec3& p : soup.positions)
                p = Vec3(p.x * (1.0f + 0.1f * f), p.y + 0.2f * f * p.x * p.x, p.z - 0.3f * f);
            Aabb want;  // of the corners only: the unused vertex is no part of the tree
            for (uint32_t i : soup.indices)
                want.Grow(soup.positions[i]);
            ASSERT_TRUE(bvh.Refit(soup.positions));
            EXPECT_EQ(bvh.GetBounds().min, want.min);
            EXPECT_EQ(bvh.GetBounds().max, want.max);
            std::mt19937 rng(5 + frame);
            for (int i = 0; i < 300; ++i) {
                Vec3 o = RandomUnit(rng) * 4.0f;
                Vec3 d = glm::normalize(RandomUnit(rng) * 0.8f + want.GetCenter() - o);
                float expected;
                bool hit = BruteRaycast(soup, o, d, expected);
                TriangleBvh::RayHit got;
                ASSERT_EQ(bvh.Raycast(o, d, kInf, got), hit) << "frame " << frame << " ray " << i;
                if (hit) {
                    EXPECT_NEAR(got.t, expected, 1e-5f);
                }
            }
        }
    }
}

TEST(TriangleBvh, RefitRefusesWhatItCannotFollow) {
    TriangleSoup soup = MakeBumpyGrid(4, 1.0f, 0.0f, 1);
    TriangleBvh bvh;
    EXPECT_FALSE(bvh.Refit(soup.positions));  // never built
    bvh.Build(soup.positions, soup.indices);
    std::vector<Vec3> fewer(soup.positions.begin(), soup.positions.end() - 1);
    EXPECT_FALSE(bvh.Refit(fewer));
    const Aabb before = bvh.GetBounds();
    TriangleBvh::RayHit hitBefore, hitAfter;
    ASSERT_TRUE(bvh.Raycast(Vec3(0.1f, 0.1f, -2), Vec3(0, 0, 1), kInf, hitBefore));
    std::vector<Vec3> moved = soup.positions;
    for (Vec3& p : moved)
        p.z += 1.0f;
    moved[3].x = std::nanf("");
    EXPECT_FALSE(bvh.Refit(moved));
    // Refused means untouched: the old corners still answer.
    EXPECT_EQ(bvh.GetBounds().min, before.min);
    EXPECT_EQ(bvh.GetBounds().max, before.max);
    ASSERT_TRUE(bvh.Raycast(Vec3(0.1f, 0.1f, -2), Vec3(0, 0, 1), kInf, hitAfter));
    EXPECT_EQ(hitAfter.t, hitBefore.t);
    moved[3].x = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(bvh.Refit(moved));
}

TEST(TriangleBvh, SphereCastsAgreeWithEveryTriangleTested) {
    TriangleSoup soup = MakeSphereSoup(1.0f, 30, 50);
    TriangleBvh bvh;
    bvh.Build(soup.positions, soup.indices);
    std::mt19937 rng(21);
    int hits = 0;
    for (int i = 0; i < 500; ++i) {
        Vec3 o = RandomUnit(rng) * 2.5f;
        Vec3 d = glm::normalize(RandomUnit(rng) * 1.3f - o);
        SweepHit want;
        want.t = kInf;
        bool expected = BruteSphereCast(soup, o, d, 0.1f, want);
        SweepHit got;
        got.t = kInf;
        ASSERT_EQ(bvh.SphereCast(o, d, 0.1f, Mat3(1.0f), Vec3(0), o, d, 0.1f, got), expected)
            << "cast " << i;
        if (expected) {
            ++hits;
            EXPECT_NEAR(got.t, want.t, 1e-5f);
            // The contact is on the surface and one radius from the sphere's centre.
            EXPECT_NEAR(glm::length(got.point), 1.0f, 0.01f);
            EXPECT_NEAR(glm::length(o + d * got.t - got.point), 0.1f, 1e-4f);
        }
    }
    EXPECT_GT(hits, 100);
}

TEST(TriangleBvh, BadTrianglesAreLeftOutAndHarmless) {
    std::vector<Vec3> positions = {
        {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 2, 2}, {2, 2, 2}, {3, 3, 3}, {std::nanf(""), 0, 0}};
    std::vector<uint32_t> indices = {0, 1, 2,   // fine
                                     3, 4, 5,   // zero area (two corners equal)
                                     0, 1, 99,  // index past the vertices
                                     0, 6, 2,   // non-finite corner
                                     0, 1};     // a stray pair, not a triangle
    TriangleBvh bvh;
    TriangleBvh::BuildReport report = bvh.Build(positions, indices);
    EXPECT_EQ(report.badIndexTriangles, 1u);
    EXPECT_EQ(report.nonFiniteTriangles, 1u);
    EXPECT_EQ(bvh.GetTriangleCount(), 2u);

    TriangleBvh::RayHit hit;
    // Straight down the zero-area triangle's line: no hit, no NaN.
    EXPECT_FALSE(bvh.Raycast(Vec3(2, 2, 2) - Vec3(1, 1, 1), Vec3(1, 1, 1), kInf, hit));
    EXPECT_TRUE(bvh.Raycast(Vec3(0.2f, 0.2f, -1), Vec3(0, 0, 1), kInf, hit));
    EXPECT_NEAR(hit.t, 1.0f, 1e-6f);
    EXPECT_EQ(hit.triangle, 0u);
    // NaN and zero directions are no hit.
    EXPECT_FALSE(bvh.Raycast(Vec3(0.2f, 0.2f, -1), Vec3(0, std::nanf(""), 1), kInf, hit));
    EXPECT_FALSE(bvh.Raycast(Vec3(0.2f, 0.2f, -1), Vec3(0, 0, 0), kInf, hit));
}

TEST(TriangleBvh, EmptyInputIsAnEmptyTree) {
    TriangleBvh bvh;
    bvh.Build({}, {});
    EXPECT_TRUE(bvh.IsEmpty());
    TriangleBvh::RayHit hit;
    EXPECT_FALSE(bvh.Raycast(Vec3(0), Vec3(0, 0, 1), kInf, hit));
    SweepHit s;
    s.t = kInf;
    EXPECT_FALSE(bvh.SphereCast(Vec3(0), Vec3(0, 0, 1), 0.1f, Mat3(1.0f), Vec3(0), Vec3(0),
                                Vec3(0, 0, 1), 0.1f, s));
}

TEST(TriangleBvh, StacksOfIdenticalTrianglesStayShallow) {
    // Many copies in one spot give the SAH nothing to split on; the tree must still work.
    std::vector<Vec3> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    std::vector<uint32_t> indices;
    for (int i = 0; i < 5000; ++i)
        indices.insert(indices.end(), {0, 1, 2});
    TriangleBvh bvh;
    bvh.Build(positions, indices);
    TriangleBvh::RayHit hit;
    ASSERT_TRUE(bvh.Raycast(Vec3(0.1f, 0.1f, -2), Vec3(0, 0, 1), kInf, hit));
    EXPECT_NEAR(hit.t, 2.0f, 1e-6f);
}

}  // namespace
}  // namespace Kelvara::Collision
