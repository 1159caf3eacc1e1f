/*
 * Holds a tree of boxes over a triangle mesh so that casts test few triangles, and lets the boxes
 * follow moving vertices without a new tree. Build filters the triangles, splits them top down,
 * and lists the corners of each leaf and the order in which inner boxes are merged. Refit depends
 * on those lists: it copies the new positions, recomputes the leaf boxes, then merges upwards.
 * Both casts share one walk that opens the nearer child first and drops subtrees beyond the best
 * hit. Before a Build that accepts a triangle, Refit and the casts return false.
 */
#include "engine/physics/internal/triangle_bvh.h"

#include "engine/geom/float4.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace Kelvara::Collision {

namespace {

constexpr int kBins = 16;
// A leaf of up to this many triangles is allowed when splitting does not pay. Above it a node is
// split whatever the cost.
constexpr uint32_t kMaxLeafSize = 8;
// Cost of visiting a node against testing one triangle, for the SAH.
constexpr float kTraversalCost = 1.0f;

// A triangle this thin has no usable normal; rays pass it by.
bool HasArea(Vec3 e1, Vec3 e2) {
    // The squared cross product is both squared lengths times the squared sine of the angle
    // between the edges. The limit is therefore a sine of 1e-6, whatever the triangle's size.
    Vec3 n = glm::cross(e1, e2);
    float n2 = glm::dot(n, n);
    return n2 > 0.0f && n2 > 1e-12f * glm::dot(e1, e1) * glm::dot(e2, e2);
}

// A box's x * y, y * z and z * x sizes in three lanes (the fourth 0): summed, its half area.
inline Float4 HalfAreaTerms(Float4 lo, Float4 hi) {
    // Sizes 2, 3 and 4 are multiplied by their shuffled copy 3, 4 and 2, giving 6, 12 and 8: a
    // half area of 26.
    const Float4 e = hi - lo;
    return e * __builtin_shufflevector(e, e, 1, 2, 0, 3);
}

// A subtree put off for later, with the distance at which the ray enters its box.
struct StackEntry {
    uint32_t node;
    float tEnter;
};

}  // namespace

// An empty nodes_ is what Refit and the casts read as having no tree.
void TriangleBvh::Clear() {
    nodes_.clear();
    boxes_.clear();
    innerNodes_.clear();
    points_.clear();
    spare_.clear();
    slotVertex_.clear();
    leafNodes_.clear();
    overflow_.clear();
    corners_.clear();
    sourceIndex_.clear();
    usedVertices_.clear();
    vertexCountNeeded_ = 0;
    builtArea_ = 0;
    refitArea_ = 0;
}

// slot counts triangles in leaf order, not in the caller's. Corners are read through points_, so
// after a refit the triangle comes out in its new place.
TriangleBvh::Tri TriangleBvh::GetTri(uint32_t slot) const {
    const uint32_t* c = &corners_[slot * 3];
    Vec3 a = ToVec3(points_[c[0]]);
    return {a, ToVec3(points_[c[1]]) - a, ToVec3(points_[c[2]]) - a};
}

