/*
 * Recreates the game's shared data first and resets the engine's process state second.
 */
#include "game/assembly/process_reset.h"

#include "engine/runtime/process_state.h"
#include "game/state/game_data.h"

namespace Kelvara {

void ResetProcessForTests() {
    GameData::RecreateForTests();
    ProcessState::ResetEngine();
}

}  // namespace Kelvara
