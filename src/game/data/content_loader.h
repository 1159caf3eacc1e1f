#pragma once
// Loads the level list (assets/levels.json) into the records, checking everything the step play
// relies on. Any fault is one message naming the file, the level slot, the step and the field:
//   "content: assets/levels.json: level 4: step 2: \"type\": unknown step type \"paint\""
//
//   {"levels":[{"id":1,"levelTaskSprite":"Task1","haveNose":true,"haveEars":false,
//               "isCelebrity":false,"emotionType":"happy",
//               "steps":[{"index":0,"type":"fromBoxToSphere","facePrefab":"FaceBox",
//                         "hintText":"...","score":0.1}, ...]}, ...]}

#include <memory>
#include <string>
#include <string_view>

#include "engine/base/json.h"
#include "game/data/level.h"

namespace Kelvara {

class Catalogue;

// nullptr and `error` set on the first fault. `source` is the file name used in messages.
std::unique_ptr<Levels> LoadLevels(const Json::Value& json, std::string_view source,
                                   const Catalogue& catalogue, std::string* error);

}  // namespace Kelvara
