#pragma once
// The game scene, built from the content: camera and camera rig, the table, and the scene's
// behaviours with their authored references. Called at start and at every scene reload.

namespace Kelvara {

class Scene;
struct GameContent;

// When the content cannot be loaded the scene stays empty and the reason is on the log once.
void AssembleGameScene(Scene& scene);

// Designer mode for the scenes assembled from now on (--designer); the content's "scene"
// value "isGameDesigner" applies otherwise.
void SetDesignerModeOverride(bool designer);
// Designer mode as the scenes will have it: the override when set, else the scene value.
bool IsDesignerMode(const GameContent& content);

}  // namespace Kelvara
