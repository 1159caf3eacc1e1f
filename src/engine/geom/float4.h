#pragma once
// Four floats in one register for the frame's hot loops (the mesh deformer's normals, the
// collider's refit). The compilers' vector extension lowers the lane-wise operators to SSE on
// x86, NEON on ARM and SIMD or plain floats on the web; every lane computes exactly what the
// same float expression would, so results match scalar code bit for bit.

#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/base/math.h"

namespace Kelvara {

typedef float Float4 __attribute__((vector_size(16)));

inline Float4 ToFloat4(Vec3 p) {
    return Float4{p.x, p.y, p.z, 0.0f};
}
inline Vec3 ToVec3(Float4 v) {
    return {v[0], v[1], v[2]};
}
// Point i of an array in four lanes, read as 16 bytes at once (the fourth lane, the next point's
// x, is cleared). The array's last point is read as three floats so nothing past it is touched.
inline Float4 LoadFloat4(const Vec3* points, size_t i, size_t count) {
    static_assert(sizeof(Vec3) == 12);
    if (i + 1 >= count)
        return ToFloat4(points[i]);
    Float4 v;
    std::memcpy(&v, &points[i], sizeof v);
    return __builtin_shufflevector(v, Float4{}, 0, 1, 2, 4);
}
// The same products and differences as glm::cross, in lanes (z, x, y, 0): two shuffles instead
// of four. A sum of such crosses is the sum of the crosses in that lane order.
inline Float4 CrossZxy4(Float4 a, Float4 b) {
    const Float4 a1 = __builtin_shufflevector(a, a, 1, 2, 0, 3);
    const Float4 b1 = __builtin_shufflevector(b, b, 1, 2, 0, 3);
    return a * b1 - a1 * b;
}
inline Vec3 FromZxy(Float4 v) {
    return {v[1], v[2], v[0]};
}
// Four square roots; with maths calls leaving errno alone the compilers make this one vector
// instruction.
inline Float4 Sqrt4(Float4 v) {
    return Float4{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
}
// Per lane, as the SSE min and max instructions take them: b where b < a, else a.
inline Float4 Min4(Float4 a, Float4 b) {
    return b < a ? b : a;
}
inline Float4 Max4(Float4 a, Float4 b) {
    return a < b ? b : a;
}

}  // namespace Kelvara
