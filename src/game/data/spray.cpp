#include "game/data/spray.h"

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
        onHead = toCan > 0 && Physics::Raycast(from, dir, hit, toCan + kReach, 1u << Layers::Face);
    }
    paintSphere->active = onHead;
    if (onHead)
        paintSphere->GetTransform().SetPosition(hit.point);
    return onHead;
}

void Spray::Update() {
    Aim();
}

void Spray::RemapReferences(const CloneMap& map) {
    map.Remap(rend);
    map.Remap(sprayEffect);
    map.Remap(paintSphere);
}

}  // namespace Kelvara
