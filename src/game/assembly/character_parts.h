#pragma once
// A small kit for the character bodies: meshes made of a few placed primitives, one sub-mesh
// per material, so a limb can be a glove and a sleeve in one renderer.

#include <memory>
#include <string>
#include <vector>

#include "engine/base/math.h"
#include "engine/geom/material.h"
#include "engine/geom/mesh.h"
#include "engine/scene/scene.h"

namespace Kelvara::CharacterParts {

// Collects primitives into one mesh.
class MeshKit {
public:
    explicit MeshKit(size_t subMeshes) : indices_(subMeshes) {}
    // Adds `piece`, scaled, turned (Euler degrees) and moved, to sub-mesh `subMesh`.
    MeshKit& Add(const Mesh& piece, size_t subMesh, Vec3 position, Vec3 euler = Vec3(0),
                 Vec3 scale = Vec3(1));
    Mesh Build(std::string name) const;

private:
    std::vector<Vec3> positions_;
    std::vector<Vec3> normals_;
    std::vector<Vec2> uvs_;
    std::vector<std::vector<uint32_t>> indices_;
};

Material Matte(const std::string& name, Rgba color, float smoothness = 0.2f);

// A child object showing the mesh with the materials (one per sub-mesh).
MeshRenderer& AddMeshObject(SceneObject& parent, const std::string& name, Mesh mesh,
                            std::vector<Material> materials, Vec3 localPosition = Vec3(0));

}  // namespace Kelvara::CharacterParts
