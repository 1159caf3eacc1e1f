#pragma once
// The cosy room the head is built in: wall, floor, a wooden table, the lights. Values come from
// the catalogue's "scene" object, with pleasant defaults.

#include "engine/base/json.h"

namespace Kelvara {

class Scene;
class SceneObject;

// Builds the room into the scene and returns the table (the surface the head stands on).
SceneObject& BuildRoom(Scene& scene, const Json::Value& sceneValues);

}  // namespace Kelvara
