/*
 * Gives box, sphere and mesh colliders their world-space form and answers rays, sphere sweeps and
 * contact queries with it. The queries go through GetWorldCache, which first lets the shape
 * prepare itself and then recomputes the matrix, its inverse and the bounds only when the
 * transform version or the shape key has changed. Raycast checks and normalises its input before
 * handing over to the shape's own RaycastShape. Boxes and meshes take rays into local space, while
 * spheres are tested in world space. A mesh keeps a triangle tree that Prepare refits or rebuilds
 * when the mesh changes, so Prepare has to run before the tree or its key is read.
 */
#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/base/log.h"  // Log
#include "engine/physics/internal/physics_world.h"
#include "engine/physics/internal/shape_queries.h"
#include "engine/physics/internal/triangle_bvh.h"
#include "engine/physics/physics.h"

namespace Kelvara {

namespace {

using Collision::kInfinity;

// Works on bits, not values, so 0 and -0 give different keys; that costs one needless recompute of
// the cache and nothing else. The order of the values counts as well.
uint64_t HashFloats(std::initializer_list<float> values) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a over the bit patterns
    for (float v : values) {
        h ^= std::bit_cast<uint32_t>(v);
        h *= 1099511628211ull;
    }
    return h;
}

// An oriented box from the object's matrix: columns normalised (and made orthogonal, which
// only matters for a skewed parent chain), their lengths scaling the half size.
Collision::Obb MakeObb(const Collider::WorldCache& cache, Vec3 center, Vec3 size) {
    // The first column must not have zero length, as it is divided by its own length. A size of
    // (2, 1, 1) under a scale of 3 along x gives a half size of (3, 0.5, 0.5); a negative size
    // gives the same box as a positive one.
    Collision::Obb box;
    box.center = cache.linear * center + cache.offset;
    Vec3 x = cache.linear[0], y = cache.linear[1], z = cache.linear[2];
    Vec3 scale(glm::length(x), glm::length(y), glm::length(z));
    Vec3 ax = x / scale.x;
    Vec3 ay = y - ax * glm::dot(ax, y);
    ay = glm::normalize(ay);
    Vec3 az = glm::cross(ax, ay);
    // Under a mirroring matrix the cross product points away from the z column; flipping it keeps
    // the third axis on the object's own z side.
    if (glm::dot(az, z) < 0.0f)
        az = -az;
    box.axes = Mat3(ax, ay, az);
    box.half = glm::abs(size) * 0.5f * scale;
    return box;
}

// The queries are const, but a hit hands out a collider the caller may change, hence the
// const_cast.
void FillHit(RaycastHit& hit, Vec3 point, Vec3 normal, float distance, const Collider& c) {
    hit.point = point;
    hit.normal = normal;
    hit.distance = distance;
    hit.collider = const_cast<Collider*>(&c);
}

}  // namespace

// ---- Collider -------------------------------------------------------------------------------
Collider::Collider(const Collider& other) : Behaviour(other), isTrigger(other.isTrigger) {}

// The derived part is already gone when this runs, so Unregister cannot reach a derived class's
// shape methods through this object. OnDisable and OnDestroy make the same call, so it has to
// accept a collider that has already been taken out.
Collider::~Collider() {
    PhysicsWorld::Get().Unregister(*this);
}

void Collider::OnEnable() {
    PhysicsWorld::Get().Register(*this);
}

void Collider::OnDisable() {
    PhysicsWorld::Get().Unregister(*this);
}

void Collider::OnDestroy() {
    PhysicsWorld::Get().Unregister(*this);
}

