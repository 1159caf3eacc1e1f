/*
 * Writes the configured intensity and colour into the light found by name. The object is
 * remembered in DirectionalLight even if it has no Light component.
 */
#include "game/finish/light_setting.h"

#include "engine/render/renderer.h"

void LightSetting::Start() {
    Kelvara::Scene* scene = GetGameObject().GetScene();
    Kelvara::SceneObject* found = scene != nullptr ? scene->Find(kLightName) : nullptr;
    if (found == nullptr)
        return;
    DirectionalLight = found;
    if (auto* light = found->GetComponent<Kelvara::Light>()) {
        light->intensity = DLIntensity;
        light->color = DirectionalColor;
    }
}
