/*
 * Holds one function pointer for the whole program, null until set, so the UI can request a
 * picture without depending on its drawing code.
 */
#include "game/ui/task_sprite_source.h"

namespace Kelvara {

namespace {
TaskSpriteMaker& CurrentMaker() {
    static TaskSpriteMaker maker = nullptr;
    return maker;
}
}  // namespace

void SetTaskSpriteMaker(TaskSpriteMaker maker) {
    CurrentMaker() = maker;
}

std::shared_ptr<Sprite> MakeLevelTaskSprite(const Level& level, const PrefabsSO* prefabs) {
    TaskSpriteMaker maker = CurrentMaker();
    return maker != nullptr ? maker(level, prefabs) : nullptr;
}

}  // namespace Kelvara
