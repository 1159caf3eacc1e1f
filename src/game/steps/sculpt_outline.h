#pragma once
// The outline of the head the sculpting targets ask for: the rim of the ball bent by the
// lattice posed at the targets, as a flat ribbon at a depth in front of the clay.

#include <memory>

#include "engine/geom/mesh.h"

namespace Kelvara {

class Camera;
class FaceView;

// Null when the view has no lattice. `depth` is the world z the ribbon is drawn at, scaled
// towards the camera so it covers the same place on the screen as the rim itself.
std::shared_ptr<Mesh> BuildSculptOutline(const FaceView& view, const Camera* cam, float depth,
                                         float width);

}  // namespace Kelvara
