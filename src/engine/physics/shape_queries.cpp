/*
 * Geometric tests behind the casts and the contact search: rays against boxes, spheres and
 * capsules, moving spheres against spheres, boxes and triangles, and overlaps of spheres and
 * oriented boxes. Sweeps shrink the moving sphere to its centre and grow the target by the radius,
 * so they come down to ray tests on pushed-out faces and on capsules along the edges. A start
 * inside the target is no hit, whereas overlap tests count even touching. Nothing is stored
 * between calls. Directions must be unit length for capsules and for the sweeps built on them.
 */
#include "engine/physics/internal/shape_queries.h"

#include <cmath>

namespace Kelvara::Collision {

namespace {

float LengthSq(Vec3 v) {
    return glm::dot(v, v);
}

// p lies on the triangle's plane; n is the unflipped cross(b - a, c - a).
bool PointInTriangle(Vec3 p, Vec3 a, Vec3 b, Vec3 c, Vec3 n) {
    // Each term asks whether p is on the inner side of one edge, judged by the triangle's own
    // normal. A flipped n would turn inside into outside. Points on an edge count as inside.
    return glm::dot(glm::cross(b - a, p - a), n) >= 0.0f &&
           glm::dot(glm::cross(c - b, p - b), n) >= 0.0f &&
           glm::dot(glm::cross(a - c, p - c), n) >= 0.0f;
}

// p is relative to the box's centre and along its axes. A point inside comes back unchanged, so
// its distance is 0.
Vec3 ClosestPointOnBox(Vec3 p, Vec3 half) {
    return glm::clamp(p, -half, half);
}

}  // namespace

bool AllFinite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A zero component turns into 1e30 with the zero's sign. It stays finite because a ray starting
// exactly on a box plane would otherwise compute 0 * infinity, which is NaN.
Vec3 SafeInverse(Vec3 d) {
    constexpr float kTiny = 1e-30f;
    Vec3 r;
    for (int i = 0; i < 3; ++i)
        r[i] = 1.0f / (std::fabs(d[i]) > kTiny ? d[i] : std::copysign(kTiny, d[i]));
    return r;
}

// The box is centred on the origin. The ray is inside from the last near plane it passes to the
// first far one, so it hits if tn <= tf. With half 1, o.x = -3 and d.x = 1, the x axis gives 2 to
// 4, entered through the low face: axis 0, sign -1.
bool IntersectRayBox(Vec3 o, Vec3 d, Vec3 half, float tMax, float& t, int& axis, float& sign) {
    float tn = -kInfinity;
    float tf = kInfinity;
    int enterAxis = -1;
    float enterSign = 0.0f;
    for (int i = 0; i < 3; ++i) {
        // Parallel to these two faces, where dividing would give infinity or NaN. The origin must
        // already lie between them, and then the axis sets no limit.
        if (d[i] == 0.0f) {
            if (o[i] < -half[i] || o[i] > half[i])
                return false;
            continue;
        }
        float inv = 1.0f / d[i];
        float t1 = (-half[i] - o[i]) * inv;
        float t2 = (half[i] - o[i]) * inv;
        float s = -1.0f;  // moving up the axis enters through the low face
        if (t1 > t2) {
            std::swap(t1, t2);
            s = 1.0f;
        }
        if (t1 > tn) {
            tn = t1;
            enterAxis = i;
            enterSign = s;
        }
        tf = std::min(tf, t2);
    }
    // tn < 0: the origin is inside or the box is behind; either way no hit.
    if (enterAxis < 0 || !(tn <= tf) || tn < 0.0f || tn > tMax)
        return false;
    t = tn;
    axis = enterAxis;
    sign = enterSign;
    return true;
}

bool IntersectRaySphere(Vec3 o, Vec3 d, Vec3 center, float radius, float tMax, float& t) {
    Vec3 oc = o - center;
    float a = glm::dot(d, d);
    float c = glm::dot(oc, oc) - radius * radius;
    if (!(a > 0.0f) || !(c > 0.0f))
        return false;  // no direction, or starts inside
    float b = glm::dot(oc, d);
    if (b >= 0.0f)
        return false;  // moving away
    // The smaller root of the quadratic is the entry. From (-5, 0, 0) along +x at a sphere of
    // radius 1 on the origin: c = 24, b = -5, h = 1, so t = (5 - 1) / 1 = 4.
    float h = b * b - a * c;
    if (h < 0.0f)
        return false;
    float tt = (-b - std::sqrt(h)) / a;
    if (!(tt >= 0.0f && tt <= tMax))
        return false;
    t = tt;
    return true;
}

Vec3 ClosestPointOnSegment(Vec3 p, Vec3 a, Vec3 b) {
    Vec3 ab = b - a;
    float len2 = glm::dot(ab, ab);
    // Both ends coincide, and dividing by len2 would give NaN.
    if (len2 <= 0.0f)
        return a;
    float s = std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f);
    return a + ab * s;
}

