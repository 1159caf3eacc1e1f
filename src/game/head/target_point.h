#pragma once
// A sculpting target, as the face-points files store it.

#include "engine/base/math.h"

namespace Kelvara {

// A sculpting target: the world position control point `index` must reach.
class FaceDeformationTargetPoint {
public:
    FaceDeformationTargetPoint(int index, Vec3 pos) : index(index), pos(pos) {}
    int index;
    Vec3 pos;
};

}  // namespace Kelvara
