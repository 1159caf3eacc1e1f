/*
 * Keeps one shared table of colliders, answers ray and sphere casts against it, and works out
 * which colliders began, kept or stopped touching since the last step. Casts loop over the table,
 * drop colliders by layer, trigger setting and bounds, then run the exact shape test. A step
 * sweeps bounds along x, tests the shapes that remain, merges the sorted pairs with those of the
 * previous step into events, and then calls back into components. Pairs hold ids made of slot and
 * generation instead of pointers, so a collider removed in between is found missing.
 */
#include "engine/physics/internal/physics_world.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/internal/shape_queries.h"

namespace Kelvara {

namespace {

using Collision::AllFinite;

// A unit direction and a usable distance, or false: casts with NaN, infinite or zero input
// are no hit rather than garbage.
bool PrepareCast(Vec3 origin, Vec3 direction, float maxDistance, Vec3& unitDir) {
    // Infinity is accepted as maxDistance and means an unlimited cast; NaN and negative distances
    // are turned away.
    if (!AllFinite(origin) || !AllFinite(direction) || std::isnan(maxDistance) ||
        maxDistance < 0.0f)
        return false;
    float len = glm::length(direction);
    // Written as !(len > 0) so that a NaN length fails too. The squares inside the length can
    // leave float range: a direction of 1e-30 gives 0 and one of 1e30 gives infinity, so both are
    // refused although the input was finite.
    if (!(len > 0.0f) || !std::isfinite(len))
        return false;
    unitDir = direction / len;
    return true;
}

// Growing the bounds by the sphere's radius turns a sphere sweep into a ray test of its centre.
// The grown box has square corners where the swept shape is round, so a pass only means that the
// exact test is worth running.
bool BoundsOnRay(const Collider::WorldCache& cache, Vec3 origin, Vec3 invDir, float grow,
                 float maxDistance) {
    float t;
    return Collision::IntersectRayAabb(origin, invDir, cache.boundsMin - Vec3(grow),
                                       cache.boundsMax + Vec3(grow), maxDistance, t);
}

// Bounds that merely touch count as overlapping.
bool BoxesOverlap(Vec3 aMin, Vec3 aMax, Vec3 bMin, Vec3 bMax) {
    return aMin.x <= bMax.x && bMin.x <= aMax.x && aMin.y <= bMax.y && bMin.y <= aMax.y &&
           aMin.z <= bMax.z && bMin.z <= aMax.z;
}

// Whatever is not a sphere is treated as an oriented box. The mixed test takes the sphere first,
// so the arguments swap when b is the sphere; overlap is symmetric and the answer stays the same.
bool ShapesOverlap(const Collider::ContactShape& a, const Collider::ContactShape& b) {
    if (a.isSphere && b.isSphere)
        return Collision::OverlapSphereSphere(a.center, a.radius, b.center, b.radius);
    auto obb = [](const Collider::ContactShape& s) {
        return Collision::Obb{s.center, s.axes, s.half};
    };
    if (a.isSphere)
        return Collision::OverlapSphereObb(a.center, a.radius, obb(b));
    if (b.isSphere)
        return Collision::OverlapSphereObb(b.center, b.radius, obb(a));
    return Collision::OverlapObbObb(obb(a), obb(b));
}

}  // namespace

// Made on first use and never deleted, so a collider that unregisters during static destruction
// still finds a living world.
PhysicsWorld& PhysicsWorld::Get() {
    static PhysicsWorld* world = new PhysicsWorld();
    return *world;
}

// A collider stores its index + 1, so 0 can mean unregistered and a second call does nothing. The
// table keeps the bare address: the collider must unregister before it dies or moves.
void PhysicsWorld::Register(Collider& c) {
    if (c.slot_ != 0)
        return;
    uint32_t index;
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        index = static_cast<uint32_t>(slots_.size());
        slots_.push_back({});
    }
    slots_[index].collider = &c;
    // Raised here as well as on removal, so a reused slot gives a different id: removed at
    // generation 1, the slot goes to 2 and its next collider gets 3.
    ++slots_[index].generation;
    c.slot_ = index + 1;
    ++liveCount_;
}

