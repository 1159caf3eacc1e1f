#include "engine/physics/internal/triangle_bvh.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Kelvara::Collision {

namespace {

constexpr int kBins = 16;
constexpr uint32_t kMaxLeafSize = 8;
// Cost of visiting a node against testing one triangle, for the SAH.
constexpr float kTraversalCost = 1.0f;

// A triangle this thin has no usable normal; rays pass it by.
bool HasArea(Vec3 e1, Vec3 e2) {
    Vec3 n = glm::cross(e1, e2);
    float n2 = glm::dot(n, n);
    return n2 > 0.0f && n2 > 1e-12f * glm::dot(e1, e1) * glm::dot(e2, e2);
}

// Per component, as the SSE min and max instructions take them.
inline Vec3 MinOf(Vec3 a, Vec3 b) {
    return {b.x < a.x ? b.x : a.x, b.y < a.y ? b.y : a.y, b.z < a.z ? b.z : a.z};
}
inline Vec3 MaxOf(Vec3 a, Vec3 b) {
    return {a.x < b.x ? b.x : a.x, a.y < b.y ? b.y : a.y, a.z < b.z ? b.z : a.z};
}

struct StackEntry {
    uint32_t node;
    float tEnter;
};

}  // namespace

void TriangleBvh::Clear() {
    nodes_.clear();
    points_.clear();
    corners_.clear();
    sourceIndex_.clear();
    usedVertices_.clear();
    vertexCountNeeded_ = 0;
    builtArea_ = 0;
    refitArea_ = 0;
}

