/*
 * Holds a triangle mesh's CPU data and stamps it with change numbers from one shared counter. Each
 * content change made here takes a new number, and changes to the triangle lists take a second
 * one, so a reader can tell moved vertices from new triangles. SetIndices checks against the
 * positions present at that moment, so positions must be set before indices. Bounds and normals do
 * not follow the positions by themselves: they stay as they were until a caller recalculates or
 * sets them.
 */
#include "engine/geom/mesh.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/base/assert.h"
#include "engine/base/log.h"
#include "engine/geom/float4.h"

namespace Kelvara {

namespace {
uint64_t gVersion = 0;

}  // namespace

uint64_t NextGeomVersion() {
    // Incremented before it is returned, so the first number is 1 and 0 is never an early version.
    // The increment is unsynchronised and relies on callers sharing one thread.
    return ++gVersion;
}

// ---- Bounds ---------------------------------------------------------------------------------
bool Bounds::Contains(Vec3 p) const {
    Vec3 d = glm::abs(p - center);
    // The faces count as inside, and a NaN coordinate fails its comparison, so such a point is
    // outside.
    return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
}

Bounds Bounds::FromPoints(std::span<const Vec3> points) {
    if (points.empty())
        return {};
    // Four lanes at once; per lane the same comparisons as glm::min and glm::max.
    Float4 lo = ToFloat4(points[0]), hi = lo;
    // Both corners start from the first point, not from zero, so a box away from the origin is not
    // stretched to it: x values 2 and 6 give centre 4 and extent 2.
    for (Vec3 p : points) {
        const Float4 q = ToFloat4(p);
        lo = Min4(lo, q);
        hi = Max4(hi, q);
    }
    return FromMinMax(ToVec3(lo), ToVec3(hi));
}

void Bounds::Encapsulate(Vec3 p) {
    // A default box is a point at the origin, not an empty set: adding (4, 0, 0) to it gives
    // centre x 2 and extent x 2.
    Vec3 lo = glm::min(GetMin(), p);
    Vec3 hi = glm::max(GetMax(), p);
    *this = FromMinMax(lo, hi);
}

// ---- Mesh -----------------------------------------------------------------------------------
Mesh::Mesh(const Mesh& other)
    : name_(other.name_),
      positions_(other.positions_),
      normals_(other.normals_),
      uvs_(other.uvs_),
      colors_(other.colors_),
      subMeshes_(other.subMeshes_),
      bounds_(other.bounds_) {}

Mesh& Mesh::operator=(const Mesh& other) {
    if (this != &other) {
        name_ = other.name_;
        positions_ = other.positions_;
        normals_ = other.normals_;
        uvs_ = other.uvs_;
        colors_ = other.colors_;
        subMeshes_ = other.subMeshes_;
        bounds_ = other.bounds_;
        MarkChanged();
        indexVersion_ = NextGeomVersion();
    }
    return *this;
}

void Mesh::SetPositions(std::vector<Vec3> positions) {
    // Stored triangles are not checked again here, so a shorter list can leave indices past its
    // end; RecalculateNormals skips those.
    positions_ = std::move(positions);
    MarkChanged();
}
void Mesh::SetNormals(std::vector<Vec3> normals) {
    normals_ = std::move(normals);
    MarkChanged();
}
void Mesh::SetUVs(std::vector<Vec2> uvs) {
    uvs_ = std::move(uvs);
    MarkChanged();
}
void Mesh::SetColors(std::vector<Rgba> colors) {
    colors_ = std::move(colors);
    MarkChanged();
}
std::vector<Vec3>& Mesh::EditPositions() {
    MarkChanged();
    return positions_;
}
std::vector<Vec3>& Mesh::EditNormals() {
    MarkChanged();
    return normals_;
}

void Mesh::SetSubMeshCount(size_t count) {
    // Growing appends empty lists; shrinking discards the last ones with their triangles.
    subMeshes_.resize(count);
    MarkChanged();
    indexVersion_ = NextGeomVersion();
}

const std::vector<uint32_t>& Mesh::GetIndices(size_t subMesh) const {
    KELVARA_ASSERT(subMesh < subMeshes_.size(), "sub-mesh index out of range");
    return subMeshes_[subMesh];
}

void Mesh::SetIndices(size_t subMesh, std::vector<uint32_t> indices) {
    if (subMesh >= subMeshes_.size())
        subMeshes_.resize(subMesh + 1);
    // Integer division rounds down to whole triangles: 8 indices give 6.
    size_t whole = indices.size() / 3 * 3;
    if (whole != indices.size()) {
        Log::Write("mesh: " + name_ + ": index count " + std::to_string(indices.size()) +
                   " is not a multiple of 3; the last partial triangle is dropped");
        indices.resize(whole);
    }
    size_t n = positions_.size();
    size_t kept = 0;
    // Compacts in place; kept never passes t, so no unread index is overwritten. With 4 vertices,
    // {0,1,2, 1,9,3, 0,2,3} loses its middle triangle, the third moves to slot 3 and kept ends at
    // 6. With no positions set, every triangle goes.
    for (size_t t = 0; t < indices.size(); t += 3) {
        if (indices[t] < n && indices[t + 1] < n && indices[t + 2] < n) {
            indices[kept] = indices[t];
            indices[kept + 1] = indices[t + 1];
            indices[kept + 2] = indices[t + 2];
            kept += 3;
        }
    }
    if (kept != indices.size()) {
        Log::Write("mesh: " + name_ + ": " + std::to_string((indices.size() - kept) / 3) +
                   " triangle(s) index past the " + std::to_string(n) + " vertices; dropped");
        indices.resize(kept);
    }
    subMeshes_[subMesh] = std::move(indices);
    MarkChanged();
    indexVersion_ = NextGeomVersion();
}

size_t Mesh::GetTriangleCount() const {
    size_t n = 0;
    for (const auto& s : subMeshes_)
        n += s.size() / 3;
    return n;
}

std::vector<uint32_t> Mesh::GetAllIndices() const {
    std::vector<uint32_t> all;
    all.reserve(GetTriangleCount() * 3);
    // Indices are joined without an offset because all sub-meshes index the same vertex arrays.
    for (const auto& s : subMeshes_)
        all.insert(all.end(), s.begin(), s.end());
    return all;
}

void Mesh::RecalculateBounds() {
    bounds_ = Bounds::FromPoints(positions_);
    MarkChanged();
}

void Mesh::RecalculateNormals() {
    normals_.assign(positions_.size(), Vec3(0));
    for (const auto& indices : subMeshes_) {
        for (size_t t = 0; t + 2 < indices.size(); t += 3) {
            uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
            if (a >= positions_.size() || b >= positions_.size() || c >= positions_.size())
                continue;
            // The cross product's length is twice the area: larger faces weigh more.
            Vec3 n = glm::cross(positions_[b] - positions_[a], positions_[c] - positions_[a]);
            // One non-finite face would spoil the sum of every vertex it touches, so it is left
            // out.
            if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z))
                continue;
            normals_[a] += n;
            normals_[b] += n;
            normals_[c] += n;
        }
    }
    for (Vec3& n : normals_) {
        float len2 = glm::dot(n, n);
        // The threshold applies to the squared length, so sums shorter than about 1e-15 take the
        // fallback, including faces that cancel each other out.
        n = len2 > 1e-30f ? n / std::sqrt(len2) : Vec3(0, 1, 0);
    }
    MarkChanged();
}

void Mesh::Clear() {
    positions_.clear();
    normals_.clear();
    uvs_.clear();
    colors_.clear();
    subMeshes_.clear();
    bounds_ = {};
    MarkChanged();
    indexVersion_ = NextGeomVersion();
}

}  // namespace Kelvara