// The slot stays in the table with a null collider, so the other indexes do not shift. Loops over
// slots_ have to skip nulls for this reason.
void PhysicsWorld::Unregister(Collider& c) {
    if (c.slot_ == 0)
        return;
    Slot& slot = slots_[c.slot_ - 1];
    slot.collider = nullptr;
    ++slot.generation;  // old pairs naming this collider now resolve to nothing
    freeSlots_.push_back(c.slot_ - 1);
    c.slot_ = 0;
    --liveCount_;
}

// Generation in the high 32 bits, slot number in the low ones: slot 5 at generation 3 is
// 0x0000000300000005. The collider must be registered, since a slot_ of 0 would index before the
// table.
uint64_t PhysicsWorld::IdOf(const Collider& c) const {
    return (static_cast<uint64_t>(slots_[c.slot_ - 1].generation) << 32) | c.slot_;
}

// Slot number 0 is never handed out, so an id of 0 resolves to null. A free slot gives null
// because its collider is null, a reused one because the generation differs.
Collider* PhysicsWorld::Resolve(uint64_t id) const {
    uint32_t slot = static_cast<uint32_t>(id & 0xffffffffu);
    uint32_t generation = static_cast<uint32_t>(id >> 32);
    if (slot == 0 || slot > slots_.size())
        return nullptr;
    const Slot& s = slots_[slot - 1];
    return s.generation == generation ? s.collider : nullptr;
}

// Asked by the queries alone: Step pairs colliders whatever their layer. The range test has to
// come before the shift, because shifting by a negative or too large count is undefined.
bool PhysicsWorld::Accepts(const Collider& c, uint32_t mask) const {
    const SceneObject& obj = c.GetGameObject();
    if (obj.IsDestroyed())
        return false;
    int layer = obj.GetLayer();
    if (layer < 0 || layer >= Layers::kCount || ((mask >> layer) & 1u) == 0)
        return false;
    return queriesHitTriggers || !c.isTrigger;
}

// best starts at maxDistance and shrinks with each accepted hit, so later colliders are culled
// against a shorter ray: after a hit at 4, bounds first met at 6 no longer get the exact test. On
// equal distances a later slot can replace an earlier one. hit stays untouched if nothing is
// found.
template <class Cast>
bool PhysicsWorld::CastClosest(Vec3 origin, Vec3 dir, float grow, float maxDistance, uint32_t mask,
                               RaycastHit& hit, Cast&& cast) const {
    Vec3 inv = Collision::SafeInverse(dir);
    float best = maxDistance;
    bool found = false;
    // Casts write here, so a rejected result cannot overwrite the closest hit so far.
    RaycastHit candidate;
    for (const Slot& slot : slots_) {
        const Collider* c = slot.collider;
        if (c == nullptr || !Accepts(*c, mask))
            continue;
        const Collider::WorldCache& cache = c->GetWorldCache();
        if (cache.degenerate || !BoundsOnRay(cache, origin, inv, grow, best))
            continue;
        if (cast(*c, best, candidate) && candidate.distance <= best) {
            best = candidate.distance;
            hit = candidate;
            found = true;
        }
    }
    return found;
}

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t mask,
                           RaycastHit& hit) {
    Vec3 dir;
    if (!PrepareCast(origin, direction, maxDistance, dir))
        return false;
    return CastClosest(origin, dir, 0.0f, maxDistance, mask, hit,
                       [&](const Collider& c, float best, RaycastHit& out) {
                           return c.RaycastShape(origin, dir, best, out);
                       });
}

