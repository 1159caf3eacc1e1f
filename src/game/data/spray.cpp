#include "game/data/spray.h"

#include <algorithm>

#include "engine/geom/material.h"
#include "engine/geom/paint.h"
#include "engine/physics/physics.h"
#include "engine/scene/camera.h"

namespace Kelvara {

bool Spray::Aim() {
    if (paintSphere == nullptr)
        return false;
    const Camera* cam = Camera::Main();
    RaycastHit hit;
    bool onHead = false;
    if (cam != nullptr) {
        const Vec3 from = cam->GetTransform().GetPosition();
        const Vec3 can = GetTransform().GetPosition();
        const Vec3 dir = can - from;
        const float toCan = glm::length(dir);
        // From the camera, so a can that dips into the head's front still paints its surface.
        const uint32_t face = 1u << Layers::Face;
        // The mist is wider than a line: a spray that just passes the head's edge still wets it.
        onHead =
            toCan > 0 && (Physics::Raycast(from, dir, hit, toCan + kReach, face) ||
                          Physics::SphereCast(from, kMistRadius, dir, hit, toCan + kReach, face));
    }
    paintSphere->active = onHead;
    if (!onHead) {
        hadSpot_ = false;
        return false;
    }
    Transform& brush = paintSphere->GetTransform();
    if (hadSpot_) {
        const float gap = glm::length(hit.point - lastSpot_);
        const float step = 0.5f * paintSphere->radius;
        // Bounded, so one wild frame cannot stall the game.
        const int between = step > 0 ? std::min(static_cast<int>(gap / step), kMaxFill) : 0;
        // The brush paints them with its own stamp in one pass, each texel once.
        for (int k = 1; k <= between; ++k) {
            const float f = static_cast<float>(k) / static_cast<float>(between + 1);
            paintSphere->QueueStamp(lastSpot_ + (hit.point - lastSpot_) * f);
        }
    }
    brush.SetPosition(hit.point);
    lastSpot_ = hit.point;
    hadSpot_ = true;
    return true;
}

void Spray::Update() {
    Aim();
}

void Spray::VisitRefs(RefVisitor& v) {
    v("rend", rend);
    v("sprayEffect", sprayEffect);
    v("paintSphere", paintSphere);
}

}  // namespace Kelvara
