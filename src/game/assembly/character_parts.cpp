/*
 * Bakes placed primitives into one mesh and hangs it in the scene. A MeshKit gathers transformed
 * vertices in one pool with an index list per sub-mesh, Build copies them into a Mesh, and
 * AddMeshObject puts that on a child with a filter and a renderer.
 */
#include "game/assembly/character_parts.h"

#include <utility>

namespace Kelvara::CharacterParts {

MeshKit& MeshKit::Add(const Mesh& piece, size_t subMesh, Vec3 position, Vec3 euler, Vec3 scale) {
    const Quat turn = EulerToQuat(euler);
    // Read before this piece's vertices go in: after a first piece of 100 vertices, index 3 of the
    // second becomes 103.
    const uint32_t base = static_cast<uint32_t>(positions_.size());
    const auto& ps = piece.GetPositions();
    const auto& ns = piece.GetNormals();
    const auto& uv = piece.GetUVs();
    for (size_t i = 0; i < ps.size(); ++i) {
        positions_.push_back(position + turn * (ps[i] * scale));
        // Normals go through the inverse scale so squashed spheres still shade round.
        const Vec3 n = i < ns.size() ? ns[i] : Vec3(0, 1, 0);
        // No component of the scale may be zero, since the normal is divided by it.
        normals_.push_back(glm::normalize(turn * (n / scale)));
        uvs_.push_back(i < uv.size() ? uv[i] : Vec2(0));
    }
    // An out-of-range sub-mesh falls back to slot 0, so the kit needs at least one sub-mesh.
    std::vector<uint32_t>& out = indices_[subMesh < indices_.size() ? subMesh : 0];
    for (uint32_t index : piece.GetAllIndices())
        out.push_back(base + index);
    return *this;
}

Mesh MeshKit::Build(std::string name) const {
    Mesh mesh(std::move(name));
    mesh.SetPositions(positions_);
    mesh.SetNormals(normals_);
    mesh.SetUVs(uvs_);
    mesh.SetSubMeshCount(indices_.size());
    for (size_t i = 0; i < indices_.size(); ++i)
        mesh.SetIndices(i, indices_[i]);
    mesh.RecalculateBounds();
    return mesh;
}

Material Matte(const std::string& name, Rgba color, float smoothness) {
    Material m(name, color);
    m.SetSmoothness(smoothness);
    return m;
}

MeshRenderer& AddMeshObject(SceneObject& parent, const std::string& name, Mesh mesh,
                            std::vector<Material> materials, Vec3 localPosition) {
    SceneObject& obj = parent.CreateChild(name);
    obj.GetTransform().SetLocalPosition(localPosition);
    obj.AddComponent<MeshFilter>(std::make_shared<Mesh>(std::move(mesh)));
    return obj.AddComponent<MeshRenderer>(std::move(materials));
}

}  // namespace Kelvara::CharacterParts
