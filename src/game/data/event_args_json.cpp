#include "game/data/event_args_json.h"

#include <charconv>
#include <system_error>

#include "engine/base/json.h"
#include "engine/scene/scene.h"

namespace Kelvara {

nlohmann::ordered_json EventArgToJson(bool v) {
    return v;
}
nlohmann::ordered_json EventArgToJson(int v) {
    return v;
}

nlohmann::ordered_json EventArgToJson(float v) {
    // The shortest text that reads back to the same float, held as JSON would read that text
    // (so that it prints the same): a fraction or an exponent as the double it names. Whole
    // numbers and null go through the parser, which keeps them integers.
    const std::string text = Json::FormatFloat(v);
    if (text.find_first_of(".e") != std::string::npos) {
        double d = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
        if (ec == std::errc() && end == text.data() + text.size())
            return d;
    }
    return nlohmann::ordered_json::parse(text);
}

nlohmann::ordered_json EventArgToJson(std::string_view v) {
    return std::string(v);
}
nlohmann::ordered_json EventArgToJson(const std::string& v) {
    return v;
}

// A string that is present but empty stays "" and so can be told from null.
nlohmann::ordered_json EventArgToJson(const std::optional<std::string>& v) {
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json EventArgToJson(const Vec3& v) {
    // The braces make an array because the elements are plain numbers, not pairs that begin with a
    // string.
    return {EventArgToJson(v.x), EventArgToJson(v.y), EventArgToJson(v.z)};
}

nlohmann::ordered_json EventArgToJson(const Rgba& v) {
    return {EventArgToJson(v.r), EventArgToJson(v.g), EventArgToJson(v.b), EventArgToJson(v.a)};
}

nlohmann::ordered_json EventArgToJson(const TweenSequence&) {
    return "sequence";
}

nlohmann::ordered_json EventArgToJson(const Component& component) {
    return component.GetGameObject().GetName();
}

}  // namespace Kelvara
