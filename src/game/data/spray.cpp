#include "game/data/spray.h"

#include "engine/geom/material.h"

namespace Kelvara {

void Spray::RemapReferences(const CloneMap& map) {
    map.Remap(rend);
    map.Remap(sprayEffect);
}

}  // namespace Kelvara
