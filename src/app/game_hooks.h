#pragma once
// What the game plugs into the program shell. InstallGame (game_setup.cpp) fills these; every
// hook may stay empty, and the program then runs an empty scene with simulated time.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/options.h"
#include "engine/base/math.h"

namespace Kelvara {

class Scene;

struct GameHooks {
    // Builds the game scene: once at start, and again at every scene reload.
    std::function<void(Scene&)> assembleScene;

    // Frame loop hooks (see engine/runtime/frame_loop.h for where each runs).
    std::function<void()> frameStart;  // after the script's input, before Input::BeginFrame
    std::function<void(float dt)> physicsStep;
    std::function<void()> uiClicks;
    std::function<void(float dt)> tweensUpdate;
    std::function<void()> afterFrame;

    // For scripts: a visible button's screen centre by object name, a world point on screen.
    std::function<std::optional<Vec2>(std::string_view name)> findButton;
    std::function<std::optional<Vec2>(Vec3 world)> worldToScreen;
    // Why findButton found no button of that name: "no button named X", or what keeps the one
    // there is out of reach ("... is hidden: it or a parent is inactive").
    std::function<std::string(std::string_view name)> whyNoButton;

    // Adds the game's part of the --state dump ("GameData", "controller", "level", ...).
    std::function<void(nlohmann::ordered_json& state)> fillState;

    // The built-in player for --autoplay; empty while the game has none.
    std::function<void(AutoplayMode mode)> startAutoplay;
    // Ends a run early when it returns true (the autoplayer has played everything).
    std::function<bool()> isDone;
};

// Puts the game's hooks in place for these options. False, with `error` set, when the game
// cannot start: its content does not load, or a window run has no font.
bool InstallGame(GameHooks& hooks, const Options& options, std::string* error);

}  // namespace Kelvara
