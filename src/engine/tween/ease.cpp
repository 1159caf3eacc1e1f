/*
 * Translates easing names to enum values and back through one table, and forwards evaluation to
 * the shared inline curves. Names must match exactly, including case.
 */
#include <array>
#include <string>

#include "engine/tween/internal/tween_curves.h"
#include "engine/tween/tween.h"

namespace Kelvara {

namespace {

// Indexed by the enum's numeric value, so the order must match Ease; a misplaced name would select
// another curve.
constexpr std::array<std::string_view, kEaseCount> kNames = {
    "Linear",      "InSine",    "OutSine",    "InOutSine",    "InQuad",   "OutQuad",
    "InOutQuad",   "InCubic",   "OutCubic",   "InOutCubic",   "InQuart",  "OutQuart",
    "InOutQuart",  "InQuint",   "OutQuint",   "InOutQuint",   "InExpo",   "OutExpo",
    "InOutExpo",   "InCirc",    "OutCirc",    "InOutCirc",    "InBack",   "OutBack",
    "InOutBack",   "InElastic", "OutElastic", "InOutElastic", "InBounce", "OutBounce",
    "InOutBounce",
};

}  // namespace

float EvaluateEase(Ease ease, float t) {
    return TweenDetail::EaseCurve(ease, t);
}

std::string_view EaseName(Ease ease) {
    // A negative value becomes a huge index in this cast and so also falls back to "Linear".
    const auto i = static_cast<size_t>(ease);
    return i < kNames.size() ? kNames[i] : std::string_view("Linear");
}

std::optional<Ease> TryParseEase(std::string_view name) {
    for (size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name)
            return static_cast<Ease>(i);
    return std::nullopt;
}

// Bad input is logged, not fatal: the caller still gets a usable ease. where adds optional context
// in brackets.
Ease ParseEase(std::string_view name, std::string_view where) {
    if (auto e = TryParseEase(name))
        return *e;
    std::string line = "tween: unknown ease '" + std::string(name) + "'";
    if (!where.empty())
        line += " (" + std::string(where) + ")";
    line += ", using " + std::string(EaseName(kDefaultEase));
    Tweens::WriteLog(line);
    return kDefaultEase;
}

}  // namespace Kelvara
