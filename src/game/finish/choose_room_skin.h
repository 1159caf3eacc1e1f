#pragma once
// ChooseRoomSkin: picks one of `WallColors` uniformly once at start and gives it to the colour
// property "_Color" of its object's own material, so the room changes colour with every scene
// load, that is with every level. With no colours the object keeps its own.

#include <vector>

#include "engine/base/math.h"
#include "engine/scene/scene.h"

namespace Kelvara {

class ChooseRoomSkin : public ComponentT<ChooseRoomSkin, Behaviour> {
public:
    std::vector<Rgba> WallColors;

    // The index picked at start, -1 before (or with nothing to pick from).
    int GetChosenIndex() const { return chosenIndex_; }

    void Start() override;

private:
    int chosenIndex_ = -1;
};

}  // namespace Kelvara