// Tries the side between the two ends, then a sphere at each end, and keeps the nearest. d must be
// unit length, since the terms below leave out its squared length.
bool IntersectRayCapsule(Vec3 o, Vec3 d, Vec3 a, Vec3 b, float r, float tMax, float& t) {
    if (!(r > 0.0f))
        return false;
    if (LengthSq(o - ClosestPointOnSegment(o, a, b)) <= r * r)
        return false;
    float best = kInfinity;
    Vec3 ba = b - a;
    float baba = glm::dot(ba, ba);
    if (baba > 0.0f) {
        Vec3 oa = o - a;
        float bard = glm::dot(ba, d);
        float baoa = glm::dot(ba, oa);
        float rdoa = glm::dot(d, oa);
        float oaoa = glm::dot(oa, oa);
        // Scaled by baba to save divisions. Segment (0, 0, 0) to (4, 0, 0), r = 1, from (2, 5, 0)
        // along -y: qa = 16, qb = -80, qc = 384, h = 256, so tt = (80 - 16) / 16 = 4 and y = 8.
        float qa = baba - bard * bard;
        float qb = baba * rdoa - baoa * bard;
        float qc = baba * oaoa - baoa * baoa - r * r * baba;
        // qa near zero: moving along the segment, only the end caps can be met.
        if (qa > 1e-9f * baba) {
            float h = qb * qb - qa * qc;
            if (h >= 0.0f) {
                float tt = (-qb - std::sqrt(h)) / qa;
                // How far along the segment the hit lies, scaled by baba. Outside 0 to baba the
                // endless cylinder is not part of the capsule, and the end spheres decide.
                float y = baoa + tt * bard;
                if (tt >= 0.0f && y > 0.0f && y < baba)
                    best = tt;
            }
        }
    }
    float tt;
    if (IntersectRaySphere(o, d, a, r, tMax, tt))
        best = std::min(best, tt);
    if (IntersectRaySphere(o, d, b, r, tMax, tt))
        best = std::min(best, tt);
    if (!(best <= tMax))
        return false;
    t = best;
    return true;
}

bool SweepSphereSphere(Vec3 o, Vec3 d, float r, Vec3 center, float radius, float tMax,
                       SweepHit& hit) {
    float t;
    if (!IntersectRaySphere(o, d, center, r + radius, tMax, t))
        return false;
    // The normal points from the resting sphere to the moving one; the contact lies on the resting
    // sphere's surface.
    Vec3 n = (o + d * t) - center;
    float len = glm::length(n);
    n = len > 0.0f ? n / len : -d;
    hit.t = t;
    hit.normal = n;
    hit.point = center + n * radius;
    return true;
}