// Returns a reference to the one cache of this collider, refreshed in place; a later call after a
// move or a shape change overwrites what the reference shows.
const Collider::WorldCache& Collider::GetWorldCache() const {
    // Must come before GetShapeKey: for a mesh, Prepare is what raises the key when the tree
    // changes.
    Prepare();
    const Transform& t = GetTransform();
    uint64_t version = t.GetVersion();
    uint64_t key = GetShapeKey();
    if (cache_.valid && cache_.transformVersion == version && cache_.shapeKey == key)
        return cache_;
    Mat4 m = t.GetLocalToWorldMatrix();
    cache_.linear = Mat3(m);
    cache_.offset = Vec3(m[3]);
    float det = glm::determinant(cache_.linear);
    // Catches a matrix that cannot be inverted. The negated comparison is also true for a NaN
    // determinant. A uniform scale of 0.001 has determinant 1e-9 and passes; 1e-7 gives 1e-21 and
    // counts as degenerate.
    cache_.degenerate =
        !(std::fabs(det) > 1e-18f) || !std::isfinite(det) || !Collision::AllFinite(cache_.offset);
    if (cache_.degenerate) {
        cache_.inverse = Mat3(0.0f);
        cache_.inverseStretch = 0.0f;
    } else {
        cache_.inverse = glm::inverse(cache_.linear);
        const Mat3& l = cache_.linear;
        // The dot products are zero for perpendicular columns. The tolerance is relative to the
        // squared column lengths, so scaling the whole object does not change the verdict.
        float d01 = glm::dot(l[0], l[1]), d12 = glm::dot(l[1], l[2]), d02 = glm::dot(l[0], l[2]);
        float shortest = std::min({glm::length(l[0]), glm::length(l[1]), glm::length(l[2])});
        bool orthogonal =
            std::fabs(d01) + std::fabs(d12) + std::fabs(d02) <=
            1e-5f * (glm::dot(l[0], l[0]) + glm::dot(l[1], l[1]) + glm::dot(l[2], l[2]));
        if (orthogonal) {
            // The inverse stretches most along the shortest column: scales of 2, 4 and 0.5 give 1
            // / 0.5 = 2, so a world radius of 1 needs a local radius of 2 to be covered.
            cache_.inverseStretch = 1.0f / shortest;
        } else {
            // The Frobenius norm bounds the largest singular value from above.
            const Mat3& i = cache_.inverse;
            // This may come out larger than the true stretch but not smaller, so the local radius
            // made from it still covers the whole world sphere.
            cache_.inverseStretch =
                std::sqrt(glm::dot(i[0], i[0]) + glm::dot(i[1], i[1]) + glm::dot(i[2], i[2]));
        }
    }
    // The cache is passed in because it is not yet marked as current. An override that called
    // GetWorldCache instead would come straight back here without end.
    ComputeWorldBounds(cache_);
    cache_.transformVersion = version;
    cache_.shapeKey = key;
    cache_.valid = true;
    return cache_;
}

// Carries the centre of the local box through the matrix and its half size through the absolute
// values of the matrix, which gives the tightest world-aligned box around the transformed one. A
// cube of half size 1 turned 45 degrees about z reaches 0.707 + 0.707 = 1.414 along x and y.
void Collider::ComputeWorldBounds(WorldCache& cache) const {
    Vec3 lo, hi;
    GetLocalBounds(lo, hi);
    Vec3 c = cache.linear * ((lo + hi) * 0.5f) + cache.offset;
    Mat3 a(glm::abs(cache.linear[0]), glm::abs(cache.linear[1]), glm::abs(cache.linear[2]));
    Vec3 e = a * ((hi - lo) * 0.5f);
    cache.boundsMin = c - e;
    cache.boundsMax = c + e;
}

Bounds Collider::GetBounds() const {
    const WorldCache& cache = GetWorldCache();
    return Bounds::FromMinMax(cache.boundsMin, cache.boundsMax);
}

// Rejects what the shapes do not check for themselves: a slot_ of 0, a destroyed object, a NaN or
// negative distance, and a ray that is not finite or has no direction. An infinite maxDistance is
// allowed.
bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
    if (slot_ == 0 || GetGameObject().IsDestroyed())
        return false;
    if (std::isnan(maxDistance) || maxDistance < 0.0f)
        return false;
    if (!Collision::AllFinite(ray.origin) || !Collision::AllFinite(ray.direction))
        return false;
    float len = glm::length(ray.direction);
    if (!(len > 0.0f))
        return false;
    if (GetWorldCache().degenerate)
        return false;
    // The unit direction makes the hit distance a world length: (0, 0, 4) goes on as (0, 0, 1).
    return RaycastShape(ray.origin, ray.direction / len, maxDistance, hit);
}

