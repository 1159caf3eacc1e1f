#include "app/game_hooks.h"

namespace Kelvara {

// The one place where the game meets the program shell. The scene is empty for now: the game's
// modules add their assembler and hooks here as they arrive.
void InstallGame(GameHooks& hooks, const Options& options) {
    (void)hooks;
    (void)options;
}

}  // namespace Kelvara