// A remainder of one or two indices is ignored. Rejected triangles are counted in the report and
// the others still make a tree; if none is accepted, the tree stays empty.
TriangleBvh::BuildReport TriangleBvh::Build(std::span<const Vec3> positions,
                                            std::span<const uint32_t> indices) {
    Clear();
    BuildReport report;
    const size_t listed = indices.size() / 3;
    std::vector<uint32_t> accepted;  // triangle numbers in the given list
    std::vector<Aabb> boxes;
    std::vector<Vec3> centroids;
    accepted.reserve(listed);
    boxes.reserve(listed);
    centroids.reserve(listed);
    for (size_t t = 0; t < listed; ++t) {
        uint32_t ia = indices[t * 3], ib = indices[t * 3 + 1], ic = indices[t * 3 + 2];
        // Has to come before the positions are read, as a bad index would read past their end.
        if (ia >= positions.size() || ib >= positions.size() || ic >= positions.size()) {
            ++report.badIndexTriangles;
            continue;
        }
        Vec3 a = positions[ia], b = positions[ib], c = positions[ic];
        if (!AllFinite(a) || !AllFinite(b) || !AllFinite(c)) {
            ++report.nonFiniteTriangles;
            continue;
        }
        Aabb box;
        box.Grow(a);
        box.Grow(b);
        box.Grow(c);
        accepted.push_back(static_cast<uint32_t>(t));
        boxes.push_back(box);
        centroids.push_back(box.GetCenter());
        // The highest index in use plus 1, over accepted triangles: the least number of positions
        // Refit must be given.
        vertexCountNeeded_ = std::max({vertexCountNeeded_, ia + 1, ib + 1, ic + 1});
    }
    const uint32_t n = static_cast<uint32_t>(accepted.size());
    if (n == 0)
        return report;

    // order[k] indexes accepted/boxes/centroids; partitioned in place as the tree grows.
    std::vector<uint32_t> order(n);
    for (uint32_t i = 0; i < n; ++i)
        order[i] = i;
    // n triangles make at most n leaves and so 2n - 1 nodes, which means these vectors do not
    // reallocate while the tree grows.
    nodes_.reserve(2 * static_cast<size_t>(n));
    boxes_.reserve(2 * static_cast<size_t>(n));
    nodes_.push_back({});
    boxes_.push_back(Box{});

    struct Task {
        uint32_t node, first, count, depth;
    };
    std::vector<Task> tasks;
    tasks.push_back({0, 0, n, 0});
    // Children are appended after their parent, so a child's index is greater than its parent's.
    // The merge order of Refit rests on that.
    while (!tasks.empty()) {
        Task task = tasks.back();
        tasks.pop_back();
        Aabb bounds, centres;
        // Two boxes: one over the whole triangles, kept as the node's bounds, and one over their
        // centres, across which the split places are spread.
        for (uint32_t i = task.first; i < task.first + task.count; ++i) {
            bounds.Grow(boxes[order[i]]);
            centres.Grow(centroids[order[i]]);
        }
        boxes_[task.node] = {ToFloat4(bounds.min), ToFloat4(bounds.max)};
        auto makeLeaf = [&] {
            // firstOrLeft has two meanings, told apart by count: the first triangle when count is
            // above 0, the left child when it is 0.
            nodes_[task.node].firstOrLeft = task.first;
            nodes_[task.node].count = task.count;
        };
        if (task.count <= 2) {
            makeLeaf();
            continue;
        }

        float bestCost = kInfinity;
        int bestAxis = -1;
        int bestSplit = 0;
        Vec3 extent = centres.max - centres.min;
        // At the depth limit no split by cost is sought, so bestAxis stays -1 and the node is
        // halved or made a leaf.
        if (task.depth < kMaxDepth) {
            for (int axis = 0; axis < 3; ++axis) {
                if (!(extent[axis] > 0.0f))
                    continue;
                std::array<Aabb, kBins> binBox{};
                std::array<uint32_t, kBins> binCount{};
                // With an extent of 8, scale is 2: a centre 3 above the minimum goes to bin 6. One
                // at the very maximum computes 16 and is clamped to 15.
                float scale = kBins / extent[axis];
                for (uint32_t i = task.first; i < task.first + task.count; ++i) {
                    int b =
                        static_cast<int>((centroids[order[i]][axis] - centres.min[axis]) * scale);
                    b = std::clamp(b, 0, kBins - 1);
                    binBox[b].Grow(boxes[order[i]]);
                    ++binCount[b];
                }
                // leftCost[b] is the triangle count times half area for bins 0 to b. The second
                // pass comes from the other end and adds the right side, so one pass each way
                // prices the 15 split places.
                std::array<float, kBins - 1> leftCost{};
                Aabb acc;
                uint32_t cnt = 0;
                for (int b = 0; b < kBins - 1; ++b) {
                    acc.Grow(binBox[b]);
                    cnt += binCount[b];
                    leftCost[b] = cnt * acc.GetHalfArea();
                }
                acc = Aabb{};
                cnt = 0;
                for (int b = kBins - 1; b > 0; --b) {
                    acc.Grow(binBox[b]);
                    cnt += binCount[b];
                    float cost = leftCost[b - 1] + cnt * acc.GetHalfArea();
                    // A split that leaves one side empty is no split and is passed over, even if
                    // it looks cheap.
                    if (cnt > 0 && cnt < task.count && cost < bestCost) {
                        bestCost = cost;
                        bestAxis = axis;
                        bestSplit = b;  // bins [0, b) go left
                    }
                }
            }
        }

        float area = bounds.GetHalfArea();
        uint32_t mid = 0;
        if (bestAxis >= 0) {
            // A leaf costs its count times its area. For 4 triangles in area A that is 4A; two
            // halves of 2 triangles at 0.6A each cost A + 2.4A = 3.4A, so it is split. At 0.8A
            // each the cost is 4.2A and it stays a leaf.
            float splitCost = kTraversalCost * area + bestCost;
            if (splitCost >= task.count * area && task.count <= kMaxLeafSize) {
                makeLeaf();
                continue;
            }
            float scale = kBins / extent[bestAxis];
            float lo = centres.min[bestAxis];
            auto* it = std::partition(
                order.data() + task.first, order.data() + task.first + task.count, [&](uint32_t k) {
                    // The same formula as in the binning, so that each triangle lands on the side
                    // its cost was counted for.
                    int b = static_cast<int>((centroids[k][bestAxis] - lo) * scale);
                    return std::clamp(b, 0, kBins - 1) < bestSplit;
                });
            mid = static_cast<uint32_t>(it - order.data());
        } else {
            if (task.count <= kMaxLeafSize) {
                makeLeaf();
                continue;
            }
            // All centres in one spot, or the tree got too deep: halve by median so the depth
            // stays within the traversal stack.
            int axis = 0;
            if (extent.y > extent[axis])
                axis = 1;
            if (extent.z > extent[axis])
                axis = 2;
            mid = task.first + task.count / 2;
            // Partial sorting is enough: the lower half of the centres goes left, the rest right.
            // 64 triangles in one spot become 32, 16 and then 8, three levels more.
            std::nth_element(order.data() + task.first, order.data() + mid,
                             order.data() + task.first + task.count, [&](uint32_t x, uint32_t y) {
                                 return centroids[x][axis] < centroids[y][axis];
                             });
        }
        // Both children must hold a triangle. An empty child would have count 0 and be read as an
        // inner node.
        if (mid == task.first || mid == task.first + task.count)
            mid = task.first + task.count / 2;

        // Siblings are neighbours, so the parent stores the left index and the right one is that
        // plus 1.
        uint32_t left = static_cast<uint32_t>(nodes_.size());
        nodes_.resize(nodes_.size() + 2);
        boxes_.resize(boxes_.size() + 2);
        nodes_[task.node].firstOrLeft = left;
        nodes_[task.node].count = 0;
        tasks.push_back({left, task.first, mid - task.first, task.depth + 1});
        tasks.push_back({left + 1, mid, task.first + task.count - mid, task.depth + 1});
    }

    corners_.resize(3 * static_cast<size_t>(n));
    sourceIndex_.resize(n);
    // sourceIndex_ leads from leaf order back to the caller's triangle number, past reordering and
    // rejects. If triangle 1 of 0 to 3 was rejected, accepted is {0, 2, 3}, and order[0] = 1 gives
    // sourceIndex_[0] = 2.
    for (uint32_t k = 0; k < n; ++k) {
        uint32_t t = accepted[order[k]];
        sourceIndex_[k] = t;
        corners_[k * 3] = indices[t * 3];
        corners_[k * 3 + 1] = indices[t * 3 + 1];
        corners_[k * 3 + 2] = indices[t * 3 + 2];
    }
    usedVertices_ = corners_;
    std::sort(usedVertices_.begin(), usedVertices_.end());
    usedVertices_.erase(std::unique(usedVertices_.begin(), usedVertices_.end()),
                        usedVertices_.end());
    // Keeps the caller's vertex numbers, unused ones included, so corners_ needs no renumbering.
    points_.resize(vertexCountNeeded_);
    for (size_t v = 0; v < points_.size(); ++v)
        points_[v] = ToFloat4(positions[v]);
    spare_.resize(points_.size());
    // Must run before the areas are summed, because it fills innerNodes_, the list the sum goes
    // over.
    BuildLeafSlots();
    builtArea_ = SumInnerNodeAreas();
    refitArea_ = builtArea_;
    return report;
}