// ---- BoxCollider ----------------------------------------------------------------------------
uint64_t BoxCollider::GetShapeKey() const {
    return HashFloats({center.x, center.y, center.z, size.x, size.y, size.z});
}

void BoxCollider::GetLocalBounds(Vec3& min, Vec3& max) const {
    Vec3 half = glm::abs(size) * 0.5f;
    min = center - half;
    max = center + half;
}

bool BoxCollider::RaycastShape(Vec3 origin, Vec3 dir, float maxDistance, RaycastHit& hit) const {
    const WorldCache& cache = GetWorldCache();
    if (cache.degenerate)
        return false;
    // In the box's own space the box is axis-aligned and t stays a world distance.
    Vec3 lo = cache.inverse * (origin - cache.offset) - center;
    // Deliberately not normalised. With a scale of 2 and a box of size 1, a ray from x = -5 along
    // +x becomes -2.5 with direction 0.5; it meets the face at -0.5 after t = 4, which is x = -1
    // in the world.
    Vec3 ld = cache.inverse * dir;
    float t;
    int axis;
    float sign;
    if (!Collision::IntersectRayBox(lo, ld, glm::abs(size) * 0.5f, maxDistance, t, axis, sign))
        return false;
    // The face normal goes to world space by the inverse transpose: row `axis` of the inverse.
    Vec3 n(cache.inverse[0][axis], cache.inverse[1][axis], cache.inverse[2][axis]);
    FillHit(hit, origin + dir * t, glm::normalize(n * sign), t, *this);
    return true;
}

// The sweep runs in world space against an oriented box, since under uneven scale the moving
// sphere would not stay a sphere in local space.
bool BoxCollider::SphereCastShape(Vec3 origin, float radius, Vec3 dir, float maxDistance,
                                  RaycastHit& hit) const {
    const WorldCache& cache = GetWorldCache();
    if (cache.degenerate)
        return false;
    Collision::SweepHit s;
    if (!Collision::SweepSphereObb(origin, dir, radius, MakeObb(cache, center, size), maxDistance,
                                   s))
        return false;
    FillHit(hit, s.point, s.normal, s.t, *this);
    return true;
}

// Uses the same MakeObb as the sweep, so contacts and sweeps agree on the box.
Collider::ContactShape BoxCollider::GetContactShape() const {
    Collision::Obb box = MakeObb(GetWorldCache(), center, size);
    ContactShape shape;
    shape.center = box.center;
    shape.axes = box.axes;
    shape.half = box.half;
    return shape;
}

// ---- SphereCollider -------------------------------------------------------------------------
uint64_t SphereCollider::GetShapeKey() const {
    return HashFloats({center.x, center.y, center.z, radius});
}

void SphereCollider::GetLocalBounds(Vec3& min, Vec3& max) const {
    float r = std::fabs(radius);
    min = center - Vec3(r);
    max = center + Vec3(r);
}

void SphereCollider::GetWorldSphere(const WorldCache& cache, Vec3& c, float& r) const {
    c = cache.linear * center + cache.offset;
    float scale = std::max(
        {glm::length(cache.linear[0]), glm::length(cache.linear[1]), glm::length(cache.linear[2])});
    r = std::fabs(radius) * scale;
}

// Overrides the box-based version, which would be too narrow here: in the example of scale (1, 2,
// 1) it would reach just 0.5 along x, while the sphere reaches 1.
void SphereCollider::ComputeWorldBounds(WorldCache& cache) const {
    Vec3 c;
    float r;
    GetWorldSphere(cache, c, r);
    cache.boundsMin = c - Vec3(r);
    cache.boundsMax = c + Vec3(r);
}

bool SphereCollider::RaycastShape(Vec3 origin, Vec3 dir, float maxDistance, RaycastHit& hit) const {
    const WorldCache& cache = GetWorldCache();
    if (cache.degenerate)
        return false;
    Vec3 c;
    float r;
    GetWorldSphere(cache, c, r);
    float t;
    if (!Collision::IntersectRaySphere(origin, dir, c, r, maxDistance, t))
        return false;
    // The centre-to-surface direction is the normal, and no inverse transpose is needed because
    // the test was done in world space.
    Vec3 p = origin + dir * t;
    FillHit(hit, p, glm::normalize(p - c), t, *this);
    return true;
}

