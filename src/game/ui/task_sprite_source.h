#pragma once
// Where the task panel gets a level's task picture. The picture is drawn from the level's
// content by the scene assembly, which sits above the UI; it hands its maker down once.

#include <memory>

namespace Kelvara {

class Level;
class PrefabsSO;
struct Sprite;

using TaskSpriteMaker = std::shared_ptr<Sprite> (*)(const Level& level, const PrefabsSO* prefabs);

void SetTaskSpriteMaker(TaskSpriteMaker maker);
// nullptr while no maker is set (a UI without an assembled game, in tests).
std::shared_ptr<Sprite> MakeLevelTaskSprite(const Level& level, const PrefabsSO* prefabs);

}  // namespace Kelvara
