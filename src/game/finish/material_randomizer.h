#pragma once
// MaterialRandomizer: gives its object's renderer one of `materials`, picked uniformly once at
// start, so the same prop (a poster, a flower pot) looks a little different from level to level.
// With no materials the object keeps its own.

#include <vector>

#include "engine/geom/material.h"
#include "engine/scene/scene.h"

class MaterialRandomizer : public Kelvara::ComponentT<MaterialRandomizer, Kelvara::Behaviour> {
public:
    std::vector<Kelvara::Material> materials;

    // The index picked at start, -1 before (or with nothing to pick from).
    int GetChosenIndex() const { return chosenIndex_; }

    void Start() override;

private:
    int chosenIndex_ = -1;
};