bool SphereCollider::SphereCastShape(Vec3 origin, float castRadius, Vec3 dir, float maxDistance,
                                     RaycastHit& hit) const {
    const WorldCache& cache = GetWorldCache();
    if (cache.degenerate)
        return false;
    Vec3 c;
    float r;
    GetWorldSphere(cache, c, r);
    Collision::SweepHit s;
    if (!Collision::SweepSphereSphere(origin, dir, castRadius, c, r, maxDistance, s))
        return false;
    FillHit(hit, s.point, s.normal, s.t, *this);
    return true;
}

Collider::ContactShape SphereCollider::GetContactShape() const {
    ContactShape shape;
    shape.isSphere = true;
    GetWorldSphere(GetWorldCache(), shape.center, shape.radius);
    return shape;
}

// ---- MeshCollider ---------------------------------------------------------------------------
// How much looser than at its build a refitted tree may grow before it is built again. A head
// sculpted from the ball refits to 1.7-2.3 times the ball's node area; rays through such a
// tree cost little more, and a build costs milliseconds.
constexpr float kMaxRefitLooseness = 3.0f;

MeshCollider::MeshCollider() = default;
MeshCollider::MeshCollider(const MeshCollider& other) = default;
MeshCollider::~MeshCollider() = default;

// Just stores the pointer. The tree follows at the next Prepare, which sees that the mesh differs
// from builtMesh_.
void MeshCollider::SetMesh(std::shared_ptr<const Mesh> mesh) {
    mesh_ = std::move(mesh);
}

// Changes whenever Prepare refits, rebuilds or drops the tree, which is what makes GetWorldCache
// renew the bounds.
uint64_t MeshCollider::GetShapeKey() const {
    return treeKey_;
}

// Joins the submeshes into one list. Leftover indices that make no full triangle are dropped per
// submesh, 8 becoming 6, so that the next submesh still starts on a triangle boundary. Needs a
// mesh.
void MeshCollider::GatherIndices(std::vector<uint32_t>& out) const {
    out.clear();
    for (size_t s = 0; s < mesh_->GetSubMeshCount(); ++s) {
        const std::vector<uint32_t>& list = mesh_->GetIndices(s);
        out.insert(out.end(), list.begin(), list.begin() + (list.size() / 3) * 3);
    }
}

// Picks the cheapest way to a current tree: nothing if mesh and version are unchanged, a refit if
// only the corners moved, otherwise a build. A different mesh with an identical index list can be
// refitted too.
void MeshCollider::Prepare() const {
    const Mesh* mesh = mesh_.get();
    if (mesh == nullptr) {
        // The key is raised once when the tree goes away, not on each call without a mesh.
        if (bvh_ || builtMesh_ != nullptr) {
            bvh_.reset();
            builtMesh_ = nullptr;
            builtIndices_.clear();
            ++treeKey_;
        }
        return;
    }
    if (bvh_ && mesh == builtMesh_ && mesh->GetVersion() == builtVersion_)
        return;

    const std::vector<Vec3>& positions = mesh->GetPositions();
    // The mesh's triangles unchanged since the build (a deformer moving corners): no need to
    // gather and compare them.
    const bool sameTriangles =
        bvh_ && mesh == builtMesh_ && mesh->GetIndexVersion() == builtIndexVersion_;
    if (!sameTriangles)
        GatherIndices(scratch_);
    bool refitted = false;
    if (bvh_ && (sameTriangles || scratch_ == builtIndices_)) {
        // Same triangles, moved corners: refit, unless the tree has grown too loose for it.
        if (bvh_.use_count() > 1)
            bvh_ = std::make_shared<Collision::TriangleBvh>(*bvh_);
        // A refit updates the tree in place, so a tree that another collider shares is copied
        // first; otherwise that collider's shape would move too. A refit that fails or ends up too
        // loose falls through to the build.
        refitted = bvh_->Refit(positions) && bvh_->GetLoosenessSinceBuild() < kMaxRefitLooseness;
        if (refitted)
            ++refits_;
    }
    if (!refitted) {
        // The gathering was skipped above on the hope of a refit, so the build has to do it now.
        if (sameTriangles)
            GatherIndices(scratch_);
        auto tree = std::make_shared<Collision::TriangleBvh>();
        Collision::TriangleBvh::BuildReport report = tree->Build(positions, scratch_);
        size_t leftOut = report.badIndexTriangles + report.nonFiniteTriangles;
        // Logs only when the number left out has changed since the last build, so a mesh rebuilt
        // often with the same 3 bad triangles is reported once.
        if (leftOut != lastLeftOut_ && leftOut > 0) {
            Log::Write("physics: mesh '" + mesh->GetName() + "' on '" + GetGameObject().GetName() +
                       "': " + std::to_string(report.badIndexTriangles) +
                       " triangles with indices past the vertices and " +
                       std::to_string(report.nonFiniteTriangles) +
                       " with non-finite corners left out of the collider");
        }
        lastLeftOut_ = leftOut;
        bvh_ = std::move(tree);
        // Keeps the new list for the next comparison and leaves the old storage in scratch_ for
        // reuse.
        builtIndices_.swap(scratch_);
        ++builds_;
    }
    builtMesh_ = mesh;
    builtVersion_ = mesh->GetVersion();
    builtIndexVersion_ = mesh->GetIndexVersion();
    // Raised after a refit as well, since moved corners change the bounds.
    ++treeKey_;
}

