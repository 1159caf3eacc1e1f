#include "app/game_hooks.h"

#include "platform/tween.h"
#include "scene/game_scene.h"
#include "scene/state_dump.h"

namespace Kelvara {

// The one place where the game meets the program shell. The game's modules add their
// assembler pieces and hooks here as they arrive.
void InstallGame(GameHooks& hooks, const Options& options) {
    if (options.designer)
        SetDesignerModeOverride(true);
    hooks.assembleScene = AssembleGameScene;
    hooks.tweensUpdate = [](float dt) { Tweens::Update(dt); };
    hooks.fillState = [](nlohmann::ordered_json& state) {
        nlohmann::ordered_json game = DumpGameState();
        for (auto& [key, value] : game.items())
            state[key] = std::move(value);
    };
}

}  // namespace Kelvara
