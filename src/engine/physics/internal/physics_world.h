#pragma once
// The one collision world of the process: which colliders are live, the casts over them and
// the contact pass of the fixed step.
//
// Colliders are kept by slot with a generation: a pair remembered across steps names its
// colliders by (slot, generation), so a collider that left the world (disabled, destroyed)
// can never be reached through an old pair, even when its slot has been reused.

#include <cstdint>
#include <vector>

#include "engine/physics/physics.h"

namespace Kelvara {

class PhysicsWorld {
public:
    // Never destroyed, so colliders torn down during process exit still find it.
    static PhysicsWorld& Get();

    void Register(Collider& c);
    void Unregister(Collider& c);
    size_t GetColliderCount() const { return liveCount_; }

    bool Raycast(Vec3 origin, Vec3 dir, float maxDistance, uint32_t mask, RaycastHit& hit);
    size_t RaycastAll(Vec3 origin, Vec3 dir, float maxDistance, uint32_t mask,
                      std::vector<RaycastHit>& hits);
    bool SphereCast(Vec3 origin, float radius, Vec3 dir, float maxDistance, uint32_t mask,
                    RaycastHit& hit);
    void Step();

    bool queriesHitTriggers = true;

private:
    struct Slot {
        Collider* collider = nullptr;
        uint32_t generation = 0;
    };
    struct Item {  // one collider in the contact pass
        Collider* collider;
        uint64_t id;
        Vec3 min, max;
        const Rigidbody* body;
    };
    struct Pair {
        uint64_t a, b;  // a < b
        bool trigger;
        bool operator<(const Pair& o) const {
            if (a != o.a)
                return a < o.a;
            if (b != o.b)
                return b < o.b;
            return trigger < o.trigger;
        }
        bool operator==(const Pair& o) const {
            return a == o.a && b == o.b && trigger == o.trigger;
        }
    };
    enum class Phase : uint8_t { Enter, Stay, Exit };
    struct Event {
        Pair pair;
        Phase phase;
    };

    uint64_t IdOf(const Collider& c) const;
    Collider* Resolve(uint64_t id) const;
    bool Accepts(const Collider& c, uint32_t mask) const;
    // The nearest hit of cast(collider, best so far, hit) over the colliders of the mask whose
    // bounds, grown by `grow`, the ray meets before that best.
    template <class Cast>
    bool CastClosest(Vec3 origin, Vec3 dir, float grow, float maxDistance, uint32_t mask,
                     RaycastHit& hit, Cast&& cast) const;
    void Deliver(const Event& e);
    void DeliverTo(uint64_t selfId, uint64_t otherId, const Event& e);

    std::vector<Slot> slots_;
    std::vector<uint32_t> freeSlots_;
    size_t liveCount_ = 0;
    // Reused every step so a running level allocates nothing here.
    std::vector<Item> items_;
    std::vector<Pair> current_;
    std::vector<Pair> previous_;
    std::vector<Event> events_;
};

}  // namespace Kelvara
