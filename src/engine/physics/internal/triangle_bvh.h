#pragma once
// A bounding volume hierarchy over a triangle soup, for the mesh collider: binned SAH build,
// bottom-up refit after the corners moved, closest-hit ray and sphere casts with a fixed stack,
// nearer child first.
//
// Performance: Build allocates (it runs when a mesh is handed over); Refit and the casts never
// do, so a head being sculpted can refit every frame.
//
// Bad data is left out rather than trusted: a triangle with an index past the vertices or a
// corner that is not finite is not in the tree; zero-area triangles are kept (they may grow
// back under a deformer) but can never be hit by a ray.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/base/math.h"
#include "engine/geom/float4.h"
#include "engine/physics/internal/shape_queries.h"

namespace Kelvara::Collision {

class TriangleBvh {
public:
    struct RayHit {
        float t = 0;
        uint32_t triangle = 0;  // index of the triangle in the list given to Build
        Vec3 normal{0, 0, 0};   // geometric, not normalised, not oriented
    };

    // What Build left out, for the caller's log line.
    struct BuildReport {
        size_t badIndexTriangles = 0;
        size_t nonFiniteTriangles = 0;
    };

    BuildReport Build(std::span<const Vec3> positions, std::span<const uint32_t> indices);
    // The same triangles over moved corners, in one pass over the tree. False (the tree
    // untouched) when that cannot be done (never built, too few positions, a corner became
    // non-finite): the caller builds again.
    bool Refit(std::span<const Vec3> positions);
    void Clear();

    bool IsEmpty() const { return nodes_.empty(); }
    size_t GetTriangleCount() const { return sourceIndex_.size(); }
    size_t GetNodeCount() const { return nodes_.size(); }
    Aabb GetBounds() const {
        return boxes_.empty() ? Aabb{} : Aabb{ToVec3(boxes_[0].lo), ToVec3(boxes_[0].hi)};
    }
    // Summed inner node areas at the last refit over the same sum right after the build: a
    // refit tree that has grown much looser than that is worth rebuilding.
    float GetLoosenessSinceBuild() const;

    // Closest triangle along o + t d for t in [0, tMax]; d need not be unit length.
    bool Raycast(Vec3 o, Vec3 d, float tMax, RayHit& hit) const;

    // Sphere cast in world space against the tree's triangles mapped by (linear, offset).
    // localOrigin/localDir are the cast in the tree's space (localDir may be scaled) and
    // localRadius bounds the sphere there from outside. Only hits closer than hit.t are taken.
    bool SphereCast(Vec3 localOrigin, Vec3 localDir, float localRadius, const Mat3& linear,
                    Vec3 offset, Vec3 worldOrigin, Vec3 worldDir, float radius,
                    SweepHit& hit) const;

private:
    struct Node {
        uint32_t firstOrLeft;  // leaf: first triangle; inner: left child, right is left + 1
        uint32_t count;        // 0 for an inner node
    };
    // A node's box in four lanes (the fourth 0), apart from its links so that the refit reads
    // and writes only boxes, whole.
    struct Box {
        Float4 lo, hi;
    };
    struct Tri {
        Vec3 v0, e1, e2;
    };
    // Past this depth the build only halves by median, which adds at most 32 more levels.
    static constexpr int kMaxDepth = 40;
    static constexpr int kStackSize = kMaxDepth + 40;

    // Leaf slot's corner and edges, from the tree's copy of the positions.
    Tri GetTri(uint32_t slot) const;
    // The inner nodes' summed areas (each holds its leaves' boxes): the looseness measure.
    float SumInnerNodeAreas() const;
    // The sum of nodeArea(i) (HalfAreaTerms) over the inner nodes in refit order.
    template <class NodeArea>
    float SumAreas(NodeArea&& nodeArea) const;
    // After the build: the leaves' slots and the inner nodes' order for the refit.
    void BuildLeafSlots();
    // Copies the positions into points_ if every corner of the tree's triangles is finite in
    // them; else false, points_ untouched.
    bool CopyCorners(std::span<const Vec3> positions);
    // Visits the leaves whose boxes, widened by `grow`, the ray o + t d (inv = 1 / d) enters
    // before `limit`, nearest box first; `limit` is the nearest hit so far, which
    // visitLeaf(first, count) may lower as it tests the leaf's triangles.
    template <class VisitLeaf>
    void WalkNearestFirst(Vec3 o, Vec3 inv, Vec3 grow, const float& limit,
                          VisitLeaf&& visitLeaf) const;

    // The refit reads each leaf's corners, each once, through kLeafSlots slots (a leaf of a
    // grid quad has four corners); a leaf with more corners lists the rest past every leaf's
    // slots, in overflow_.
    static constexpr uint32_t kLeafSlots = 4;
    struct Overflow {
        uint32_t node, firstSlot, slotCount;
    };

    std::vector<Node> nodes_;
    std::vector<Box> boxes_;           // one per node
    std::vector<uint32_t> leafNodes_;  // the node of each leaf's slots
    std::vector<Overflow> overflow_;
    std::vector<uint32_t> innerNodes_;    // descending, so children come before their parent
    std::vector<uint32_t> slotVertex_;    // the vertex in each leaf's slot
    std::vector<Float4> points_;          // the positions, copied at the build and each refit
    std::vector<Float4> spare_;           // what the next refit copies into
    std::vector<uint32_t> corners_;       // three vertex indices per tri, leaf order
    std::vector<uint32_t> sourceIndex_;   // the triangle's index in the built list
    std::vector<uint32_t> usedVertices_;  // every corner once, ascending
    uint32_t vertexCountNeeded_ = 0;
    float builtArea_ = 0;
    float refitArea_ = 0;  // summed by the last Refit
};

}  // namespace Kelvara::Collision
