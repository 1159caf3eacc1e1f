#pragma once
// LightSetting: sets the room's key light once at start. It looks for the object named
// "Directional Light"; without one it changes nothing. The ambient colour is kept for the
// scene's data but not applied: the renderer's ambient belongs to the render settings.

#include "engine/base/math.h"
#include "engine/scene/scene.h"

class LightSetting : public Kelvara::ComponentT<LightSetting, Kelvara::Behaviour> {
public:
    Kelvara::Rgba AmbientColor{0.42f, 0.43f, 0.50f, 1.0f};
    Kelvara::Rgba DirectionalColor{1.0f, 0.95f, 0.86f, 1.0f};
    float DLIntensity = 1.0f;
    Kelvara::SceneObject* DirectionalLight = nullptr;

    static constexpr const char* kLightName = "Directional Light";

    void Start() override;
    void VisitRefs(Kelvara::RefVisitor& v) override { v("DirectionalLight", DirectionalLight); }
};
