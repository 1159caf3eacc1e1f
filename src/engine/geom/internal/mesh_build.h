#pragma once
// What the mesh builders of mesh_shapes.cpp and mesh_shapes_extra.cpp share.

#include <string>
#include <vector>

#include "engine/geom/mesh.h"

namespace Kelvara::MeshShapes {

inline constexpr float kPi = 3.14159265358979f;

// `value`, or `min` with one "mesh: ..." log line when the value is below it.
int AtLeast(int value, int min, const char* what);

// The finished shape: one sub-mesh over the arrays, its bounds computed.
Mesh FinishMesh(std::string name, std::vector<Vec3> positions, std::vector<Vec3> normals,
                std::vector<Vec2> uvs, std::vector<uint32_t> indices);

}  // namespace Kelvara::MeshShapes
