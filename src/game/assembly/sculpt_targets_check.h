#pragma once
// Whether every sculpting step of the levels has something to drag: a view with points and, in
// play, a targets file (resources/FacePointsData<id>.json) that gives at least one of them a
// target. Without either the step never offers its step-done button, and because the level is
// stored, every later start would be stuck on it too.
//
// A designer poses the points without targets, so in designer mode only the points are needed.

#include <filesystem>
#include <string>

#include "game/assembly/game_content.h"

namespace Kelvara {

// "" when every sculpting step can be played, else the first fault as one line naming the file
// and the level:
//   "content: assets/resources/FacePointsData5.json: is missing; level 4 (id 5) step 1 ..."
std::string CheckSculptTargets(const GameContent& content, const std::filesystem::path& assetsRoot,
                               bool designer);

}  // namespace Kelvara
