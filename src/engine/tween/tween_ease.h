#pragma once
// Easing curves by their standard names. Evaluate maps linear progress 0..1 to eased progress;
// every curve gives 0 at 0 and 1 at 1 (Back and Elastic overshoot in between).

#include <cstdint>
#include <optional>
#include <string_view>

namespace Kelvara {

enum class Ease : uint8_t {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};
inline constexpr int kEaseCount = static_cast<int>(Ease::InOutBounce) + 1;

// The ease of a tween that is given none.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

float EvaluateEase(Ease ease, float t);

std::string_view EaseName(Ease ease);
// "OutBack" -> Ease::OutBack; nullopt for a name that is not a curve (case matters).
std::optional<Ease> TryParseEase(std::string_view name);
// Same, but an unknown name logs "tween: unknown ease '<name>' (<where>), using OutQuad" and
// gives the default ease.
Ease ParseEase(std::string_view name, std::string_view where = {});

}  // namespace Kelvara
