#pragma once
// Small helpers over nlohmann-json (ordered_json keeps the authored key order): parsing with an
// error that names the file and the place, reading a file, and our value types as arrays.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/base/math.h"

namespace Kelvara::Json {

using Value = nlohmann::ordered_json;

// Deeper nesting than this is refused: the library's printer and copies recurse per level, so
// an unbounded depth from a file would overflow the stack. Our files nest a handful deep.
inline constexpr int kMaxDepth = 100;

// Parses `text`; on failure returns nullopt and, when `error` is given, sets it to
// "<source>: line L, column C: <what is wrong>". Arrays and objects nested deeper than
// kMaxDepth are an error.
std::optional<Value> Parse(std::string_view text, std::string_view source,
                           std::string* error = nullptr);
// The same into a sorted object: building an ordered object looks up every key in a list, so
// a file of many keys (settings) would take quadratic time to read.
std::optional<nlohmann::json> ParseSorted(std::string_view text, std::string_view source,
                                          std::string* error = nullptr);
// Reads and parses a whole file; the error names the file.
std::optional<Value> ReadFile(const std::filesystem::path& file, std::string* error = nullptr);
// The whole file as text; nullopt when it cannot be read, with `why` set to the system's
// reason ("Permission denied", "No such file or directory", "is a directory").
std::optional<std::string> ReadText(const std::filesystem::path& file, std::string* why = nullptr);

// Input quoted in a message is cut to about 80 characters: a 1 MB string in a file must not
// become a 1 MB line on the log. Brief(value) is the JSON text of a value, cut the same way.
std::string Clip(std::string_view text, size_t max = 80);
std::string Brief(const Value& value);
std::string Brief(const nlohmann::json& value);

// The double that prints as the float's shortest text: 0.1f goes out as 0.1, not as
// 0.10000000149011612. Every float written into JSON goes through it.
double CleanFloat(float v);

// A whole number as a signed 64-bit integer; nullopt for anything else, including an unsigned
// value past the signed range (which a plain get<int64_t>() would turn negative).
std::optional<int64_t> ToInteger(const Value& j);
// A finite number within [min, max]; nullopt for anything else.
std::optional<double> ToNumber(const Value& j, double min, double max);

// [x, y, z] and [r, g, b, a], each number through CleanFloat.
Value FromVec3(Vec3 v);
Value FromRgba(Rgba c);
Value FromVec2(Vec2 v);
// nullopt unless `j` is an array of exactly that many numbers.
std::optional<Vec3> ToVec3(const Value& j);
std::optional<Rgba> ToRgba(const Value& j);
std::optional<Vec2> ToVec2(const Value& j);

// A float written the same on every platform: the shortest text that reads back to the same
// float ("0.1", "3.517", "1e+30"); integral values without a fraction ("2"). NaN and infinity,
// which JSON cannot hold, come out as null.
std::string FormatFloat(double v);
std::string FormatFloat(float v);

}  // namespace Kelvara::Json
