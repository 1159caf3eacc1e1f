#pragma once
// The game's part of the --state dump, everything by the game's own names:
//   "camera"   main camera world position, Euler rotation, vertical field of view, near, far
//   "GameData" every plain field of the shared state
//   "level"    the current level: id, flags and every field of each step
//   "face"     "CurView" (its index in Views or null) and per view its pose, active flag,
//              deformation points and placed features

#include <nlohmann/json.hpp>

namespace Kelvara {

nlohmann::ordered_json DumpGameState();

}  // namespace Kelvara