TriangleBvh::Tri TriangleBvh::GetTri(uint32_t slot) const {
    const uint32_t* c = &corners_[slot * 3];
    Vec3 a = points_[c[0]];
    return {a, points_[c[1]] - a, points_[c[2]] - a};
}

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
        vertexCountNeeded_ = std::max({vertexCountNeeded_, ia + 1, ib + 1, ic + 1});
    }
    const uint32_t n = static_cast<uint32_t>(accepted.size());
    if (n == 0)
        return report;

    // order[k] indexes accepted/boxes/centroids; partitioned in place as the tree grows.
    std::vector<uint32_t> order(n);
    for (uint32_t i = 0; i < n; ++i)
        order[i] = i;
    nodes_.reserve(2 * static_cast<size_t>(n));
    nodes_.push_back({});

    struct Task {
        uint32_t node, first, count, depth;
    };
    std::vector<Task> tasks;
    tasks.push_back({0, 0, n, 0});
    while (!tasks.empty()) {
        Task task = tasks.back();
        tasks.pop_back();
        Aabb bounds, centres;
        for (uint32_t i = task.first; i < task.first + task.count; ++i) {
            bounds.Grow(boxes[order[i]]);
            centres.Grow(centroids[order[i]]);
        }
        nodes_[task.node].min = bounds.min;
        nodes_[task.node].max = bounds.max;
        auto makeLeaf = [&] {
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
        if (task.depth < kMaxDepth) {
            for (int axis = 0; axis < 3; ++axis) {
                if (!(extent[axis] > 0.0f))
                    continue;
                std::array<Aabb, kBins> binBox{};
                std::array<uint32_t, kBins> binCount{};
                float scale = kBins / extent[axis];
                for (uint32_t i = task.first; i < task.first + task.count; ++i) {
                    int b =
                        static_cast<int>((centroids[order[i]][axis] - centres.min[axis]) * scale);
                    b = std::clamp(b, 0, kBins - 1);
                    binBox[b].Grow(boxes[order[i]]);
                    ++binCount[b];
                }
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
            float splitCost = kTraversalCost * area + bestCost;
            if (splitCost >= task.count * area && task.count <= kMaxLeafSize) {
                makeLeaf();
                continue;
            }
            float scale = kBins / extent[bestAxis];
            float lo = centres.min[bestAxis];
            auto* it = std::partition(
                order.data() + task.first, order.data() + task.first + task.count, [&](uint32_t k) {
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
            std::nth_element(order.data() + task.first, order.data() + mid,
                             order.data() + task.first + task.count, [&](uint32_t x, uint32_t y) {
                                 return centroids[x][axis] < centroids[y][axis];
                             });
        }
        if (mid == task.first || mid == task.first + task.count)
            mid = task.first + task.count / 2;

        uint32_t left = static_cast<uint32_t>(nodes_.size());
        nodes_.push_back({});
        nodes_.push_back({});
        nodes_[task.node].firstOrLeft = left;
        nodes_[task.node].count = 0;
        tasks.push_back({left, task.first, mid - task.first, task.depth + 1});
        tasks.push_back({left + 1, mid, task.first + task.count - mid, task.depth + 1});
    }

    corners_.resize(3 * static_cast<size_t>(n));
    sourceIndex_.resize(n);
    for (uint32_t k = 0; k < n; ++k) {
        uint32_t t = accepted[order[k]];
        sourceIndex_[k] = t;
        corners_[k * 3] = indices[t * 3];
        corners_[k * 3 + 1] = indices[t * 3 + 1];
        corners_[k * 3 + 2] = indices[t * 3 + 2];
    }
    points_.assign(positions.begin(), positions.begin() + vertexCountNeeded_);
    usedVertices_ = corners_;
    std::sort(usedVertices_.begin(), usedVertices_.end());
    usedVertices_.erase(std::unique(usedVertices_.begin(), usedVertices_.end()),
                        usedVertices_.end());
    builtArea_ = SumNodeAreas();
    refitArea_ = builtArea_;
    return report;
}

bool TriangleBvh::Refit(std::span<const Vec3> positions) {
    if (nodes_.empty() || positions.size() < vertexCountNeeded_)
        return false;
    // Each corner once (a vertex is a corner of about six triangles): x - x is 0 for every
    // finite x and NaN otherwise, so one sum checks them all.
    Vec3 nonFinite(0);
    for (uint32_t v : usedVertices_)
        nonFinite += positions[v] - positions[v];
    if (!AllFinite(nonFinite))
        return false;
    // The casts read the corners from the tree's own copy.
    std::copy(positions.begin(), positions.begin() + vertexCountNeeded_, points_.begin());
    // One backwards pass (children always come after their parent): each leaf grows its box
    // over its corners, each inner node merges its two children.
    // Plain min and max (no empty box to start from) keep the pass free of branches.
    for (size_t i = nodes_.size(); i-- > 0;) {
        Node& node = nodes_[i];
        Vec3 lo, hi;
        if (node.count > 0) {
            lo = hi = positions[corners_[node.firstOrLeft * 3]];
            for (uint32_t k = node.firstOrLeft; k < node.firstOrLeft + node.count; ++k) {
                const uint32_t* c = &corners_[k * 3];
                Vec3 a = positions[c[0]], b = positions[c[1]], d = positions[c[2]];
                lo = MinOf(lo, MinOf(a, MinOf(b, d)));
                hi = MaxOf(hi, MaxOf(a, MaxOf(b, d)));
            }
        } else {
            const Node& l = nodes_[node.firstOrLeft];
            const Node& r = nodes_[node.firstOrLeft + 1];
            lo = MinOf(l.min, r.min);
            hi = MaxOf(l.max, r.max);
        }
        node.min = lo;
        node.max = hi;
    }
    // The areas for the looseness in a pass of their own: summed inside the loop above, the
    // running sum left the registers and every node waited on it.
    float area = 0;
    for (const Node& node : nodes_) {
        Vec3 e = node.max - node.min;
        area += e.x * e.y + e.y * e.z + e.z * e.x;
    }
    refitArea_ = area;
    return true;
}

float TriangleBvh::SumNodeAreas() const {
    float sum = 0;
    for (const Node& node : nodes_)
        sum += node.GetAabb().GetHalfArea();
    return sum;
}

float TriangleBvh::GetLoosenessSinceBuild() const {
    if (!(builtArea_ > 0.0f))
        return 1.0f;
    return refitArea_ / builtArea_;
}

template <class VisitLeaf>
void TriangleBvh::WalkNearestFirst(Vec3 o, Vec3 inv, Vec3 grow, const float& limit,
                                   VisitLeaf&& visitLeaf) const {
    float tEnter;
    if (!IntersectRayAabb(o, inv, nodes_[0].min - grow, nodes_[0].max + grow, limit, tEnter))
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
            bool hitA =
                IntersectRayAabb(o, inv, nodes_[a].min - grow, nodes_[a].max + grow, limit, ta);
            bool hitB =
                IntersectRayAabb(o, inv, nodes_[b].min - grow, nodes_[b].max + grow, limit, tb);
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
                best = t;
                found = true;
                hit.t = t;
                hit.triangle = sourceIndex_[k];
                hit.normal = glm::cross(tri.e1, tri.e2);
            }
        }
    });
    return found;
}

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
                             const Vec3 a = linear * tri.v0 + offset;
                             const Vec3 b = a + linear * tri.e1;
                             const Vec3 c = a + linear * tri.e2;
                             if (SweepSphereTriangle(worldOrigin, worldDir, radius, a, b, c, hit))
                                 found = true;
                         }
                     });
    return found;
}

}  // namespace Kelvara::Collision
