#pragma once
// The game camera and its virtual rig. Pure maths on the scene graph: it runs the same in
// headless, offscreen and windowed runs.
//
// Implemented: [x] perspective camera  [x] world <-> screen at a depth  [x] rays through pixels
//              [x] virtual camera rig followed by the main camera  [ ] orthographic
//
// Screen points are in pixels from the bottom left; z is the depth along the camera's forward
// axis (world units). The world is left-handed (x right, y up, z forward); GetViewMatrix()
// flips z so the result feeds a right-handed GL projection directly.
//
// Which camera is "main": the first enabled Camera, active in a scene, with taggedMain set.
// Which virtual camera drives it: the enabled VirtualCamera with the highest priority (the
// first one enabled wins a tie). The main camera copies that pose and field of view late in every
// frame, and the renderer asks again just before drawing, so tweens of the rig in LateUpdate
// still land on screen the same frame.

#include "engine/base/math.h"
#include "engine/scene/ray.h"
#include "engine/scene/scene.h"

namespace Kelvara {

class VirtualCamera;

class Camera : public ComponentT<Camera, Behaviour> {
public:
    ~Camera() override;

    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    Rgba backgroundColor{0.93f, 0.86f, 0.80f, 1.0f};
    uint32_t cullingMask = Layers::kAll;  // layers drawn by this camera
    bool taggedMain = true;
    bool followVirtualCamera = true;  // copy the active VirtualCamera's pose in LateUpdate
    // Fit width: on a screen narrower than this aspect (width / height), the vertical field of
    // view taken from the rig opens up so the view keeps the width this aspect would show. 0
    // keeps the rig's vertical field of view on every screen.
    float keepWidthOfAspect = 0;

    // nullptr when there is none.
    static Camera* Main();

    // Screen size in pixels, from the app (1080x1920 without a back end).
    static Vec2 GetScreenSize();
    float GetAspect() const;

    // World point -> (x px, y px from the bottom left, depth along forward).
    Vec3 WorldToScreenPoint(Vec3 world) const;
    // (x px, y px, depth) -> world point at that depth on the ray through the pixel. A
    // negative depth is on the ray's extension behind the camera: the pixel maps through the
    // camera position.
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    // A ray from the near plane through the pixel.
    Ray ScreenPointToRay(Vec2 screen) const;

    // Same conversions for an explicit screen size (render targets, tests).
    Vec3 WorldToScreenPoint(Vec3 world, Vec2 screenSize) const;
    Vec3 ScreenToWorldPoint(Vec3 screen, Vec2 screenSize) const;
    Ray ScreenPointToRay(Vec2 screen, Vec2 screenSize) const;

    // World to GL eye space (z flipped: the camera looks down -z there).
    Mat4 GetViewMatrix() const;
    // GL clip space, depth -1..1.
    Mat4 GetProjectionMatrix(float aspect) const;

    // Copies the active virtual camera's world pose and field of view onto this camera (the
    // field of view opened for fit width, see keepWidthOfAspect).
    void SyncWithVirtualCamera();

    // The vertical field of view that shows, at `aspect`, at least the width that
    // `verticalFov` shows at `keepWidthOfAspect`; `verticalFov` itself on wider screens.
    static float FitWidthFieldOfView(float verticalFov, float aspect, float keepWidthOfAspect);

    void OnEnable() override;
    void OnDisable() override;
    void Start() override { SyncWithVirtualCamera(); }
    void LateUpdate() override { SyncWithVirtualCamera(); }
};

// A camera pose that the game moves and tweens: its transform is the camera, the parent of
// that transform (when there is one) is the pivot the finish show turns about the head.
class VirtualCamera : public ComponentT<VirtualCamera, Behaviour> {
public:
    ~VirtualCamera() override;

    float fieldOfView = 60.0f;
    int priority = 10;

    // The enabled virtual camera with the highest priority; nullptr when there is none.
    static VirtualCamera* Active();

    // The parent transform the rig turns about, nullptr when the camera has no parent.
    Transform* GetPivot() const { return GetTransform().GetParent(); }

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace Kelvara
