#pragma once
// Collision queries: colliders on scene objects, ray and sphere casts against them filtered by
// layer, and trigger / contact callbacks from the fixed step. One code path everywhere.
//
// Implemented: [x] box, sphere and mesh colliders following their object's world transform
//              (scale included)  [x] closest-hit ray and sphere casts, all hits of a ray
//              [x] layer masks  [x] trigger and contact enter / stay / exit
//              [ ] dynamics: a Rigidbody only marks what moves, nothing is pushed or falls
//
// Rules the game can rely on:
// - An enabled collider of an object active in a scene is in the world; a disabled one, one
//   of an inactive object and one of a destroyed object are not hit and get no callbacks.
// - A cast that starts inside a box or sphere, or a sphere cast that starts touching a shape,
//   does not report that shape. Mesh colliders are two-sided: the normal faces the caster.
// - A sphere collider stays a sphere under non-uniform scale: its radius follows the largest
//   axis scale. A mesh collider's contacts use its world bounds.
// - Contacts (enter / stay / exit) are found for pairs where at least one object (or a parent)
//   has a Rigidbody, and go to every enabled behaviour of both objects: trigger hooks when
//   either collider is a trigger, collision hooks otherwise. Enter comes on the first step
//   that finds the pair overlapping, stay on each later one, exit on the first that does not.
//   A pair whose collider is disabled or destroyed is dropped silently: nobody is handed a
//   collider that is going away.
//
// Performance: queries and Step allocate nothing once the colliders' caches are warm; a mesh
// collider refits its tree lazily at the next query after its mesh changed.

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/base/math.h"
#include "engine/geom/mesh.h"
#include "engine/scene/camera.h"  // Ray
#include "engine/scene/scene.h"

namespace Kelvara {

namespace Collision {
class TriangleBvh;
}

struct RaycastHit {
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 0, 0};  // unit length, facing back towards the caster
    float distance = 0;    // along the cast, from its origin (a sphere cast: its centre)
    Collider* collider = nullptr;
};

// Base of every collider. Follows its object's layer and world transform.
class Collider : public Behaviour {
public:
    ~Collider() override;

    bool isTrigger = false;

    // World-space axis-aligned bounds.
    Bounds GetBounds() const;
    // This collider alone, whatever its layer; false when it is not in the world.
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // What the world caches per collider: the object's matrix and what follows from it.
    struct WorldCache {
        bool valid = false;
        uint64_t transformVersion = 0;
        uint64_t shapeKey = 0;
        Mat3 linear{1.0f};  // local to world without translation
        Vec3 offset{0, 0, 0};
        Mat3 inverse{1.0f};
        // How much the inverse can stretch a length (at least its largest singular value).
        float inverseStretch = 1.0f;
        bool degenerate = false;  // scaled flat: nothing can hit it
        Vec3 boundsMin{0, 0, 0};
        Vec3 boundsMax{0, 0, 0};
    };
    const WorldCache& GetWorldCache() const;

    // Shape queries in world space on a unit direction; used by Physics. Only hits nearer than
    // `maxDistance` are reported.
    virtual bool RaycastShape(Vec3 origin, Vec3 dir, float maxDistance, RaycastHit& hit) const = 0;
    virtual bool SphereCastShape(Vec3 origin, float radius, Vec3 dir, float maxDistance,
                                 RaycastHit& hit) const = 0;

    // For the contact pass: a box (centre, orthonormal axes, half extents) or a sphere.
    struct ContactShape {
        bool isSphere = false;
        Vec3 center{0, 0, 0};
        float radius = 0;
        Mat3 axes{1.0f};
        Vec3 half{0, 0, 0};
    };
    virtual ContactShape GetContactShape() const = 0;

protected:
    Collider() = default;
    Collider(const Collider& other);

    // A number that changes whenever the shape in local space changes (centre, size...).
    virtual uint64_t GetShapeKey() const = 0;
    // Local-space bounds of the shape, before the object's transform.
    virtual void GetLocalBounds(Vec3& min, Vec3& max) const = 0;
    // World bounds from the fresh matrix in `cache`; by default the local bounds transformed.
    virtual void ComputeWorldBounds(WorldCache& cache) const;
    // Brings derived data (a mesh's tree) up to date; called before every use.
    virtual void Prepare() const {}

private:
    friend class PhysicsWorld;
    mutable WorldCache cache_;
    uint32_t slot_ = 0;  // registration in the world, 0 when not registered
};

// A box of `size` around `center`, in the object's local space.
class BoxCollider : public ComponentT<BoxCollider, Collider> {
public:
    Vec3 center{0, 0, 0};
    Vec3 size{1, 1, 1};