bool SweepSphereObb(Vec3 o, Vec3 d, float r, const Obb& box, float tMax, SweepHit& hit) {
    // The transpose undoes the rotation only because the axes are orthonormal. Lengths stay the
    // same, so t needs no conversion and just the contact and normal are turned back at the end.
    Mat3 toLocal = glm::transpose(box.axes);
    Vec3 lo = toLocal * (o - box.center);
    Vec3 ld = toLocal * d;
    Vec3 h = box.half;
    float tEnter;
    Vec3 grown = h + Vec3(r);
    // The grown box encloses the rounded shape, so a miss here is final. tEnter is not the answer:
    // near edges and corners the sphere gets further in before it touches.
    if (!IntersectRayAabb(lo, SafeInverse(ld), -grown, grown, tMax, tEnter))
        return false;
    if (LengthSq(lo - ClosestPointOnBox(lo, h)) <= r * r)
        return false;  // starts touching

    float best = kInfinity;
    Vec3 contact{0};
    // Faces, pushed out by r.
    for (int i = 0; i < 3; ++i) {
        for (float s : {-1.0f, 1.0f}) {
            if (!(s * ld[i] < 0.0f))
                continue;
            // With h = 1, r = 0.5, lo = -4 and ld = 1 on this axis, the low face gives t = (-1.5 +
            // 4) / 1 = 2.5. A centre outside the face's rectangle at that moment is left to the
            // edges.
            float t = (s * (h[i] + r) - lo[i]) / ld[i];
            if (t < 0.0f || t >= best)
                continue;
            Vec3 p = lo + ld * t;
            int j = (i + 1) % 3;
            int k = (i + 2) % 3;
            if (std::fabs(p[j]) > h[j] || std::fabs(p[k]) > h[k])
                continue;
            best = t;
            contact = p;
            contact[i] = s * h[i];
        }
    }
    // Edges (with their corners), as capsules.
    for (int i = 0; i < 3; ++i) {
        int j = (i + 1) % 3;
        int k = (i + 2) % 3;
        for (float sj : {-1.0f, 1.0f}) {
            for (float sk : {-1.0f, 1.0f}) {
                Vec3 a;
                a[i] = -h[i];
                a[j] = sj * h[j];
                a[k] = sk * h[k];
                Vec3 b = a;
                b[i] = h[i];
                float t;
                // Four edges along each axis. The range is capped by the best hit so far, so an
                // edge replaces a face only when it is met sooner.
                if (IntersectRayCapsule(lo, ld, a, b, r, std::min(best, tMax), t) && t < best) {
                    best = t;
                    contact = ClosestPointOnSegment(lo + ld * t, a, b);
                }
            }
        }
    }
    if (!(best <= tMax))
        return false;
    Vec3 n = (lo + ld * best) - contact;
    float len = glm::length(n);
    n = len > 0.0f ? n / len : -ld;
    hit.t = best;
    hit.point = box.center + box.axes * contact;
    hit.normal = box.axes * n;
    return true;
}

// hit.t is input as well: the caller puts the range there, and the triangle counts only if met
// sooner. hit is written on success alone, so one SweepHit can be carried over many triangles and
// ends with the nearest. Both sides can be hit.
bool SweepSphereTriangle(Vec3 o, Vec3 d, float r, Vec3 a, Vec3 b, Vec3 c, SweepHit& hit) {
    Vec3 nRaw = glm::cross(b - a, c - a);
    float len2 = glm::dot(nRaw, nRaw);
    float best = hit.t;
    // A triangle without area has no plane to meet, but its edges are still tested below.
    if (len2 > 0.0f) {
        Vec3 n = nRaw / std::sqrt(len2);
        float dist = glm::dot(o - a, n);
        // n is turned towards the start of the sweep; nRaw is not, because the inside test depends
        // on it.
        if (dist < 0.0f) {
            n = -n;
            dist = -dist;
        }
        // The sphere already reaches the plane. If it is beside the triangle, it can still run
        // into an edge.
        if (dist <= r) {
            if (PointInTriangle(o - n * dist, a, b, c, nRaw))
                return false;  // starts touching
        } else {
            float denom = glm::dot(d, n);
            if (!(denom < 0.0f))
                return false;  // never reaches the plane
            float t = (dist - r) / -denom;
            // The swept sphere meets the plane first: nothing of this triangle comes sooner.
            if (!(t < best))
                return false;
            // The point of the sphere that reaches the plane first. At distance 5 with r = 1,
            // moving straight at the plane, t is 4.
            Vec3 p = o + d * t - n * r;
            if (PointInTriangle(p, a, b, c, nRaw)) {
                hit.t = t;
                hit.point = p;
                hit.normal = n;
                return true;
            }
        }
    }
    const Vec3 corners[3] = {a, b, c};
    bool found = false;
    Vec3 contact{0};
    for (int e = 0; e < 3; ++e) {
        Vec3 p = corners[e];
        Vec3 q = corners[(e + 1) % 3];
        if (LengthSq(o - ClosestPointOnSegment(o, p, q)) <= r * r)
            return false;
        float t;
        if (IntersectRayCapsule(o, d, p, q, r, best, t) && t < best) {
            best = t;
            contact = ClosestPointOnSegment(o + d * t, p, q);
            found = true;
        }
    }
    if (!found)
        return false;
    Vec3 n = (o + d * best) - contact;
    float len = glm::length(n);
    hit.t = best;
    hit.point = contact;
    hit.normal = len > 0.0f ? n / len : -d;
    return true;
}

