#pragma once
// The facial-feature kinds a place-items step places.

#include <optional>
#include <string_view>

namespace Kelvara {

enum class PlaceableType { eyes = 0, nose = 1, mouth = 2, ears = 3 };

std::string_view PlaceableTypeName(PlaceableType t);
std::optional<PlaceableType> PlaceableTypeFromName(std::string_view name);

}  // namespace Kelvara
