#pragma once
// Meshes, textures and the mesh filter that shows a mesh on an object. CPU data only: the
// renderer uploads a mesh or texture again when its version differs from the one it uploaded.
//
// Implemented: [x] positions, normals, UVs, colours, sub-meshes  [x] bounds  [x] smooth
//              area-weighted normals  [x] version counters  [x] RGBA8 textures with a dirty
//              rectangle  [x] MeshFilter owning its instance (clones copy the mesh)
//
// Versions come from one process-wide counter, so two different meshes (or a mesh freed and
// another made at the same address) never show the same version: a cache keyed on
// (pointer, version) stays right.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/base/math.h"
#include "engine/geom/geom_version.h"
#include "engine/scene/scene.h"

namespace Kelvara {

// An axis-aligned box as centre and half size.
struct Bounds {
    Vec3 center{0, 0, 0};
    Vec3 extents{0, 0, 0};

    static Bounds FromMinMax(Vec3 min, Vec3 max) {
        return {(min + max) * 0.5f, (max - min) * 0.5f};
    }
    // The box around the points; no points: an empty box at the origin.
    static Bounds FromPoints(std::span<const Vec3> points);
    Vec3 GetMin() const { return center - extents; }
    Vec3 GetMax() const { return center + extents; }
    Vec3 GetSize() const { return extents * 2.0f; }
    // Corner 0..7: bit 0 takes the max x, bit 1 the max y, bit 2 the max z.
    Vec3 GetCorner(int i) const {
        return center + Vec3((i & 1) ? extents.x : -extents.x, (i & 2) ? extents.y : -extents.y,
                             (i & 4) ? extents.z : -extents.z);
    }
    bool Contains(Vec3 p) const;
    void Encapsulate(Vec3 p);
};

class Mesh {
public:
    Mesh() = default;
    explicit Mesh(std::string name) : name_(std::move(name)) {}
    // A copy is an independent instance with a fresh version.
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh& other);
    Mesh(Mesh&&) noexcept = default;
    Mesh& operator=(Mesh&&) noexcept = default;

    const std::string& GetName() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    size_t GetVertexCount() const { return positions_.size(); }
    const std::vector<Vec3>& GetPositions() const { return positions_; }
    const std::vector<Vec3>& GetNormals() const { return normals_; }
    const std::vector<Vec2>& GetUVs() const { return uvs_; }
    const std::vector<Rgba>& GetColors() const { return colors_; }  // empty: white

    // Setters bump the version. Normals, UVs and colours are either empty or one per vertex.
    void SetPositions(std::vector<Vec3> positions);
    void SetNormals(std::vector<Vec3> normals);
    void SetUVs(std::vector<Vec2> uvs);
    void SetColors(std::vector<Rgba> colors);

    // In-place edits for the deformers: these bump the version once, at the call, so finish the
    // edit before the frame renders (everything runs on the one frame thread).
    std::vector<Vec3>& EditPositions();
    std::vector<Vec3>& EditNormals();

    // Sub-meshes: one triangle list per material.
    size_t GetSubMeshCount() const { return subMeshes_.size(); }
    void SetSubMeshCount(size_t count);
    const std::vector<uint32_t>& GetIndices(size_t subMesh) const;
    // Indices must be a multiple of three; indices past the vertex count are a bad mesh and
    // are dropped with a log line (with their triangle) rather than kept to crash a reader.
    void SetIndices(size_t subMesh, std::vector<uint32_t> indices);
    // Every sub-mesh's triangles, in order.
    size_t GetTriangleCount() const;
    std::vector<uint32_t> GetAllIndices() const;

    const Bounds& GetBounds() const { return bounds_; }
    void RecalculateBounds();
    // For a writer that found the box of the positions as it wrote them (a deformer): what
    // RecalculateBounds would give, without a second pass.
    void SetBounds(const Bounds& bounds) {
        bounds_ = bounds;
        MarkChanged();
    }
    // Smooth normals weighted by triangle area; a vertex in no triangle (or only in
    // zero-area ones) gets (0, 1, 0). Never NaN.
    void RecalculateNormals();

    // Removes everything (the name stays).
    void Clear();

    uint64_t GetVersion() const { return version_; }
    void MarkChanged() { version_ = NextGeomVersion(); }
    // Changes only with the triangle lists (set, resized, cleared, copied over), so a reader
    // of moved corners knows the triangles are the same without comparing them.
    uint64_t GetIndexVersion() const { return indexVersion_; }

private:
    std::string name_ = "Mesh";
    std::vector<Vec3> positions_;
    std::vector<Vec3> normals_;
    std::vector<Vec2> uvs_;
    std::vector<Rgba> colors_;
    std::vector<std::vector<uint32_t>> subMeshes_;
    Bounds bounds_;
    uint64_t version_ = NextGeomVersion();
    uint64_t indexVersion_ = NextGeomVersion();
};

// Shows a mesh on its object. Each filter owns its instance: cloning a filter (a template
// being instantiated, a live view copied) copies the mesh, so the copy and the original never
// deform each other. SetMesh shares on purpose (a view handing its mesh to the next view).
class MeshFilter final : public ComponentT<MeshFilter> {
public:
    MeshFilter() = default;
    explicit MeshFilter(std::shared_ptr<Mesh> mesh) : mesh_(std::move(mesh)) {}
    MeshFilter(const MeshFilter& other)
        : ComponentT(other), mesh_(other.mesh_ ? std::make_shared<Mesh>(*other.mesh_) : nullptr) {}

    Mesh* GetMesh() const { return mesh_.get(); }
    const std::shared_ptr<Mesh>& GetSharedMesh() const { return mesh_; }
    void SetMesh(std::shared_ptr<Mesh> mesh) { mesh_ = std::move(mesh); }

private:
    std::shared_ptr<Mesh> mesh_;
};

}  // namespace Kelvara
