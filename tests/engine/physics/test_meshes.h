#pragma once
// Small triangle sets for the collision tests: a sphere made of many triangles and a jittered
// grid, as plain arrays.

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/base/math.h"

namespace Kelvara::Testing {

struct TriangleSoup {
    std::vector<Vec3> positions;
    std::vector<uint32_t> indices;
};

// A latitude/longitude sphere around the origin.
inline TriangleSoup MakeSphereSoup(float radius, int rings, int segments) {
    TriangleSoup s;
    for (int r = 0; r <= rings; ++r) {
        float theta = 3.14159265f * r / rings;
        for (int g = 0; g <= segments; ++g) {
            float phi = 2.0f * 3.14159265f * g / segments;
            s.positions.push_back(radius * Vec3(std::sin(theta) * std::cos(phi), std::cos(theta),
                                                std::sin(theta) * std::sin(phi)));
        }
    }
    auto at = [&](int r, int g) { return static_cast<uint32_t>(r * (segments + 1) + g); };
    for (int r = 0; r < rings; ++r)
        for (int g = 0; g < segments; ++g) {
            s.indices.insert(s.indices.end(), {at(r, g), at(r + 1, g), at(r + 1, g + 1)});
            s.indices.insert(s.indices.end(), {at(r, g), at(r + 1, g + 1), at(r, g + 1)});
        }
    return s;
}

// A grid in the xy plane with every vertex pushed along z by a seeded random amount.
inline TriangleSoup MakeBumpyGrid(int n, float size, float bump, uint32_t seed) {
    TriangleSoup s;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> jitter(-bump, bump);
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x)
            s.positions.push_back(
                Vec3(size * x / n - size / 2, size * y / n - size / 2, jitter(rng)));
    auto at = [&](int x, int y) { return static_cast<uint32_t>(y * (n + 1) + x); };
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            s.indices.insert(s.indices.end(), {at(x, y), at(x + 1, y), at(x + 1, y + 1)});
            s.indices.insert(s.indices.end(), {at(x, y), at(x + 1, y + 1), at(x, y + 1)});
        }
    return s;
}

}  // namespace Kelvara::Testing
