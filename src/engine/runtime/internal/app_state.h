#pragma once
// What the frame loop takes from App each frame: the reload request, the scene assembler and
// the screen captures asked for. Not for game code, which goes through engine/runtime/app.h.

#include <filesystem>
#include <functional>
#include <vector>

namespace Kelvara {
class Scene;
}

namespace Kelvara::AppState {

// Clears the reload request; true when there was one.
bool TakeSceneReloadRequest();
// The game's scene assembler; empty until the game sets one.
const std::function<void(Scene&)>& SceneAssembler();
// Moves the pending captures into `out` (cleared first); no allocation once both are warm.
void TakeScreenCaptures(std::vector<std::filesystem::path>& out);
// Back to a fresh process: no back end, no requests, no assembler (tests).
void ResetForTests();

}  // namespace Kelvara::AppState
