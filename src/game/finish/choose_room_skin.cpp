/*
 * Draws one index into the colour list and writes that colour to the renderer's material. Without
 * colours, a renderer or a material it logs the lack and chosenIndex_ stays -1.
 */
#include "game/finish/choose_room_skin.h"

#include "engine/base/log.h"
#include "engine/base/random.h"
#include "engine/geom/material.h"

namespace Kelvara {

void ChooseRoomSkin::Start() {
    auto* renderer = GetComponent<MeshRenderer>();
    if (WallColors.empty() || renderer == nullptr || renderer->GetMaterialCount() == 0) {
        Log::Write("dressing: ChooseRoomSkin on '" + GetGameObject().GetName() + "' has " +
                   (WallColors.empty() ? "no colours" : "no material") + "; it keeps its colour");
        return;
    }
    // The list has at least one entry here.
    chosenIndex_ = Random::Range(0, static_cast<int>(WallColors.size()));
    renderer->GetMaterial().SetColor("_Color", WallColors[static_cast<size_t>(chosenIndex_)]);
}

}  // namespace Kelvara
