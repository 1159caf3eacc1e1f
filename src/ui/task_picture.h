#pragma once
// The task picture of a level: the head the player is asked to build, drawn on the CPU from the
// level's own data (the target skin colour, which features it has and their variants, the
// emotion), one texture per task picture name, made on first use and kept for the process.

#include <memory>

#include "platform/mesh.h"
#include "platform/ui.h"

namespace Kelvara {

class Level;
class PrefabsSO;

namespace TaskPicture {

inline constexpr int kSize = 256;  // texels a side

// The sprite named by the level's levelTaskSprite (prefabs: where the target colour is read;
// may be none, the picture then uses a default skin tone).
std::shared_ptr<Sprite> GetSprite(const Level& level, const PrefabsSO* prefabs);

// Draws the picture into a fresh texture (no caching).
std::shared_ptr<Texture> Draw(const Level& level, const PrefabsSO* prefabs);

}  // namespace TaskPicture

}  // namespace Kelvara