void TriangleBvh::BuildLeafSlots() {
    // A leaf's triangles share corners (two triangles of a grid quad have four), so each leaf
    // lists each corner once: its first kLeafSlots in its own slots (short leaves repeat their
    // first corner, which changes no box), the rest, if any, past every leaf's slots.
    uint32_t leafCount = 0;
    for (const Node& node : nodes_)
        leafCount += node.count > 0 ? 1 : 0;
    // Leaves are counted first, so their fixed slots form one block and the extra corners can be
    // appended behind it.
    slotVertex_.assign(static_cast<size_t>(leafCount) * kLeafSlots, 0);
    std::vector<uint32_t> unique;
    for (uint32_t i = 0; i < nodes_.size(); ++i) {
        const Node& node = nodes_[i];
        if (node.count == 0) {
            innerNodes_.push_back(i);
            continue;
        }
        const uint32_t slot0 = static_cast<uint32_t>(leafNodes_.size()) * kLeafSlots;
        leafNodes_.push_back(i);
        unique.clear();
        for (uint32_t k = node.firstOrLeft * 3; k < (node.firstOrLeft + node.count) * 3; ++k)
            if (std::find(unique.begin(), unique.end(), corners_[k]) == unique.end())
                unique.push_back(corners_[k]);
        // A leaf with corners 7, 8 and 9 gets the slots 7, 8, 9, 7.
        for (uint32_t u = 0; u < kLeafSlots; ++u)
            slotVertex_[slot0 + u] = unique[u < unique.size() ? u : 0];
        if (unique.size() > kLeafSlots) {
            // A leaf with 6 different corners keeps 4 in its own slots and records a run of 2
            // here.
            overflow_.push_back({i, static_cast<uint32_t>(slotVertex_.size()),
                                 static_cast<uint32_t>(unique.size()) - kLeafSlots});
            slotVertex_.insert(slotVertex_.end(), unique.begin() + kLeafSlots, unique.end());
        }
    }
    // Parents were listed before their children; reversed, children come first and a merge finds
    // both of its inputs up to date.
    std::reverse(innerNodes_.begin(), innerNodes_.end());
}