bool OverlapSphereSphere(Vec3 ca, float ra, Vec3 cb, float rb) {
    float r = ra + rb;
    return LengthSq(ca - cb) <= r * r;
}

bool OverlapSphereObb(Vec3 c, float r, const Obb& box) {
    Vec3 local = glm::transpose(box.axes) * (c - box.center);
    return LengthSq(local - ClosestPointOnBox(local, box.half)) <= r * r;
}

bool OverlapObbObb(const Obb& a, const Obb& b) {
    // Separating axes: 3 + 3 face normals and 9 edge cross products.
    constexpr float kEpsilon = 1e-6f;
    Mat3 rot;
    Mat3 absRot;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Column j, row i: the cosine between axis i of a and axis j of b. The margin matters
            // for parallel edges, whose cross product is almost zero: both sides of the comparison
            // shrink to rounding noise, and overlapping boxes could be called apart.
            rot[j][i] = glm::dot(a.axes[i], b.axes[j]);
            absRot[j][i] = std::fabs(rot[j][i]) + kEpsilon;
        }
    Vec3 d = b.center - a.center;
    Vec3 t(glm::dot(d, a.axes[0]), glm::dot(d, a.axes[1]), glm::dot(d, a.axes[2]));
    const Vec3& ea = a.half;
    const Vec3& eb = b.half;
    // Apart if the centres' distance along the axis exceeds both reaches together. Aligned cubes
    // of half size 1 with centres 2.5 apart: 2.5 > 1 + 1. At distance 2 they touch and count as
    // overlapping.
    for (int i = 0; i < 3; ++i) {
        float ra = ea[i];
        float rb = eb[0] * absRot[0][i] + eb[1] * absRot[1][i] + eb[2] * absRot[2][i];
        if (std::fabs(t[i]) > ra + rb)
            return false;
    }
    for (int j = 0; j < 3; ++j) {
        float ra = ea[0] * absRot[j][0] + ea[1] * absRot[j][1] + ea[2] * absRot[j][2];
        float rb = eb[j];
        float proj = t[0] * rot[j][0] + t[1] * rot[j][1] + t[2] * rot[j][2];
        if (std::fabs(proj) > ra + rb)
            return false;
    }
    // The axis is the cross product of a's axis i and b's axis j. It is not normalised, since its
    // length scales both sides of the comparison. Without these tests, boxes that pass edge to
    // edge without touching could count as overlapping.
    for (int i = 0; i < 3; ++i) {
        int i1 = (i + 1) % 3;
        int i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            int j1 = (j + 1) % 3;
            int j2 = (j + 2) % 3;
            float ra = ea[i1] * absRot[j][i2] + ea[i2] * absRot[j][i1];
            float rb = eb[j1] * absRot[j2][i] + eb[j2] * absRot[j1][i];
            float proj = t[i2] * rot[j][i1] - t[i1] * rot[j][i2];
            if (std::fabs(proj) > ra + rb)
                return false;
        }
    }
    return true;
}

}  // namespace Kelvara::Collision
