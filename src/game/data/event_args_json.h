#pragma once
// How the event log writes the arguments of a publication: numbers and strings as themselves,
// Vec3 as [x,y,z], Rgba as [r,g,b,a], a Step as {"index":2,"type":"painting"}, a TweenSequence
// as "sequence" and a UI panel by its object name.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/base/math.h"

namespace Kelvara {

class Step;
class TweenSequence;
class Component;

nlohmann::ordered_json EventArgToJson(bool v);
nlohmann::ordered_json EventArgToJson(int v);
// Floats in their shortest form, so 0.1f reads 0.1 and not 0.100000001490116.
nlohmann::ordered_json EventArgToJson(float v);
nlohmann::ordered_json EventArgToJson(std::string_view v);
nlohmann::ordered_json EventArgToJson(const std::string& v);
// No text as null.
nlohmann::ordered_json EventArgToJson(const std::optional<std::string>& v);
nlohmann::ordered_json EventArgToJson(const Vec3& v);
nlohmann::ordered_json EventArgToJson(const Rgba& v);
nlohmann::ordered_json EventArgToJson(const Step& step);
nlohmann::ordered_json EventArgToJson(const TweenSequence& seq);

// A scene component (a UI panel) by the name of its object.
nlohmann::ordered_json EventArgToJson(const Component& component);

}  // namespace Kelvara