bool TriangleBvh::CopyCorners(std::span<const Vec3> positions) {
    // x - x is 0 for every finite x and NaN otherwise, so one sum checks them all.
    Float4 check{};
    const size_t n = vertexCountNeeded_;
    if (usedVertices_.size() == n) {
        // Every vertex below the count is a corner (the usual mesh): checked as copied, into
        // the spare copy so that a refused refit leaves the tree as it was.
        Float4* next = spare_.data();
        for (size_t v = 0; v < n; ++v) {
            const Float4 p = LoadFloat4(positions.data(), v, n);
            next[v] = p;
            check += p - p;
        }
        // A NaN stays in a sum once added, so one bad coordinate anywhere makes this fail. Three
        // lanes are read, as a point has three coordinates.
        if (!(check[0] + check[1] + check[2] == 0.0f))
            return false;
        points_.swap(spare_);
        return true;
    }
    // Some vertices belong to no accepted triangle. They may hold NaN without spoiling the refit,
    // so just the corners are checked, and before points_ is changed.
    for (uint32_t v : usedVertices_) {
        const Float4 p = ToFloat4(positions[v]);
        check += p - p;
    }
    if (!(check[0] + check[1] + check[2] == 0.0f))
        return false;
    for (size_t v = 0; v < n; ++v)
        points_[v] = ToFloat4(positions[v]);
    return true;
}

