/*
 * Checks the catalogue's scene object against a table of known keys and reads single values from
 * it. Check runs when the content is loaded and returns text about the first problem, or an empty
 * string when there is none. The getters run later, while the scene is built; they test only the
 * kind of a value, not its range, and return the caller's fallback when it is missing or of
 * another kind.
 */
#include "game/assembly/scene_values.h"

#include <array>
#include <string_view>

namespace Kelvara::SceneValues {

namespace {

enum class Kind { number, flag, vec3, rgba, gradient };

// Every number of a value lies in [min, max]: a camera at 3e38 or a field of view of 0 is as
// wrong as a string.
struct Known {
    std::string_view key;
    Kind kind;
    // Left at 0 for flags and gradients, whose checks do not use them.
    double min = 0, max = 0;
};
constexpr double kFar = 1000;  // metres or degrees: the room is a few metres across
// A new scene key needs a row here, or Check rejects content that uses it. The array size must
// grow with it: too small does not compile, too large leaves a row with an empty key.
constexpr std::array<Known, 15> kKnown{{
    {"isGameDesigner", Kind::flag},
    {"fieldOfView", Kind::number, 1, 179},
    {"cameraPivot", Kind::vec3, -kFar, kFar},
    {"cameraPosition", Kind::vec3, -kFar, kFar},
    {"cameraEuler", Kind::vec3, -720, 720},
    {"tablePosition", Kind::vec3, -kFar, kFar},
    {"standHeight", Kind::number, -kFar, kFar},
    {"wallColor", Kind::rgba, 0, 1},
    {"floorColor", Kind::rgba, 0, 1},
    {"tableColor", Kind::rgba, 0, 1},
    {"tableClothColor", Kind::rgba, 0, 1},
    {"lightEuler", Kind::vec3, -720, 720},
    {"lightColor", Kind::rgba, 0, 1},
    {"lightIntensity", Kind::number, 0, 100},
    {"deformationPointsColorGradient", Kind::gradient},
}};

// Takes a single number or an array of numbers. For vectors and colours CheckValue tests the shape
// first, so only well-formed values get here.
bool InRange(const Json::Value& v, double min, double max) {
    if (v.is_number())
        return Json::ToNumber(v, min, max).has_value();
    for (const Json::Value& n : v)
        if (!Json::ToNumber(n, min, max))
            return false;
    return true;
}

std::string Range(const Known& k) {
    return ", every number from " + Json::FormatFloat(k.min) + " to " + Json::FormatFloat(k.max);
}

// What is wrong with a value of `known`'s kind, or empty.
std::string CheckValue(const Json::Value& v, const Known& known) {
    switch (known.kind) {
        case Kind::number:
            return v.is_number() && InRange(v, known.min, known.max)
                       ? ""
                       : "is not a number from " + Json::FormatFloat(known.min) + " to " +
                             Json::FormatFloat(known.max);
        case Kind::flag:
            return v.is_boolean() ? "" : "is not true or false";
        case Kind::vec3:
            return Json::ToVec3(v) && InRange(v, known.min, known.max)
                       ? ""
                       : "is not [x, y, z]" + Range(known);
        case Kind::rgba:
            return Json::ToRgba(v) && InRange(v, known.min, known.max)
                       ? ""
                       : "is not [r, g, b, a]" + Range(known);
        case Kind::gradient:
            break;
    }
    if (!v.is_array())
        return "is not a list of {\"time\", \"color\"} keys";
    // Both fields of a key are optional and an empty list passes, since ReadGradient has defaults
    // for them. A time of 1.5 in the second key gives: key 1: "time" is not a number from 0 to 1.
    for (size_t i = 0; i < v.size(); ++i) {
        const Json::Value& key = v[i];
        const std::string where = "key " + std::to_string(i) + ": ";
        if (!key.is_object())
            return where + "is not an object";
        for (auto it = key.begin(); it != key.end(); ++it)
            if (it.key() != "time" && it.key() != "color")
                return where + "unknown field \"" + Json::Clip(it.key()) + "\"";
        if (auto t = key.find("time"); t != key.end() && !Json::ToNumber(*t, 0, 1))
            return where + "\"time\" is not a number from 0 to 1";
        if (auto c = key.find("color"); c != key.end() && (!Json::ToRgba(*c) || !InRange(*c, 0, 1)))
            return where + "\"color\" is not [r, g, b, a] with every value 0..1";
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
            return "unknown field \"" + Json::Clip(it.key()) + "\"";
        // Stops at the first bad value and puts its key in front of the text, as in:
        // "isGameDesigner" is not true or false.
        if (std::string what = CheckValue(it.value(), *known); !what.empty())
            return "\"" + it.key() + "\" " + what;
    }
    return "";
}

// A value of the wrong kind falls back silently here, so a mistake in the content is reported only
// by Check.
float GetNumber(const Json::Value& values, const char* key, float fallback) {
    auto it = values.find(key);
    return it != values.end() && it->is_number() ? it->get<float>() : fallback;
}

bool GetBool(const Json::Value& values, const char* key, bool fallback) {
    auto it = values.find(key);
    return it != values.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// ToVec3 yields no value for a malformed vector, so that case ends in the fallback too.
Vec3 GetVec3(const Json::Value& values, const char* key, Vec3 fallback) {
    auto it = values.find(key);
    return it != values.end() ? Json::ToVec3(*it).value_or(fallback) : fallback;
}

Rgba GetRgba(const Json::Value& values, const char* key, Rgba fallback) {
    auto it = values.find(key);
    return it != values.end() ? Json::ToRgba(*it).value_or(fallback) : fallback;
}

}  // namespace Kelvara::SceneValues
