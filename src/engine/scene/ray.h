#pragma once
// A ray in world space: what a camera casts through a pixel and the physics queries take.

#include "engine/base/math.h"

namespace Kelvara {

struct Ray {
    Vec3 origin{0, 0, 0};
    Vec3 direction{0, 0, 1};  // unit length
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace Kelvara