// The range does not shrink here, since a near hit must not hide a far one. Each collider adds at
// most one entry. Equal distances come in no fixed order, as std::sort is not stable. The list is
// emptied even when the input is refused.
size_t PhysicsWorld::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, uint32_t mask,
                                std::vector<RaycastHit>& hits) {
    hits.clear();
    Vec3 dir;
    if (!PrepareCast(origin, direction, maxDistance, dir))
        return 0;
    Vec3 inv = Collision::SafeInverse(dir);
    RaycastHit candidate;
    for (const Slot& slot : slots_) {
        const Collider* c = slot.collider;
        if (c == nullptr || !Accepts(*c, mask))
            continue;
        const Collider::WorldCache& cache = c->GetWorldCache();
        if (cache.degenerate || !BoundsOnRay(cache, origin, inv, 0.0f, maxDistance))
            continue;
        if (c->RaycastShape(origin, dir, maxDistance, candidate))
            hits.push_back(candidate);
    }
    std::sort(hits.begin(), hits.end(),
              [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return hits.size();
}

bool PhysicsWorld::SphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                              uint32_t mask, RaycastHit& hit) {
    if (std::isnan(radius) || radius < 0.0f || !std::isfinite(radius))
        return false;
    // A sphere of no size is a ray, and the capsule test used for edges refuses a zero radius, so
    // the ray path takes it.
    if (radius == 0.0f)
        return Raycast(origin, direction, maxDistance, mask, hit);
    Vec3 dir;
    if (!PrepareCast(origin, direction, maxDistance, dir))
        return false;
    return CastClosest(origin, dir, radius, maxDistance, mask, hit,
                       [&](const Collider& c, float best, RaycastHit& out) {
                           return c.SphereCastShape(origin, radius, dir, best, out);
                       });
}

void PhysicsWorld::Step() {
    // The work lists are members that get cleared, so their storage is reused from step to step.
    items_.clear();
    for (const Slot& slot : slots_) {
        Collider* c = slot.collider;
        if (c == nullptr || c->GetGameObject().IsDestroyed())
            continue;
        const Collider::WorldCache& cache = c->GetWorldCache();
        if (cache.degenerate)
            continue;
        // The body is looked up through the parents, so colliders on child objects get the same
        // body and can be recognised as parts of it.
        items_.push_back({c, IdOf(*c), cache.boundsMin, cache.boundsMax,
                          c->GetGameObject().GetComponentInParent<Rigidbody>()});
    }

    // Sweep along x over bounds sorted by their low end, then the exact shapes.
    std::sort(items_.begin(), items_.end(),
              [](const Item& a, const Item& b) { return a.min.x < b.min.x; });
    current_.clear();
    for (size_t i = 0; i < items_.size(); ++i) {
        const Item& a = items_[i];
        // With items sorted by min.x, the first one starting past a.max.x ends the search: for an
        // item spanning 0 to 2, neighbours starting at 1 and 2 are tested and one at 2.5 stops the
        // loop.
        for (size_t j = i + 1; j < items_.size() && items_[j].min.x <= a.max.x; ++j) {
            const Item& b = items_[j];
            // At least one side needs a body. This test also keeps the next one from comparing two
            // nulls.
            if (a.body == nullptr && b.body == nullptr)
                continue;
            if (a.body == b.body)
                continue;  // parts of one body never touch each other
            if (&a.collider->GetGameObject() == &b.collider->GetGameObject())
                continue;
            if (!BoxesOverlap(a.min, a.max, b.min, b.max))
                continue;
            if (!ShapesOverlap(a.collider->GetContactShape(), b.collider->GetContactShape()))
                continue;
            bool trigger = a.collider->isTrigger || b.collider->isTrigger;
            // Smaller id first, so a pair looks the same whichever way the sweep met it. Otherwise
            // two colliders passing each other along x would read as one pair ending and another
            // starting.
            current_.push_back({std::min(a.id, b.id), std::max(a.id, b.id), trigger});
        }
    }
    // The merge below needs both lists in the same order; previous_ has it already, being the
    // sorted list of the last step.
    std::sort(current_.begin(), current_.end());

    events_.clear();
    size_t p = 0, q = 0;
    while (p < previous_.size() || q < current_.size()) {
        // With old pairs {A, B} and new pairs {B, C}, A exits, B stays and C enters.
        if (q == current_.size() || (p < previous_.size() && previous_[p] < current_[q])) {
            const Pair& gone = previous_[p++];
            // A pair whose collider left the world ends without a word.
            if (Resolve(gone.a) != nullptr && Resolve(gone.b) != nullptr)
                events_.push_back({gone, Phase::Exit});
        } else if (p == previous_.size() || current_[q] < previous_[p]) {
            events_.push_back({current_[q++], Phase::Enter});
        } else {
            // The new entry is used, so Stay goes by the trigger flag of this step, while Exit
            // carries the flag from when the pair last touched.
            events_.push_back({current_[q++], Phase::Stay});
            ++p;
        }
    }
    // Swapped before the first callback, so the record of this step is complete whatever the
    // callbacks do.
    previous_.swap(current_);

    for (const Event& e : events_)
        Deliver(e);
}

// The side with the smaller id hears first. Ids are resolved afresh for the second side, which
// hears nothing if the first one's callbacks removed either collider.
void PhysicsWorld::Deliver(const Event& e) {
    DeliverTo(e.pair.a, e.pair.b, e);
    DeliverTo(e.pair.b, e.pair.a, e);
}

void PhysicsWorld::DeliverTo(uint64_t selfId, uint64_t otherId, const Event& e) {
    Collider* self = Resolve(selfId);
    if (self == nullptr)
        return;
    SceneObject& obj = self->GetGameObject();
    // By index, and both colliders checked again before every call: a callback may add
    // components, or disable or destroy either side.
    for (size_t i = 0; i < obj.GetAllComponents().size(); ++i) {
        if (Resolve(selfId) == nullptr)
            return;
        Collider* other = Resolve(otherId);
        if (other == nullptr || obj.IsDestroyed() || other->GetGameObject().IsDestroyed())
            return;
        // The cast gives null for components that are not Behaviours. The enabled state is read
        // just before the call, so a component switched off by an earlier callback of this event
        // is skipped.
        auto* b = dynamic_cast<Behaviour*>(obj.GetAllComponents()[i].get());
        if (b == nullptr || !b->IsActiveAndEnabled())
            continue;
        // The flag was fixed when the pair was recorded: switching isTrigger inside a callback
        // changes nothing for the events of this step.
        if (e.pair.trigger) {
            switch (e.phase) {
                case Phase::Enter:
                    b->OnTriggerEnter(*other);
                    break;
                case Phase::Stay:
                    b->OnTriggerStay(*other);
                    break;
                case Phase::Exit:
                    b->OnTriggerExit(*other);
                    break;
            }
        } else {
            switch (e.phase) {
                case Phase::Enter:
                    b->OnCollisionEnter(*other);
                    break;
                case Phase::Stay:
                    b->OnCollisionStay(*other);
                    break;
                case Phase::Exit:
                    b->OnCollisionExit(*other);
                    break;
            }
        }
    }
}

// ---- Physics --------------------------------------------------------------------------------
bool Physics::Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance,
                      uint32_t layerMask) {
    return PhysicsWorld::Get().Raycast(origin, direction, maxDistance, layerMask, hit);
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, uint32_t layerMask) {
    return PhysicsWorld::Get().Raycast(ray.origin, ray.direction, maxDistance, layerMask, hit);
}

size_t Physics::RaycastAll(const Ray& ray, std::vector<RaycastHit>& hits, float maxDistance,
                           uint32_t layerMask) {
    return PhysicsWorld::Get().RaycastAll(ray.origin, ray.direction, maxDistance, layerMask, hits);
}

bool Physics::SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit,
                         float maxDistance, uint32_t layerMask) {
    return PhysicsWorld::Get().SphereCast(origin, radius, direction, maxDistance, layerMask, hit);
}

void Physics::Step(float /*fixedDeltaTime*/) {
    // Nothing is integrated: contacts depend only on where things are now.
    PhysicsWorld::Get().Step();
}

// Holds for later queries until set again; contacts and their callbacks do not look at it.
void Physics::SetQueriesHitTriggers(bool hit) {
    PhysicsWorld::Get().queriesHitTriggers = hit;
}

bool Physics::GetQueriesHitTriggers() {
    return PhysicsWorld::Get().queriesHitTriggers;
}

size_t Physics::GetColliderCount() {
    return PhysicsWorld::Get().GetColliderCount();
}

}  // namespace Kelvara