// Keeps the tree's shape and recomputes only its boxes, which may grow loose as the mesh deforms;
// GetLoosenessSinceBuild tells how much. A refused refit leaves the tree and its boxes unchanged.
bool TriangleBvh::Refit(std::span<const Vec3> positions) {
    // The casts read the corners from the tree's own copy, in four lanes.
    if (nodes_.empty() || positions.size() < vertexCountNeeded_ || !CopyCorners(positions))
        return false;
    // Each leaf's box grows over its corners, then the inner nodes, children first, merge their
    // two children. Plain min and max (no empty box to start from) keep both passes free of
    // branches.
    const Float4* pos = points_.data();
    const uint32_t* slot = slotVertex_.data();
    // The same work for every leaf, four lanes at once: no branch to guess wrong.
    for (uint32_t leaf = 0, leaves = static_cast<uint32_t>(leafNodes_.size()); leaf < leaves;
         ++leaf, slot += kLeafSlots) {
        static_assert(kLeafSlots == 4);
        const Float4 a = pos[slot[0]], b = pos[slot[1]], c = pos[slot[2]], d = pos[slot[3]];
        boxes_[leafNodes_[leaf]] = {Min4(Min4(a, b), Min4(c, d)), Max4(Max4(a, b), Max4(c, d))};
    }
    // Has to follow the leaf pass, which overwrites these boxes, and come before the merges, which
    // read them.
    for (const Overflow& o : overflow_) {
        Box& box = boxes_[o.node];
        for (uint32_t j = o.firstSlot; j < o.firstSlot + o.slotCount; ++j) {
            box.lo = Min4(box.lo, pos[slotVertex_[j]]);
            box.hi = Max4(box.hi, pos[slotVertex_[j]]);
        }
    }
    // The areas for the looseness as the merges go: the inner nodes' boxes hold the leaves'.
    const auto merge = [&](uint32_t i) {
        const Box& l = boxes_[nodes_[i].firstOrLeft];
        const Box& r = boxes_[nodes_[i].firstOrLeft + 1];
        const Box box{Min4(l.lo, r.lo), Max4(l.hi, r.hi)};
        boxes_[i] = box;
        return HalfAreaTerms(box.lo, box.hi);
    };
    // The sum also drives the merges: it calls merge once for each inner node, in list order.
    // Without this call the inner boxes would keep their old places.
    refitArea_ = SumAreas(merge);
    return true;
}

// nodeArea can have side effects, as in Refit, so it must be called once per entry and in list
// order. Only the additions are spread over the four sums.
template <class NodeArea>
float TriangleBvh::SumAreas(NodeArea&& nodeArea) const {
    // Four sums side by side, so no add waits on the one before it.
    const uint32_t* inner = innerNodes_.data();
    const size_t n = innerNodes_.size();
    Float4 a0{}, a1{}, a2{}, a3{};
    size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        a0 += nodeArea(inner[k]);
        a1 += nodeArea(inner[k + 1]);
        a2 += nodeArea(inner[k + 2]);
        a3 += nodeArea(inner[k + 3]);
    }
    // The last one to three nodes, when the count is not a multiple of four.
    for (; k < n; ++k)
        a0 += nodeArea(inner[k]);
    const Float4 areas = (a0 + a1) + (a2 + a3);
    return areas[0] + areas[1] + areas[2];
}

// Going through the same function gives the same grouping of additions, so equal boxes give an
// equal total and the ratio to the built area starts at exactly 1.
float TriangleBvh::SumInnerNodeAreas() const {
    // As Refit sums them.
    return SumAreas([&](uint32_t i) { return HalfAreaTerms(boxes_[i].lo, boxes_[i].hi); });
}

// 20 at build and 30 now gives 1.5. A tree of one leaf has no inner nodes and a sum of 0, so 1 is
// returned instead of dividing by zero.
float TriangleBvh::GetLoosenessSinceBuild() const {
    if (!(builtArea_ > 0.0f))
        return 1.0f;
    return refitArea_ / builtArea_;
}

