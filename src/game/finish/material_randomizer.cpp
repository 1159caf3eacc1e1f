/*
 * Draws one index into the material list and sets that material on the object's renderer.
 */
#include "game/finish/material_randomizer.h"

#include "engine/base/log.h"
#include "engine/base/random.h"

void MaterialRandomizer::Start() {
    auto* renderer = GetComponent<Kelvara::MeshRenderer>();
    if (materials.empty() || renderer == nullptr) {
        Kelvara::Log::Write("dressing: MaterialRandomizer on '" + GetGameObject().GetName() +
                            "' has " + (renderer == nullptr ? "no renderer" : "no materials") +
                            "; it keeps its look");
        return;
    }
    // The list has an entry here; after the early return above, chosenIndex_ keeps its -1.
    chosenIndex_ = Kelvara::Random::Range(0, static_cast<int>(materials.size()));
    renderer->SetMaterial(materials[static_cast<size_t>(chosenIndex_)]);
}
