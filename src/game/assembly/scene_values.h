#pragma once
// The catalogue's "scene" object: the authored values of the game scene (camera, room colours,
// light, designer flag, the sculpting points' colour gradient).
//
//   "scene":{"fieldOfView":52,"cameraPosition":[-5,1.2,-22],"wallColor":[1,0.8,0.74,1],
//            "deformationPointsColorGradient":[{"time":0,"color":[0.2,0.85,0.3,1]}, ...]}
//
// The content loader checks them once, so a typo or a value of the wrong kind stops the load
// with its name instead of being read as a default (or failing) at every scene assembly. An
// absent key takes the default its reader is given.

#include <string>

#include "engine/base/json.h"
#include "engine/base/math.h"

namespace Kelvara::SceneValues {

// Empty when every key of `values` is a known one of the right kind; otherwise what is wrong
// ("\"fieldOfView\" is not a number").
std::string Check(const Json::Value& values);

float GetNumber(const Json::Value& values, const char* key, float fallback);
bool GetBool(const Json::Value& values, const char* key, bool fallback);
Vec3 GetVec3(const Json::Value& values, const char* key, Vec3 fallback);
Rgba GetRgba(const Json::Value& values, const char* key, Rgba fallback);

}  // namespace Kelvara::SceneValues
