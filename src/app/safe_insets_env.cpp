/*
 * Turns the text of one environment variable into the screen's insets. The text is split at its
 * commas, each part is read strictly as a number, and the screen is changed after all four have
 * passed. Any bad part ends the run through the text with a message that quotes both the part and
 * the whole value.
 */
#include "app/safe_insets_env.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace Kelvara {

namespace {
constexpr const char* kVariable = "KELVARA_SAFE_INSETS";
// Far beyond any phone's cut-out, and still a number the layout can add.
constexpr float kMostPixels = 100000;
}  // namespace

std::optional<Screen::SafeInsets> ParseSafeInsets(std::string_view text, std::string& error) {
    const std::string quoted = "\"" + std::string(text) + "\"";
    std::array<float, 4> v{};
    size_t at = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        // The last field takes the rest of the text, so a fifth number fails there: "1,2,3,4,5"
        // leaves "4,5" as the fourth part.
        const size_t comma = i + 1 < v.size() ? text.find(',', at) : text.size();
        if (comma == std::string_view::npos) {
            error = std::string(kVariable) + ": expected four numbers top,right,bottom,left in " +
                    "game pixels, got " + quoted;
            return std::nullopt;
        }
        std::string_view part = text.substr(at, comma - at);
        while (!part.empty() && part.front() == ' ')
            part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ')
            part.remove_suffix(1);
        float value = 0;
        // from_chars skips no spaces, hence the trimming; it stops at the first odd character, so
        // "12px" is caught by `end`, and it accepts "inf" and "nan", caught by isfinite.
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (part.empty() || ec != std::errc() || end != part.data() + part.size() ||
            !std::isfinite(value) || value < 0 || value > kMostPixels) {
            error = std::string(kVariable) + ": \"" + std::string(part) +
                    "\" is not a number of pixels from 0 to 100000 (in " + quoted +
                    ", expected top,right,bottom,left)";
            return std::nullopt;
        }
        v[i] = value;
        at = comma + 1;
    }
    // The text starts at the top, the struct at the left: "10,20,30,40" becomes {40, 10, 20, 30}.
    return Screen::SafeInsets{v[3], v[0], v[1], v[2]};
}

bool ApplySafeInsetsFromEnvironment(std::string& error) {
    const char* text = std::getenv(kVariable);
    if (text == nullptr || *text == '\0')
        return true;
    const std::optional<Screen::SafeInsets> insets = ParseSafeInsets(text, error);
    if (!insets)
        return false;
    Screen::SetSafeInsets(*insets);
    return true;
}

}  // namespace Kelvara
