/*
 * Maps the step, emotion and feature enumerations to their authored names and back, with one
 * constant table for each, and writes a Step as JSON. Both directions search the same table, so a
 * name that was written reads back to the same value.
 */
#include "game/data/level.h"

#include <array>
#include <utility>

#include "game/data/event_args_json.h"

namespace Kelvara {

namespace {
// A new step type needs a row here and a larger array size. Without the row it is written as
// "unknown" and its name is not accepted.
constexpr std::array<std::pair<StepType, std::string_view>, 4> kStepTypes{{
    {StepType::fromBoxToSphere, "fromBoxToSphere"},
    {StepType::sculpting, "sculpting"},
    {StepType::painting, "painting"},
    {StepType::placeItems, "placeItems"},
}};
constexpr std::array<std::pair<EmotionType, std::string_view>, 5> kEmotions{{
    {EmotionType::happy, "happy"},
    {EmotionType::evil, "evil"},
    {EmotionType::cute, "cute"},
    {EmotionType::hello, "hello"},
    {EmotionType::what, "what"},
}};
constexpr std::array<std::pair<PlaceableType, std::string_view>, 4> kPlaceables{{
    {PlaceableType::eyes, "eyes"},
    {PlaceableType::nose, "nose"},
    {PlaceableType::mouth, "mouth"},
    {PlaceableType::ears, "ears"},
}};

template <class E, size_t N>
std::string_view NameOf(const std::array<std::pair<E, std::string_view>, N>& table, E value) {
    for (const auto& [v, name] : table)
        if (v == value)
            return name;
    return "unknown";
}
// The match is exact, case included: "painting" gives a value, "Painting" gives nullopt.
template <class E, size_t N>
std::optional<E> ValueOf(const std::array<std::pair<E, std::string_view>, N>& table,
                         std::string_view name) {
    for (const auto& [v, n] : table)
        if (n == name)
            return v;
    return std::nullopt;
}
}  // namespace

std::string_view StepTypeName(StepType t) {
    return NameOf(kStepTypes, t);
}
std::optional<StepType> StepTypeFromName(std::string_view n) {
    return ValueOf(kStepTypes, n);
}
std::string_view EmotionTypeName(EmotionType e) {
    return NameOf(kEmotions, e);
}
std::optional<EmotionType> EmotionTypeFromName(std::string_view n) {
    return ValueOf(kEmotions, n);
}
std::string_view PlaceableTypeName(PlaceableType t) {
    return NameOf(kPlaceables, t);
}
std::optional<PlaceableType> PlaceableTypeFromName(std::string_view n) {
    return ValueOf(kPlaceables, n);
}

nlohmann::ordered_json EventArgToJson(const Step& step) {
    // Each inner pair begins with a string, so the braces build an object and not an array.
    return {{"index", step.index}, {"type", std::string(StepTypeName(step.type))}};
}

}  // namespace Kelvara
