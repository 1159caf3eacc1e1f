/*
 * Checks the bare geometry routines on their own, with no scene or physics world: a ray against a
 * box, a sphere swept against an oriented box or a triangle, and overlap of boxes and spheres.
 * Most expected values come from right triangles worked out by hand, and tables of cases cover
 * hits next to near misses. The triangle sweep also reads hit.t as the distance to beat, so the
 * tests set it again before each such call.
 */
#include "engine/physics/internal/shape_queries.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Kelvara::Collision {
namespace {

TEST(RayBox, EntersWhereTheFacesAre) {
    struct Case {
        const char* name;
        Vec3 o, d;
        float tMax;
        bool hit;
        float t;
        int axis;
        float sign;
    };
    // The box is centred on the origin and given by half extents that differ per axis, so swapped
    // axes would show.
    const Vec3 half(1, 2, 3);
    // Axis and sign name the face that was entered: 0 and -1 mean the -x face. In the slanted row
    // the ray covers 3 units of z at 0.96 per unit of distance, 3 / 0.96 = 3.125, and x is then
    // 0.875, inside the half extent of 1.
    const Case cases[] = {
        {"from -x", {-5, 0, 0}, {1, 0, 0}, kInfinity, true, 4, 0, -1},
        {"from +y", {0.5f, 7, 1}, {0, -1, 0}, kInfinity, true, 5, 1, 1},
        {"slanted onto -z", {0, 0, -6}, {0.28f, 0, 0.96f}, kInfinity, true, 3.125f, 2, -1},
        {"starts inside", {0, 0, 0}, {1, 0, 0}, kInfinity, false, 0, 0, 0},
        {"box behind", {5, 0, 0}, {1, 0, 0}, kInfinity, false, 0, 0, 0},
        {"parallel, outside", {-5, 2.5f, 0}, {1, 0, 0}, kInfinity, false, 0, 0, 0},
        {"stops short", {-5, 0, 0}, {1, 0, 0}, 3.9f, false, 0, 0, 0},
        {"zero direction", {-5, 0, 0}, {0, 0, 0}, kInfinity, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        float t = -1;
        int axis = -1;
        float sign = 0;
        ASSERT_EQ(IntersectRayBox(c.o, c.d, half, c.tMax, t, axis, sign), c.hit) << c.name;
        if (!c.hit)
            continue;
        EXPECT_NEAR(t, c.t, 1e-5f) << c.name;
        EXPECT_EQ(axis, c.axis) << c.name;
        EXPECT_EQ(sign, c.sign) << c.name;
    }
}

TEST(SweepSphere, TouchesBoxFacesEdgesAndCorners) {
    struct Case {
        const char* name;
        Vec3 o, d;
        bool hit;
        float t;
        Vec3 point;
    };
    // The centre passes the corner 0.3 off in both y and z, a squared offset of 0.09 + 0.09 = 0.18
    // against a squared radius of 0.25, so contact comes at about 3.735.
    const float corner = 4.0f - std::sqrt(0.25f - 0.18f);
    // In the edge row the offset is 0.3 and the sphere stops sqrt(0.25 - 0.09) = 0.4 before x =
    // -1, at 3.6. The row that passes over is 0.6 above the top, more than the radius.
    const Case cases[] = {
        {"face", {-5, 0, 0}, {1, 0, 0}, true, 3.5f, {-1, 0, 0}},
        {"edge", {-5, 1.3f, 0}, {1, 0, 0}, true, 3.6f, {-1, 1, 0}},
        {"corner", {-5, 1.3f, 1.3f}, {1, 0, 0}, true, corner, {-1, 1, 1}},
        {"passes over", {-5, 1.6f, 0}, {1, 0, 0}, false, 0, {}},
        {"starts touching", {-1.2f, 0, 0}, {1, 0, 0}, false, 0, {}},
        {"moving away", {-5, 0, 0}, {-1, 0, 0}, false, 0, {}},
    };
    Obb box;
    box.half = Vec3(1);
    for (const Case& c : cases) {
        SweepHit hit;
        ASSERT_EQ(SweepSphereObb(c.o, c.d, 0.5f, box, kInfinity, hit), c.hit) << c.name;
        if (!c.hit)
            continue;
        EXPECT_NEAR(hit.t, c.t, 1e-4f) << c.name;
        EXPECT_NEAR(glm::length(hit.point - c.point), 0.0f, 1e-4f) << c.name;
        // Whatever was touched, the contact lies one radius from the centre, and the normal is the
        // unit vector from the contact back to the centre.
        Vec3 centre = c.o + c.d * hit.t;
        EXPECT_NEAR(glm::length(centre - hit.point), 0.5f, 1e-4f) << c.name;
        EXPECT_NEAR(glm::length(hit.normal - glm::normalize(centre - hit.point)), 0.0f, 1e-4f)
            << c.name;
    }
}

TEST(SweepSphere, TurnedBoxIsMetOnItsTurnedEdge) {
    Obb box;
    box.half = Vec3(1);
    float s = std::sqrt(0.5f);
    // The columns are the box's own axes in world space.
    box.axes = Mat3(Vec3(s, s, 0), Vec3(-s, s, 0), Vec3(0, 0, 1));  // 45 degrees about z
    SweepHit hit;
    ASSERT_TRUE(SweepSphereObb(Vec3(-5, 0, 0), Vec3(1, 0, 0), 0.5f, box, kInfinity, hit));
    // The turned edge is sqrt(2) from the box centre, so the sphere travels 5 - 1.414 - 0.5 =
    // 3.086.
    EXPECT_NEAR(hit.t, 5.0f - std::sqrt(2.0f) - 0.5f, 1e-4f);
    EXPECT_NEAR(hit.point.x, -std::sqrt(2.0f), 1e-4f);
}

TEST(SweepSphere, TriangleFaceEdgeAndStartingContact) {
    const Vec3 a(0, 0, 0), b(2, 0, 0), c(0, 2, 0);
    SweepHit hit;
    // Goes in as the farthest distance accepted, so it must be infinite for a first hit to count.
    hit.t = kInfinity;
    // Onto the face from either side (triangles are two-sided).
    ASSERT_TRUE(SweepSphereTriangle(Vec3(0.5f, 0.5f, -3), Vec3(0, 0, 1), 0.25f, a, b, c, hit));
    EXPECT_NEAR(hit.t, 2.75f, 1e-5f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-5f);
    hit.t = kInfinity;
    ASSERT_TRUE(SweepSphereTriangle(Vec3(0.5f, 0.5f, 3), Vec3(0, 0, -1), 0.25f, a, b, c, hit));
    EXPECT_NEAR(hit.t, 2.75f, 1e-5f);
    // Past the hypotenuse, close enough to graze the edge.
    hit.t = kInfinity;
    // 0.2 outside the middle of the hypotenuse, within the radius of 0.25. The sphere stops
    // sqrt(0.0625 - 0.04) = 0.15 before the plane, at 2.85.
    Vec3 beside = Vec3(1, 1, 0) + glm::normalize(Vec3(1, 1, 0)) * 0.2f;
    ASSERT_TRUE(SweepSphereTriangle(beside + Vec3(0, 0, -3), Vec3(0, 0, 1), 0.25f, a, b, c, hit));
    EXPECT_NEAR(hit.t, 3.0f - std::sqrt(0.25f * 0.25f - 0.2f * 0.2f), 1e-4f);
    // Only nearer hits than the one already held are taken.
    hit.t = 1.0f;
    // The face would be met at 2.75, beyond the 1 already held.
    EXPECT_FALSE(SweepSphereTriangle(Vec3(0.5f, 0.5f, -3), Vec3(0, 0, 1), 0.25f, a, b, c, hit));
    // Already touching: ignored.
    hit.t = kInfinity;
    // The start is 0.1 from the plane, less than the radius.
    EXPECT_FALSE(SweepSphereTriangle(Vec3(0.5f, 0.5f, 0.1f), Vec3(0, 0, 1), 0.25f, a, b, c, hit));
    // A zero-area triangle is a segment, and a sphere can still touch it.
    hit.t = kInfinity;
    // Passing b twice leaves the segment from a to b, and the sphere comes down on its middle.
    EXPECT_TRUE(SweepSphereTriangle(Vec3(1, 0, -3), Vec3(0, 0, 1), 0.25f, a, b, b, hit));
    EXPECT_NEAR(hit.t, 2.75f, 1e-4f);
}

TEST(Overlap, BoxesAndSpheres) {
    Obb unit;
    unit.half = Vec3(1);
    // Takes the box by value, so the shared ones keep their centre.
    auto at = [](Obb box, Vec3 c) {
        box.center = c;
        return box;
    };
    float s = std::sqrt(0.5f);
    Obb turned = unit;
    turned.axes = Mat3(Vec3(s, 0, -s), Vec3(0, 1, 0), Vec3(s, 0, s));  // 45 degrees about y
    EXPECT_TRUE(OverlapObbObb(unit, at(unit, {1.9f, 0, 0})));
    EXPECT_FALSE(OverlapObbObb(unit, at(unit, {2.1f, 0, 0})));
    EXPECT_TRUE(OverlapObbObb(unit, at(turned, {2.3f, 0, 0})));  // its corner reaches 2.414
    EXPECT_FALSE(OverlapObbObb(unit, at(turned, {2.5f, 0, 0})));
    // Close along a diagonal, apart only on an edge-edge axis.
    Obb tilted = unit;
    Mat3 r = Mat3(glm::mat3_cast(glm::angleAxis(0.785398f, glm::normalize(Vec3(1, 1, 0)))));
    tilted.axes = r;
    EXPECT_FALSE(OverlapObbObb(unit, at(tilted, {3.2f, 3.2f, 0})));
    EXPECT_TRUE(OverlapObbObb(unit, at(tilted, {1.2f, 1.2f, 0})));

    EXPECT_TRUE(OverlapSphereObb(Vec3(1.4f, 0, 0), 0.5f, unit));
    // Within reach on x and on y taken alone, but the nearest edge is 0.4 off in both, 0.566 away
    // and beyond the radius.
    EXPECT_FALSE(OverlapSphereObb(Vec3(1.4f, 1.4f, 0), 0.5f, unit));  // corner gap
    // The distance equals the sum of the radii here, and bare touching counts as overlap.
    EXPECT_TRUE(OverlapSphereSphere(Vec3(0), 1.0f, Vec3(1.5f, 0, 0), 0.5f));
    EXPECT_FALSE(OverlapSphereSphere(Vec3(0), 1.0f, Vec3(1.6f, 0, 0), 0.5f));
}

}  // namespace
}  // namespace Kelvara::Collision
