#pragma once
// The game's part of the --state dump, everything by the game's own names:
//   "camera"   main camera world position, Euler rotation, vertical field of view, near, far
//   "GameData"   every plain field of the shared state
//   "controller" the step controller's plain fields (references by index or name)
//   "level"      the current level: id, flags and every field of each step
//   "face"       "CurView" (its index in Views or null) and per view its pose, active flag,
//                spherify percentage, the 27 lattice points in world space, deformation
//                points and placed features
//   "ui"         per named object below a canvas: active in hierarchy, effective alpha, text
//                (labels), fill amount (images), screen rectangle [x, y, w, h] in pixels
//
// Runs once, at the end of a run: it walks the whole scene and allocates freely.

#include <nlohmann/json.hpp>

namespace Kelvara {

nlohmann::ordered_json DumpGameState();

}  // namespace Kelvara
