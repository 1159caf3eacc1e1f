#pragma once
// Shared value types of the engine and the game, on GLM.
//
// Coordinates are left-handed as the content is authored: x right, y up, z forward (away from
// the viewer). The renderer flips z for GL. Rotations are quaternions; Euler angles are degrees,
// applied z first, then x, then y (q = qy * qx * qz), so "rotate 90 about y" turns forward (z)
// into right (x).

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <vector>

namespace Kelvara {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;
using Mat3 = glm::mat3;
using Rgba = glm::vec4;  // r, g, b, a in 0..1

inline constexpr Quat kIdentityQuat{1.0f, 0.0f, 0.0f, 0.0f};

Quat EulerToQuat(Vec3 degrees);
Vec3 QuatToEuler(Quat q);  // each angle in [0, 360)
// Rotation that looks along forward with the given up (left-handed: forward is +z).
Quat LookRotation(Vec3 forward, Vec3 up = Vec3(0, 1, 0));

float LerpUnclamped(float a, float b, float t);
float InverseLerp(float a, float b, float value);  // clamped to 0..1; 0 when a == b
float Clamp01(float v);

// An authored colour gradient: keys sorted by time; evaluation clamps t to 0..1 and blends
// linearly between neighbouring keys.
struct ColorGradient {
    struct Key {
        float time = 0;
        Rgba color{1, 1, 1, 1};
    };
    std::vector<Key> keys;
    Rgba Evaluate(float t) const;
};

}  // namespace Kelvara