// limit refers to the caller's best distance: visitLeaf lowers it and the box tests that follow
// see the new value. Passed by value, the walk would open everything within the first range. grow
// widens the boxes for a sphere. The tree must not be empty, as node 0 is read at once.
template <class VisitLeaf>
void TriangleBvh::WalkNearestFirst(Vec3 o, Vec3 inv, Vec3 grow, const float& limit,
                                   VisitLeaf&& visitLeaf) const {
    float tEnter;
    if (!IntersectRayAabb(o, inv, ToVec3(boxes_[0].lo) - grow, ToVec3(boxes_[0].hi) + grow, limit,
                          tEnter))
        return;
    StackEntry stack[kStackSize];
    int sp = 0;
    uint32_t current = 0;
    while (true) {
        const Node& node = nodes_[current];
        if (node.count > 0) {
            visitLeaf(node.firstOrLeft, node.count);
        } else {
            uint32_t a = node.firstOrLeft;
            uint32_t b = a + 1;
            float ta, tb;
            bool hitA = IntersectRayAabb(o, inv, ToVec3(boxes_[a].lo) - grow,
                                         ToVec3(boxes_[a].hi) + grow, limit, ta);
            bool hitB = IntersectRayAabb(o, inv, ToVec3(boxes_[b].lo) - grow,
                                         ToVec3(boxes_[b].hi) + grow, limit, tb);
            // The nearer child is opened now and the farther one waits, since an early hit can
            // spare the other. Each level pushes one entry at most, so the tree's depth bounds the
            // stack.
            if (hitA && hitB) {
                if (tb < ta) {
                    std::swap(a, b);
                    std::swap(ta, tb);
                }
                stack[sp++] = {b, tb};
                current = a;
                continue;
            }
            if (hitA || hitB) {
                current = hitA ? a : b;
                continue;
            }
        }
        // Pop the next subtree that can still hold something nearer.
        bool next = false;
        while (sp > 0) {
            StackEntry e = stack[--sp];
            // Tested again because limit may have dropped since the push: a subtree entered at 6
            // is thrown away once a hit at 4 is known.
            if (e.tEnter <= limit) {
                current = e.node;
                next = true;
                break;
            }
        }
        if (!next)
            return;
    }
}

bool TriangleBvh::Raycast(Vec3 o, Vec3 d, float tMax, RayHit& hit) const {
    // Written as !(tMax >= 0) so that NaN is refused as well; infinity is let through.
    if (nodes_.empty() || !AllFinite(o) || !AllFinite(d) || !(tMax >= 0.0f))
        return false;
    float best = tMax;
    bool found = false;
    WalkNearestFirst(o, SafeInverse(d), Vec3(0.0f), best, [&](uint32_t first, uint32_t count) {
        for (uint32_t k = first; k < first + count; ++k) {
            const Tri tri = GetTri(k);
            float t;
            if (IntersectRayTriangle(o, d, tri.v0, tri.e1, tri.e2, best, t) &&
                HasArea(tri.e1, tri.e2)) {
                // best is the limit the walk holds by reference, so setting it here also culls the
                // boxes still waiting.
                best = t;
                found = true;
                hit.t = t;
                hit.triangle = sourceIndex_[k];
                // Not normalised: its length is twice the triangle's area, and its direction
                // follows the order of the corners.
                hit.normal = glm::cross(tri.e1, tri.e2);
            }
        }
    });
    return found;
}

// Walks the tree in mesh space but sweeps the triangles in world space, where the sphere is round
// even under uneven scale. Box distances are compared with the world's hit.t, so localDir must be
// worldDir carried over without normalising, and localRadius must be large enough to cover the
// sphere there. hit.t holds the range on entry.
bool TriangleBvh::SphereCast(Vec3 localOrigin, Vec3 localDir, float localRadius, const Mat3& linear,
                             Vec3 offset, Vec3 worldOrigin, Vec3 worldDir, float radius,
                             SweepHit& hit) const {
    if (nodes_.empty() || !AllFinite(localOrigin) || !AllFinite(localDir) ||
        !(localRadius >= 0.0f) || !(hit.t >= 0.0f))
        return false;
    bool found = false;
    WalkNearestFirst(localOrigin, SafeInverse(localDir), Vec3(localRadius), hit.t,
                     [&](uint32_t first, uint32_t count) {
                         for (uint32_t k = first; k < first + count; ++k) {
                             const Tri tri = GetTri(k);
                             // offset goes into the first corner alone. The edges are differences,
                             // so they take just the linear part.
                             const Vec3 a = linear * tri.v0 + offset;
                             const Vec3 b = a + linear * tri.e1;
                             const Vec3 c = a + linear * tri.e2;
                             // Success lowers hit.t, which is also the walk's limit, so both later
                             // triangles and waiting boxes have to beat this hit.
                             if (SweepSphereTriangle(worldOrigin, worldDir, radius, a, b, c, hit))
                                 found = true;
                         }
                     });
    return found;
}

}  // namespace Kelvara::Collision
