#pragma once
// The authored content of the game (catalogue with its templates, and the level list), loaded
// once per process from assets/catalogue.json and assets/levels.json and kept for its life: the
// run-time fields of the step records outlive scene reloads, as the templates do.

#include <filesystem>
#include <memory>
#include <string>

#include "game/data/catalogue.h"
#include "game/data/level.h"

namespace Kelvara {

struct GameContent {
    std::unique_ptr<Catalogue> catalogue;
    std::unique_ptr<Levels> levels;
    Json::Value sceneValues;  // the catalogue's "scene" object (camera, designer flag, gradient)
};

// Loads on the first call from the assets root; null with `error` ("content: <file>: ...")
// when a file is missing or wrong. Later calls return the same content (or the same error).
const GameContent* GetGameContent(std::string* error = nullptr);

// Loads a fresh copy from a folder holding catalogue.json and levels.json (tests, tools).
std::unique_ptr<GameContent> LoadGameContent(const std::filesystem::path& dir, std::string* error);

// Replaces the process-wide content (tests).
void SetGameContentForTests(std::unique_ptr<GameContent> content);

}  // namespace Kelvara
