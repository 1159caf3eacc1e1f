/*
 * Hands the spray's two references to the clone map for remapping.
 */
#include "content/spray.h"

#include "platform/material.h"

namespace Kelvara {

void Spray::RemapReferences(const CloneMap& map) {
    map.Remap(rend);
    map.Remap(sprayEffect);
}

}  // namespace Kelvara