    bool RaycastShape(Vec3 origin, Vec3 dir, float maxDistance, RaycastHit& hit) const override;
    bool SphereCastShape(Vec3 origin, float radius, Vec3 dir, float maxDistance,
                         RaycastHit& hit) const override;
    ContactShape GetContactShape() const override;

protected:
    uint64_t GetShapeKey() const override;
    void GetLocalBounds(Vec3& min, Vec3& max) const override;
};

class SphereCollider : public ComponentT<SphereCollider, Collider> {
public:
    Vec3 center{0, 0, 0};
    float radius = 0.5f;

    bool RaycastShape(Vec3 origin, Vec3 dir, float maxDistance, RaycastHit& hit) const override;
    bool SphereCastShape(Vec3 origin, float radius, Vec3 dir, float maxDistance,
                         RaycastHit& hit) const override;
    ContactShape GetContactShape() const override;

protected:
    uint64_t GetShapeKey() const override;
    void GetLocalBounds(Vec3& min, Vec3& max) const override;
    void ComputeWorldBounds(WorldCache& cache) const override;

private:
    void GetWorldSphere(const WorldCache& cache, Vec3& c, float& r) const;
};

// The triangles of a mesh (all sub-meshes). The mesh is shared, not copied: the collider
// notices when its version changes and refits (same triangles) or rebuilds its tree at the
// next query. Copies of the collider share the tree until one of them must change it.
class MeshCollider : public ComponentT<MeshCollider, Collider> {
public:
    MeshCollider();
    MeshCollider(const MeshCollider& other);
    ~MeshCollider() override;

    void SetMesh(std::shared_ptr<const Mesh> mesh);
    const std::shared_ptr<const Mesh>& GetMesh() const { return mesh_; }
    // Builds (or refits) the tree now rather than at the next query: for a loading screen. A
    // later mesh with the same triangles (the same head, shaped) is then refitted, not built.
    void PrepareTree() const { Prepare(); }

    // How often the tree was built and refitted, for tests and the profiler.
    uint32_t GetBuildCount() const { return builds_; }
    uint32_t GetRefitCount() const { return refits_; }

    bool RaycastShape(Vec3 origin, Vec3 dir, float maxDistance, RaycastHit& hit) const override;
    bool SphereCastShape(Vec3 origin, float radius, Vec3 dir, float maxDistance,
                         RaycastHit& hit) const override;
    ContactShape GetContactShape() const override;

protected:
    uint64_t GetShapeKey() const override;
    void GetLocalBounds(Vec3& min, Vec3& max) const override;
    void Prepare() const override;

private:
    void GatherIndices(std::vector<uint32_t>& out) const;

    std::shared_ptr<const Mesh> mesh_;
    mutable std::shared_ptr<Collision::TriangleBvh> bvh_;
    mutable const Mesh* builtMesh_ = nullptr;
    mutable uint64_t builtVersion_ = 0;
    mutable uint64_t builtIndexVersion_ = 0;
    mutable uint64_t treeKey_ = 0;  // changes whenever the tree does
    mutable std::vector<uint32_t> builtIndices_;
    mutable std::vector<uint32_t> scratch_;
    mutable uint32_t builds_ = 0;
    mutable uint32_t refits_ = 0;
    mutable size_t lastLeftOut_ = 0;  // triangles the last build dropped, to log changes only
};

// Marks an object (and its children's colliders) as moving, for contact callbacks.
class Rigidbody final : public ComponentT<Rigidbody> {
public:
    bool isKinematic = false;  // kept for authored data: nothing is simulated either way
};

// The queries. Directions need not be unit length; a zero, infinite or NaN origin, direction
// or distance is no hit.
class Physics {
public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    static bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = kInfinity,
                        uint32_t layerMask = Layers::kAll);
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                        uint32_t layerMask = Layers::kAll);
    // Every collider the ray meets (its nearest point on each), nearest first, into `hits`
    // (cleared first). Returns the count.
    static size_t RaycastAll(const Ray& ray, std::vector<RaycastHit>& hits,
                             float maxDistance = kInfinity, uint32_t layerMask = Layers::kAll);
    // A sphere of `radius` moved from origin along direction; the hit is where it first
    // touches. A radius of zero is a ray.
    static bool SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit,
                           float maxDistance = kInfinity, uint32_t layerMask = Layers::kAll);

    // Finds contacts and delivers their callbacks; the frame loop calls it every fixed step.
    static void Step(float fixedDeltaTime);

    // Whether casts report trigger colliders (default yes).
    static void SetQueriesHitTriggers(bool hit);
    static bool GetQueriesHitTriggers();

    // Colliders in the world right now.
    static size_t GetColliderCount();
};

}  // namespace Kelvara
