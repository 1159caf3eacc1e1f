#pragma once
// The task picture's head in the shape the level's sculpting targets ask for.

#include "engine/geom/mesh.h"

namespace Kelvara {

class Level;

// A ball of `radius` bent as the level's sculpting step bends the head once every point is on
// its target; the plain ball when the level has no sculpting step or no targets.
Mesh BuildTargetShapedHead(const Level& level, float radius);

}  // namespace Kelvara
