/*
 * Assembles the controller's root object in one call, filling in the one authored value, a white
 * hint material, and leaving every other field at its default.
 */
#include "game/steps/step_controller_setup.h"

#include "engine/scene/scene.h"
#include "game/steps/step_controller.h"

namespace Kelvara {

SceneObject& CreateStepController(Scene& scene) {
    SceneObject& obj = scene.CreateObject("StepController");
    StepController& controller = obj.AddComponent<StepController>();
    Material hint("HintTransparent", Rgba(1, 1, 1, 0.45f));
    hint.SetTransparent(true);
    hint.SetSmoothness(0.6f);
    controller.hintTransparentMaterial = hint;
    return obj;
}

}  // namespace Kelvara
