#pragma once
// A component's declared references as the state dump writes them: each field by its name, an
// object or component by its object's name (null when unset), a list as an array.

#include <nlohmann/json.hpp>

namespace Kelvara {

class Component;

nlohmann::ordered_json RefsToJson(Component& component);

}  // namespace Kelvara
