#pragma once
// The geometric primitives under the colliders: rays and swept spheres against boxes, spheres,
// capsules and triangles, and the overlap tests the fixed step uses for contacts.
//
// Conventions: ray directions are unit length unless a function says otherwise, so t is a
// distance. A query that starts inside (or already touching) a shape reports no hit on it,
// as a cast that begins in the head must not stick to the head. Every function tolerates
// degenerate input (zero-length edges, zero-area triangles, zero radius) and returns false.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/base/math.h"

namespace Kelvara::Collision {

inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

struct Aabb {
    Vec3 min{kInfinity, kInfinity, kInfinity};
    Vec3 max{-kInfinity, -kInfinity, -kInfinity};

    bool IsEmpty() const { return !(min.x <= max.x && min.y <= max.y && min.z <= max.z); }
    void Grow(Vec3 p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
    void Grow(const Aabb& b) {
        min = glm::min(min, b.min);
        max = glm::max(max, b.max);
    }
    Vec3 GetCenter() const { return (min + max) * 0.5f; }
    // Half the surface area: all the SAH needs, and never negative for an empty box.
    float GetHalfArea() const {
        if (IsEmpty())
            return 0.0f;
        Vec3 e = max - min;
        return e.x * e.y + e.y * e.z + e.z * e.x;
    }
};

// An oriented box: orthonormal axes, half extents along them.
struct Obb {
    Vec3 center{0, 0, 0};
    Mat3 axes{1.0f};  // columns are the box's x, y and z axes
    Vec3 half{0, 0, 0};
};

struct SweepHit {
    float t = 0;           // distance travelled by the sphere's centre
    Vec3 point{0, 0, 0};   // where the sphere touches the shape
    Vec3 normal{0, 1, 0};  // from the shape towards the sphere's centre, unit length
};

bool AllFinite(Vec3 v);

// 1/d per axis, with zero components replaced by a tiny value of the same sign so that the
// slab test never multiplies zero by infinity.
Vec3 SafeInverse(Vec3 d);

// Entry distance into the box along the ray (0 when the origin is inside); false when the ray
// misses it within [0, tMax]. `invDir` from SafeInverse; `d` need not be unit length.
inline bool IntersectRayAabb(Vec3 o, Vec3 invDir, Vec3 bmin, Vec3 bmax, float tMax, float& tEnter) {
    Vec3 t1 = (bmin - o) * invDir;
    Vec3 t2 = (bmax - o) * invDir;
    Vec3 lo = glm::min(t1, t2);
    Vec3 hi = glm::max(t1, t2);
    float tn = std::max(std::max(lo.x, lo.y), std::max(lo.z, 0.0f));
    float tf = std::min(std::min(hi.x, hi.y), std::min(hi.z, tMax));
    tEnter = tn;
    return tn <= tf;
}

// Two-sided ray / triangle (v0, v0 + e1, v0 + e2). `d` need not be unit length; t is in units
// of d. A zero-area triangle is never hit.
inline bool IntersectRayTriangle(Vec3 o, Vec3 d, Vec3 v0, Vec3 e1, Vec3 e2, float tMax, float& t) {
    Vec3 p = glm::cross(d, e2);
    float det = glm::dot(e1, p);
    if (det == 0.0f)
        return false;
    float inv = 1.0f / det;
    Vec3 s = o - v0;
    float u = glm::dot(s, p) * inv;
    if (u < 0.0f || u > 1.0f)
        return false;
    Vec3 q = glm::cross(s, e1);
    float v = glm::dot(d, q) * inv;
    if (v < 0.0f || u + v > 1.0f)
        return false;
    float tt = glm::dot(e2, q) * inv;
    if (!(tt >= 0.0f && tt <= tMax))
        return false;
    t = tt;
    return true;
}

// Box centred on the origin of its own space with half size `half`; `d` need not be unit
// length. On a hit, `axis` (0..2) and `sign` (+1/-1) name the face entered.
bool IntersectRayBox(Vec3 o, Vec3 d, Vec3 half, float tMax, float& t, int& axis, float& sign);

bool IntersectRaySphere(Vec3 o, Vec3 d, Vec3 center, float radius, float tMax, float& t);

// First contact of a sphere of radius r moving from o along unit d with the segment a-b (a
// capsule test). Starting within r of the segment is no hit.
bool IntersectRayCapsule(Vec3 o, Vec3 d, Vec3 a, Vec3 b, float r, float tMax, float& t);

Vec3 ClosestPointOnSegment(Vec3 p, Vec3 a, Vec3 b);

bool SweepSphereSphere(Vec3 o, Vec3 d, float r, Vec3 center, float radius, float tMax,
                       SweepHit& hit);
bool SweepSphereObb(Vec3 o, Vec3 d, float r, const Obb& box, float tMax, SweepHit& hit);
// Only hits closer than hit.t are taken; hit.t is the caller's best so far.
bool SweepSphereTriangle(Vec3 o, Vec3 d, float r, Vec3 a, Vec3 b, Vec3 c, SweepHit& hit);

// Overlaps for contacts; touching counts.
bool OverlapSphereSphere(Vec3 ca, float ra, Vec3 cb, float rb);
bool OverlapSphereObb(Vec3 c, float r, const Obb& box);
bool OverlapObbObb(const Obb& a, const Obb& b);

}  // namespace Kelvara::Collision
