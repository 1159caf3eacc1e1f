/*
 * Converts between Euler angles and quaternions, builds look rotations, and interpolates numbers
 * and gradient colours. EulerToQuat and QuatToEuler must keep the same axis order, because the
 * matrix entries read back hold only for that product. Degenerate directions and empty gradients
 * get fixed fallbacks.
 */
#include "engine/base/math.h"

#include <algorithm>
#include <cmath>

namespace Kelvara {

Quat EulerToQuat(Vec3 degrees) {
    const Vec3 r = glm::radians(degrees);
    const Quat qx = glm::angleAxis(r.x, Vec3(1, 0, 0));
    const Quat qy = glm::angleAxis(r.y, Vec3(0, 1, 0));
    const Quat qz = glm::angleAxis(r.z, Vec3(0, 0, 1));
    return qy * qx * qz;
}

namespace {
float WrapDegrees(float d) {
    d = std::fmod(d, 360.0f);
    // fmod keeps the sign of its input: -90 stays -90 above and becomes 270 here.
    if (d < 0)
        d += 360.0f;
    // Adding 360 to a tiny negative angle can round to 360 itself, which must read as 0.
    if (d >= 360.0f - 1e-4f)
        d = 0.0f;
    return d;
}
}  // namespace

Vec3 QuatToEuler(Quat q) {
    // Inverse of qy * qx * qz: read the rotation matrix M = Ry Rx Rz.
    const Mat3 m = glm::mat3_cast(glm::normalize(q));
    // m[col][row]; M(1,2) = -sin(x)
    const float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {  // gimbal lock: put everything in y
        // At x = 90 only y - z is determined, at x = -90 only y + z: (90, 50, 20) comes back as
        // (90, 30, 0).
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    return {WrapDegrees(glm::degrees(x)), WrapDegrees(glm::degrees(y)),
            WrapDegrees(glm::degrees(z))};
}

Quat LookRotation(Vec3 forward, Vec3 up) {
    if (glm::dot(forward, forward) < 1e-12f)
        return kIdentityQuat;
    const Vec3 f = glm::normalize(forward);
    Vec3 r = glm::cross(up, f);
    // Here up is zero or parallel to forward, so world z replaces it; if forward lies along z too,
    // right becomes x.
    if (glm::dot(r, r) < 1e-12f)
        r = glm::cross(Vec3(0, 0, 1), f);
    if (glm::dot(r, r) < 1e-12f)
        r = Vec3(1, 0, 0);
    r = glm::normalize(r);
    const Vec3 u = glm::cross(f, r);
    Mat3 m(r, u, f);  // columns: right, up, forward
    return glm::normalize(glm::quat_cast(m));
}

float LerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}

float InverseLerp(float a, float b, float value) {
    if (a == b)
        return 0.0f;
    return Clamp01((value - a) / (b - a));
}

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

Rgba ColorGradient::Evaluate(float t) const {
    if (keys.empty())
        return Rgba(1, 1, 1, 1);
    t = Clamp01(t);
    if (t <= keys.front().time)
        return keys.front().color;
    for (size_t i = 1; i < keys.size(); ++i) {
        // Of two keys with equal times, the first ends one blend and the second starts the next,
        // which gives a hard colour step.
        if (t <= keys[i].time) {
            const Key& a = keys[i - 1];
            const Key& b = keys[i];
            const float span = b.time - a.time;
            const float k = span > 0 ? (t - a.time) / span : 1.0f;
            return glm::mix(a.color, b.color, k);
        }
    }
    return keys.back().color;
}

}  // namespace Kelvara
