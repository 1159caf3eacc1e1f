#pragma once
// The room's props and the small behaviours that dress it: the wall and floor colours picked per
// level, the key light's values, a poster and a flower pot with a random look, a clock whose
// pendulum is set going by name, and a sign on the table that always faces the camera.

#include "engine/base/json.h"

namespace Kelvara {

class Scene;
class SceneObject;
class Transform;

// The wall and floor get their ChooseRoomSkin; the props are built under `room`.
void DressRoom(Scene& scene, SceneObject& room, SceneObject& wall, SceneObject& floor,
               SceneObject& table, float floorY, const Json::Value& sceneValues);

}  // namespace Kelvara
