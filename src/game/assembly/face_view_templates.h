#pragma once
// The face view templates of the catalogue (kind "faceView"): the head at each stage of a
// level, as the player sees it on the table.
//
//   {"name":"FaceBox","kind":"faceView","stage":"box","size":1.0,"spherify":0}
//   {"name":"FaceSculpt","kind":"faceView","stage":"sculpt",
//    "deformationPoints":[{"index":4,"pointsToMoveIndexes":[13]}, ...]}
//   {"name":"FacePaint","kind":"faceView","stage":"paint"}
//
// Optional keys: "size" (edge of the lump, world units, > 0; default 1), "spherify" (starting
// percentage of the lump's rounding, -50..170; default 0), "position" ([x,y,z], default the
// spot on the table the camera looks at), "color" ([r,g,b,a], the clay).
//
// Stages:
//   box     a rounded clay box with a deformation stack whose spherify modifier the
//           box-to-sphere step drives (100 is a ball);
//   sculpt  the same stack with the 3x3x3 lattice, and its deformation points: small spheres
//           "DeformationPoint<index>" on layer "DeformationPoints" with sphere colliders,
//           scale 0.3, hidden until a step shows them, each with its target marker;
//   paint   a mesh collider on layer "Face", a paint texture and its change counter.

#include <string>

#include "engine/base/json.h"
#include "engine/base/math.h"

namespace Kelvara {

class SceneObject;

// Where the head sits: 3.63 in front of where the camera's flight ends ((0, -0.4, -6.83),
// looking along +z), a little above the screen's middle so the buttons below stay clear. Its x
// and y are 0 because the step change halves the world x and y of the lattice points to place
// the sculpting handles: only around the origin do they land on the face.
inline constexpr Vec3 kHeadPosition{0.0f, 0.0f, -3.2f};

// A TemplateBuilder for kind "faceView".
bool BuildFaceViewTemplate(SceneObject& root, const Json::Value& entry, std::string& error);

}  // namespace Kelvara
