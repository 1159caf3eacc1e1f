#pragma once
// Adds the step controller to the game scene with its authored values.

namespace Kelvara {

class Scene;
class SceneObject;

// A root object "StepController" carrying the controller, with its see-through hint material.
// Call once per scene assembly, before the scene is enabled; the controller then waits for
// MainEvents.GameStarted.
SceneObject& CreateStepController(Scene& scene);

}  // namespace Kelvara
