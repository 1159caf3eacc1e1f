#pragma once
// Where an object shows on screen: the box of each visible mesh (its own bounds through its
// object's world matrix) projected with a camera. Pure maths on the scene graph, so headless
// runs and tests get the same answer as the screen would.

#include <optional>

#include "engine/base/math.h"
#include "engine/scene/camera.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"

namespace Kelvara {

class Mesh;

// The rectangle (pixels, origin bottom left) that one mesh on `obj` covers, or nothing when
// its box reaches behind the camera's near plane (no rectangle would be honest then).
std::optional<ScreenRect> MeshScreenRect(const Transform& obj, const Mesh& mesh,
                                         const Camera& camera, Vec2 screen);

// The union over every mesh that would be drawn in the tree of `root` (active objects, enabled
// renderers with a mesh, on a layer the camera draws). Nothing when none shows or one reaches
// behind the camera. The rectangle is not clipped to the screen: a script sees what is cut off.
std::optional<ScreenRect> TreeScreenRect(const SceneObject& root, const Camera& camera,
                                         Vec2 screen);

}  // namespace Kelvara
