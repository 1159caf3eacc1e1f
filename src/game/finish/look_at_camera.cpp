/*
 * Aims the object at a point one camera forward vector from its own position, so the camera's
 * direction counts, not its place.
 */
#include "game/finish/look_at_camera.h"

#include "engine/scene/camera.h"

namespace Kelvara {

void LookAtCamera::OnEnable() {
    cam = Camera::Main();
}

void LookAtCamera::LateUpdate() {
    if (cam == nullptr)
        cam = Camera::Main();
    if (cam == nullptr)
        return;
    Transform& t = GetTransform();
    t.LookAt(t.GetPosition() + cam->GetTransform().GetForward(), Vec3(0, 1, 0));
}

}  // namespace Kelvara
