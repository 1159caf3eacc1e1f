#pragma once
// What the renderer reads from the scene besides meshes, materials and the UI: lights, the
// room's ambient and background, and blob shadows. Plain data, usable in headless too; the GL
// renderer behind the desktop back end draws it.
//
// Implemented: [x] directional lights (the scene's first enabled one is the warm key)
//              [x] fixed cool fill and rim, ambient  [x] blob shadows on the ground plane
//              [x] gamma-correct output  [ ] point and spot lights  [ ] shadow maps
//
// The look: a warm key from the upper left, a cool fill from the right, a soft rim so a matte
// head's silhouette reads against the wall; glossy materials (smoothness) get a specular.

#include "engine/base/math.h"
#include "engine/scene/scene.h"

namespace Kelvara {

// A directional light shining along its object's forward axis.
class Light : public ComponentT<Light, Behaviour> {
public:
    Rgba color{1.0f, 0.95f, 0.86f, 1.0f};
    float intensity = 1.0f;
};

// A soft dark disc on the ground plane under the object (at groundHeight, or under the object
// when it is lower than that).
class BlobShadow : public ComponentT<BlobShadow, Behaviour> {
public:
    float radius = 0.6f;  // world units, grows a little with the object's scale
    float opacity = 0.35f;
    float groundHeight = 0;  // world y of the surface the shadow falls on
};

// Scene-wide lighting values, set by the scene assembly.
struct RenderSettings {
    Rgba ambientColor{0.42f, 0.43f, 0.50f, 1.0f};
    Rgba fillColor{0.45f, 0.55f, 0.75f, 1.0f};  // cool, from the right and a little below
    float fillIntensity = 0.35f;
    Rgba rimColor{1.0f, 0.97f, 0.92f, 1.0f};
    float rimIntensity = 0.28f;
    // Used when the scene has no enabled Light.
    Vec3 defaultKeyDirection{0.55f, -0.6f, 0.58f};  // from the upper left, front
    // The key and the fill turn about the vertical with the camera, so whatever the camera
    // looks at is lit from the viewer's upper left as at the start: a camera circling the
    // character never looks at its dark side. Authored directions hold for a camera looking
    // along +z.
    bool lightsTurnWithCamera = true;

    static RenderSettings& Get();
};

// `direction` (authored for a camera looking along +z) turned about the world's vertical by
// the camera's heading, when the settings ask for it; as authored otherwise.
Vec3 LightDirectionForCamera(Vec3 direction, Vec3 cameraForward, const RenderSettings& settings);

inline RenderSettings& RenderSettings::Get() {
    static RenderSettings settings;
    return settings;
}

}  // namespace Kelvara
