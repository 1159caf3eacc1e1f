#pragma once
// Where the row of feature choices stands. The row is laid out in its own frame (slots 1.75
// apart at y -4.5, z 3, rising 4, leaving 8 down, tiles 0.3 behind) and that frame is put on
// the front of the table, scaled to fit between the camera and the head stand: at full size it
// would sit inside the table, far behind the head.

#include "engine/base/math.h"

namespace Kelvara::PlaceableRow {

inline constexpr float kScale = 0.3f;
inline constexpr Vec3 kOrigin{0.0f, 0.57f, -4.9f};  // the middle slot lands at (0, -0.78, -4)

inline Vec3 ToWorld(Vec3 rowPoint) {
    return kOrigin + kScale * rowPoint;
}
// The slot `c` of the row (0, 1, 2, ... from the left).
inline Vec3 Slot(int c) {
    return ToWorld(Vec3(1.75f * float(c) - 1.75f, -4.5f, 3.0f));
}
inline constexpr float kRise = 4.0f * kScale;
inline constexpr float kLeave = 8.0f * kScale;
inline constexpr float kTileBehind = 0.3f * kScale;

}  // namespace Kelvara::PlaceableRow
