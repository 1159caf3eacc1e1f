#include "game/assembly/scene_values.h"

#include <array>
#include <string_view>

namespace Kelvara::SceneValues {

namespace {

enum class Kind { number, flag, vec3, rgba, gradient };

struct Known {
    std::string_view key;
    Kind kind;
};
constexpr std::array<Known, 15> kKnown{{
    {"isGameDesigner", Kind::flag},
    {"fieldOfView", Kind::number},
    {"cameraPivot", Kind::vec3},
    {"cameraPosition", Kind::vec3},
    {"cameraEuler", Kind::vec3},
    {"tablePosition", Kind::vec3},
    {"standHeight", Kind::number},
    {"wallColor", Kind::rgba},
    {"floorColor", Kind::rgba},
    {"tableColor", Kind::rgba},
    {"tableClothColor", Kind::rgba},
    {"lightEuler", Kind::vec3},
    {"lightColor", Kind::rgba},
    {"lightIntensity", Kind::number},
    {"deformationPointsColorGradient", Kind::gradient},
}};

// What is wrong with a value of `kind`, or empty.
std::string CheckValue(const Json::Value& v, Kind kind) {
    switch (kind) {
        case Kind::number:
            return v.is_number() ? "" : "is not a number";
        case Kind::flag:
            return v.is_boolean() ? "" : "is not true or false";
        case Kind::vec3:
            return Json::ToVec3(v) ? "" : "is not [x, y, z]";
        case Kind::rgba:
            return Json::ToRgba(v) ? "" : "is not [r, g, b, a]";
        case Kind::gradient:
            break;
    }
    if (!v.is_array())
        return "is not a list of {\"time\", \"color\"} keys";
    for (size_t i = 0; i < v.size(); ++i) {
        const Json::Value& key = v[i];
        const std::string where = "key " + std::to_string(i) + ": ";
        if (!key.is_object())
            return where + "is not an object";
        for (auto it = key.begin(); it != key.end(); ++it)
            if (it.key() != "time" && it.key() != "color")
                return where + "unknown field \"" + it.key() + "\"";
        if (auto t = key.find("time"); t != key.end() && !t->is_number())
            return where + "\"time\" is not a number";
        if (auto c = key.find("color"); c != key.end() && !Json::ToRgba(*c))
            return where + "\"color\" is not [r, g, b, a]";
    }
    return "";
}

}  // namespace

std::string Check(const Json::Value& values) {
    if (!values.is_object())
        return "is not an object";
    for (auto it = values.begin(); it != values.end(); ++it) {
        const Known* known = nullptr;
        for (const Known& k : kKnown)
            if (k.key == it.key())
                known = &k;
        if (known == nullptr)
            return "unknown field \"" + it.key() + "\"";
        if (std::string what = CheckValue(it.value(), known->kind); !what.empty())
            return "\"" + it.key() + "\" " + what;
    }
    return "";
}

float GetNumber(const Json::Value& values, const char* key, float fallback) {
    auto it = values.find(key);
    return it != values.end() && it->is_number() ? it->get<float>() : fallback;
}

bool GetBool(const Json::Value& values, const char* key, bool fallback) {
    auto it = values.find(key);
    return it != values.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

Vec3 GetVec3(const Json::Value& values, const char* key, Vec3 fallback) {
    auto it = values.find(key);
    return it != values.end() ? Json::ToVec3(*it).value_or(fallback) : fallback;
}

Rgba GetRgba(const Json::Value& values, const char* key, Rgba fallback) {
    auto it = values.find(key);
    return it != values.end() ? Json::ToRgba(*it).value_or(fallback) : fallback;
}

}  // namespace Kelvara::SceneValues
