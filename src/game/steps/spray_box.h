#pragma once
// Where the spray can may go in a painting step: over the head, as the camera sees it now.
//
// The can paints where the line from the camera through it meets the head, so a can anywhere
// over the head's outline on the screen paints, and a can beside it paints nothing. The box is
// that outline (the head's world bounds at the depth of its centre, seen through the camera)
// carried to the can's plane; the can starts on the line through the head's centre. Taken from
// the camera at the moment of the colour pick, so any framing of the head keeps the can over it.

#include "engine/base/math.h"
#include "engine/geom/mesh.h"

namespace Kelvara {

class Camera;

struct SprayBox {
    Vec3 min{0, 0, 0};    // world, the can's plane: the smaller x and y
    Vec3 max{0, 0, 0};    // the larger x and y
    Vec3 start{0, 0, 0};  // in front of the head's centre

    // Strictly inside, in x and y (the can's plane is fixed, so z is not tested).
    bool Holds(Vec3 p) const { return p.x > min.x && p.x < max.x && p.y > min.y && p.y < max.y; }
};

// `head`: the head's world bounds; `canZ`: the world z of the can's plane, between the camera
// and the head.
SprayBox SprayBoxOverHead(const Camera& cam, Vec2 screen, const Bounds& head, float canZ);

}  // namespace Kelvara
