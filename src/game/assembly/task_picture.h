#pragma once
// The task picture of a level: the level's own target head (the sphere in the colour the
// painting step asks for, with the target eyes, nose, mouth and ears from the catalogue)
// rendered by the game's renderer into a texture, and the sprite that shows it on the task
// button and in the task panel.
//
// Without a renderer (headless runs) the sprite is a plain circle named after the level's
// levelTaskSprite, so everything that reads the sprite's name still works.

#include <memory>
#include <vector>

#include "engine/base/math.h"
#include "engine/ui/ui.h"

namespace Kelvara {

class Level;
class PrefabsSO;
class SceneObject;

inline constexpr int kTaskPictureSize = 512;  // texels a side

// The target head as detached trees in world space: the head centred on the origin with its
// face towards -z, and one clone of each target feature template placed on it (the ears item's
// two ears on the head's sides; the eyes with the step's target brows). Bad indexes in the
// level are logged ("task picture: level <id>: ...") and leave that part out.
struct TaskHead {
    Rgba color{1, 1, 1, 1};  // the head's colour: the painting step's target colour button
    std::unique_ptr<SceneObject> head;
    std::vector<std::unique_ptr<SceneObject>> features;
    std::vector<const SceneObject*> GetRoots() const;
};
TaskHead BuildTaskHead(const Level& level, const PrefabsSO& prefabs);

// The level's task sprite from the process-wide content, rendered once per level id and kept.
std::shared_ptr<Sprite> MakeTaskSprite(const Level& level);
// The same with explicit templates (tools and tests); shares the cache.
std::shared_ptr<Sprite> MakeTaskSprite(const Level& level, const PrefabsSO& prefabs);
// Hands MakeTaskSprite to the task panel (once per process is enough; again is harmless).
void InstallTaskSpriteMaker();
// Forgets every rendered picture (tests, content reloads).
void ClearTaskSpriteCache();

}  // namespace Kelvara
