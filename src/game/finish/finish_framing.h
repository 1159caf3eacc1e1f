#pragma once
// Where the camera stands for the end-of-level show. The head is framed big for play; on a body
// with its arms up it would run off the sides and under the banner and the results. Before the
// camera's turn it backs off (never comes nearer) and rises or sinks, so the character fits the
// band the end-of-level panels leave free, from every side of the turn and in every pose its
// arms can take.

#include <initializer_list>

#include "engine/base/math.h"
#include "engine/base/screen.h"

namespace Kelvara {

class SceneObject;
class Transform;

struct FinishFraming {
    // The character's reach about the pivot's vertical axis, in the pivot's frame: the largest
    // distance from the axis and the lowest and highest points.
    float radius = 0;
    float bottom = 0;
    float top = 0;
};

// The reach of every drawn mesh of the trees as they stand, grown by a ball around each arm's
// shoulder as long as the arm, so a raised or swinging arm stays inside.
FinishFraming MeasureCharacter(std::initializer_list<const SceneObject*> trees,
                               std::initializer_list<const SceneObject*> arms,
                               const Transform& pivot);

// The camera's local position under the pivot that fits `reach` into the free band of a
// `screen`-sized screen, for a camera level with the pivot looking at its axis along the
// direction it has now (`cameraLocal`), with vertical field of view `fieldOfView`. The band
// shrinks by the screen's safe insets (screen pixels), as the panels stand in from them.
Vec3 FramedCameraPosition(const FinishFraming& reach, Vec3 cameraLocal, float fieldOfView,
                          Vec2 screen, Screen::SafeInsets insets = {});

}  // namespace Kelvara
