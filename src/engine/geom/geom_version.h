#pragma once
// One process-wide counter that meshes and textures take their versions from, so a renderer
// can tell any two states of any two of them apart.

#include <cstdint>

namespace Kelvara {

// Takes the next value of the process-wide version counter.
uint64_t NextGeomVersion();

}  // namespace Kelvara
