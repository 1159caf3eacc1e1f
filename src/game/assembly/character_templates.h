#pragma once
// The character templates the level finish puts the head on: "character" (arms and legs for the
// sides of the head, five emotions) and "celebCharacter" (a whole body with hair, by "style":
// rockStar, scientist or chef). Built in code from primitives; the catalogue names them.

#include <string>

#include "engine/base/json.h"
#include "engine/scene/scene.h"

namespace Kelvara {

class Character;

bool BuildCharacterTemplate(SceneObject& root, const Json::Value& entry, std::string& error);
bool BuildCelebCharacterTemplate(SceneObject& root, const Json::Value& entry, std::string& error);
void RegisterCharacterTemplates();

// The emotion clips of a character's rig, in the animator's order: idle first, then
// Emotion1 (happy) to Emotion5 (what).
void AddEmotionClips(Character& character);

}  // namespace Kelvara
