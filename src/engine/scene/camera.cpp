/*
 * Converts points between world and screen for a perspective camera, and picks the main camera and
 * the rig that drives it from two static lists. The point conversions read the transform and
 * fieldOfView at call time, so a sync with the rig affects only the calls that come after it. The
 * overloads without a size pass on the current screen size, and rays are built on the
 * screen-to-world conversion.
 */
#include "engine/scene/camera.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/base/screen.h"

namespace Kelvara {

namespace {

// Enabled cameras in the order they were enabled. Behaviours add themselves in OnEnable and
// leave in OnDisable or, at the latest, in their destructor.
std::vector<Camera*>& Cameras() {
    static std::vector<Camera*> cameras;
    return cameras;
}

// Kept in enabling order too, which is what settles a tie between equal priorities in Active().
std::vector<VirtualCamera*>& VirtualCameras() {
    static std::vector<VirtualCamera*> cameras;
    return cameras;
}

// An item already listed keeps its place, so a repeated call doesn't change which camera comes
// first.
template <class T>
void AddOnce(std::vector<T*>& list, T* item) {
    if (std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

// Half the view's height at unit depth: 60 degrees gives tan(30°), about 0.577.
float TanHalfFov(float fieldOfView) {
    return std::tan(glm::radians(fieldOfView) * 0.5f);
}

}  // namespace

// ---- Camera ---------------------------------------------------------------------------------

Camera::~Camera() {
    // Covers a camera destroyed without an OnDisable; erasing a pointer that isn't listed does
    // nothing.
    std::erase(Cameras(), this);
}

void Camera::OnEnable() {
    AddOnce(Cameras(), this);
    // Takes the rig's pose at once instead of keeping the old one until Start or LateUpdate.
    SyncWithVirtualCamera();
}

void Camera::OnDisable() {
    std::erase(Cameras(), this);
}

// With several tagged cameras the earliest enabled wins; disabling one and enabling it again moves
// it to the back.
Camera* Camera::Main() {
    for (Camera* c : Cameras())
        if (c->taggedMain && c->IsActiveAndEnabled())
            return c;
    return nullptr;
}

Vec2 Camera::GetScreenSize() {
    return Vec2(static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height()));
}

float Camera::GetAspect() const {
    Vec2 s = GetScreenSize();
    return s.y > 0 ? s.x / s.y : 1.0f;
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    return WorldToScreenPoint(world, GetScreenSize());
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
    return ScreenToWorldPoint(screen, GetScreenSize());
}

Ray Camera::ScreenPointToRay(Vec2 screen) const {
    return ScreenPointToRay(screen, GetScreenSize());
}

Vec3 Camera::WorldToScreenPoint(Vec3 world, Vec2 screenSize) const {
    const Transform& t = GetTransform();
    // Only rotation and position are undone, so the depth stays in world units whatever the camera
    // object's own scale.
    Vec3 local = glm::inverse(t.GetRotation()) * (world - t.GetPosition());
    float tanHalf = TanHalfFov(fieldOfView);
    float aspect = screenSize.y > 0 ? screenSize.x / screenSize.y : 1.0f;
    float depth = local.z;
    // A point in the camera's plane has no projection; keep it finite and far off screen.
    float safeDepth = std::abs(depth) < 1e-6f ? (depth < 0 ? -1e-6f : 1e-6f) : depth;
    float ndcX = local.x / (safeDepth * tanHalf * aspect);
    float ndcY = local.y / (safeDepth * tanHalf);
    // Maps -1..1 to 0..size: on a width of 1080, ndcX 0 gives 540. The true depth is returned, so
    // callers can tell a point behind the camera by its negative z.
    return Vec3((ndcX * 0.5f + 0.5f) * screenSize.x, (ndcY * 0.5f + 0.5f) * screenSize.y, depth);
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen, Vec2 screenSize) const {
    const Transform& t = GetTransform();
    float tanHalf = TanHalfFov(fieldOfView);
    float aspect = screenSize.y > 0 ? screenSize.x / screenSize.y : 1.0f;
    // The inverse mapping: pixel 810 of 1080 gives 0.5. A zero size falls back to the centre.
    float ndcX = screenSize.x > 0 ? screen.x / screenSize.x * 2.0f - 1.0f : 0.0f;
    float ndcY = screenSize.y > 0 ? screen.y / screenSize.y * 2.0f - 1.0f : 0.0f;
    // The ray's direction scaled to unit depth, so multiplying by the depth keeps its sign:
    // a negative depth lands on the far side of the camera, mirrored through its position.
    Vec3 local(ndcX * tanHalf * aspect, ndcY * tanHalf, 1.0f);
    return t.GetPosition() + t.GetRotation() * (local * screen.z);
}

Ray Camera::ScreenPointToRay(Vec2 screen, Vec2 screenSize) const {
    Vec3 onNear = ScreenToWorldPoint(Vec3(screen, nearClipPlane), screenSize);
    Vec3 dir = onNear - GetTransform().GetPosition();
    float len = glm::length(dir);
    Ray ray;
    ray.origin = onNear;
    // With a near plane of 0 the point coincides with the camera and has no direction, so forward
    // stands in.
    ray.direction = len > 0 ? dir / len : GetTransform().GetForward();
    return ray;
}

Mat4 Camera::GetViewMatrix() const {
    const Transform& t = GetTransform();
    Mat4 worldToCamera = glm::mat4_cast(glm::inverse(t.GetRotation())) *
                         glm::translate(Mat4(1.0f), -t.GetPosition());
    // The flip is leftmost and so acts last, in camera space: a point 5 units ahead ends at z =
    // -5.
    return glm::scale(Mat4(1.0f), Vec3(1, 1, -1)) * worldToCamera;
}

Mat4 Camera::GetProjectionMatrix(float aspect) const {
    return glm::perspective(glm::radians(fieldOfView), aspect, nearClipPlane, farClipPlane);
}

void Camera::SyncWithVirtualCamera() {
    if (!followVirtualCamera)
        return;
    VirtualCamera* rig = VirtualCamera::Active();
    if (rig == nullptr)
        return;
    // Without an active rig this is never reached, and the camera keeps its last pose and field of
    // view.
    const Transform& from = rig->GetTransform();
    GetTransform().SetPositionAndRotation(from.GetPosition(), from.GetRotation());
    // Starts from the rig's angle each time; feeding back the camera's own widened angle would
    // open it further at every sync.
    fieldOfView = FitWidthFieldOfView(rig->fieldOfView, GetAspect(), keepWidthOfAspect);
}

float Camera::FitWidthFieldOfView(float verticalFov, float aspect, float keepWidthOfAspect) {
    if (keepWidthOfAspect <= 0 || aspect <= 0 || aspect >= keepWidthOfAspect)
        return verticalFov;
    // Same half width at unit depth: tan(v' / 2) * aspect = tan(v / 2) * keepWidthOfAspect.
    const float tanHalf = TanHalfFov(verticalFov) * keepWidthOfAspect / aspect;
    // For 60 degrees, an aspect of 0.45 and a kept aspect of 0.5625: 0.577 * 1.25 = 0.722, which
    // gives about 71.6 degrees.
    return glm::degrees(2.0f * std::atan(tanHalf));
}

// ---- VirtualCamera --------------------------------------------------------------------------

VirtualCamera::~VirtualCamera() {
    std::erase(VirtualCameras(), this);
}

void VirtualCamera::OnEnable() {
    AddOnce(VirtualCameras(), this);
}

void VirtualCamera::OnDisable() {
    std::erase(VirtualCameras(), this);
}

VirtualCamera* VirtualCamera::Active() {
    VirtualCamera* best = nullptr;
    // The strict comparison keeps the earlier camera on a tie: with priorities 10, 20, 20 the
    // second one wins.
    for (VirtualCamera* v : VirtualCameras())
        if (v->IsActiveAndEnabled() && (best == nullptr || v->priority > best->priority))
            best = v;
    return best;
}

}  // namespace Kelvara