void MeshCollider::GetLocalBounds(Vec3& min, Vec3& max) const {
    Collision::Aabb box = bvh_ ? bvh_->GetBounds() : Collision::Aabb{};
    if (box.IsEmpty()) {
        min = max = Vec3(0);  // nothing to hit: a point at the object's origin
        return;
    }
    min = box.min;
    max = box.max;
}

// GetWorldCache has run Prepare by the time bvh_ is read, so the tree matches the mesh. The local
// direction keeps its length, which leaves h.t a world distance.
bool MeshCollider::RaycastShape(Vec3 origin, Vec3 dir, float maxDistance, RaycastHit& hit) const {
    const WorldCache& cache = GetWorldCache();
    if (cache.degenerate || !bvh_)
        return false;
    Vec3 lo = cache.inverse * (origin - cache.offset);
    Vec3 ld = cache.inverse * dir;
    Collision::TriangleBvh::RayHit h;
    if (!bvh_->Raycast(lo, ld, maxDistance, h))
        return false;
    // The inverse transpose keeps the normal perpendicular to the surface under uneven scale. It
    // is then turned to face the ray, so a triangle hit from behind also reports a normal on the
    // ray's side.
    Vec3 n = glm::normalize(glm::transpose(cache.inverse) * h.normal);
    if (glm::dot(n, dir) > 0.0f)
        n = -n;
    FillHit(hit, origin + dir * h.t, n, h.t, *this);
    return true;
}

bool MeshCollider::SphereCastShape(Vec3 origin, float radius, Vec3 dir, float maxDistance,
                                   RaycastHit& hit) const {
    const WorldCache& cache = GetWorldCache();
    if (cache.degenerate || !bvh_)
        return false;
    Vec3 lo = cache.inverse * (origin - cache.offset);
    Vec3 ld = cache.inverse * dir;
    Collision::SweepHit s;
    // The hit starts out at maxDistance, which serves as the limit of the sweep.
    s.t = maxDistance;
    // The local radius is widened by inverseStretch to cover the world sphere; the matrix and the
    // world ray go along with it, together with the true radius.
    if (!bvh_->SphereCast(lo, ld, radius * cache.inverseStretch, cache.linear, cache.offset, origin,
                          dir, radius, s))
        return false;
    FillHit(hit, s.point, s.normal, s.t, *this);
    return true;
}

// For contacts the mesh is just the box of its world bounds, whatever the triangles inside it look
// like. A mesh without triangles gives a box of size zero at the object's origin.
Collider::ContactShape MeshCollider::GetContactShape() const {
    const WorldCache& cache = GetWorldCache();
    ContactShape shape;
    shape.center = (cache.boundsMin + cache.boundsMax) * 0.5f;
    shape.half = (cache.boundsMax - cache.boundsMin) * 0.5f;
    return shape;
}

}  // namespace Kelvara
