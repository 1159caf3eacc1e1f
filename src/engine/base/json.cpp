#include "engine/base/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

namespace Kelvara::Json {

namespace {

// "line L, column C" of a 1-based byte position in the text.
std::string Position(std::string_view text, size_t byte) {
    size_t line = 1, column = 1;
    const size_t end = byte > 0 ? std::min(byte - 1, text.size()) : 0;
    for (size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The library's message without its own prefix and position, which we give ourselves.
std::string Reason(const char* what) {
    std::string_view s(what);
    if (size_t p = s.find("column "); p != std::string_view::npos) {
        if (size_t colon = s.find(": ", p); colon != std::string_view::npos)
            return std::string(s.substr(colon + 2));
    }
    if (size_t p = s.find("] "); p != std::string_view::npos)
        return std::string(s.substr(p + 2));
    return std::string(s);
}

template <size_t N>
std::optional<glm::vec<int(N), float>> ToFloats(const Value& j) {
    if (!j.is_array() || j.size() != N)
        return std::nullopt;
    glm::vec<int(N), float> v;
    for (size_t i = 0; i < N; ++i) {
        if (!j[i].is_number())
            return std::nullopt;
        // A number past the float range would come out as infinity: as wrong as a string.
        const double d = j[i].get<double>();
        if (!std::isfinite(d) || std::abs(d) > double(std::numeric_limits<float>::max()))
            return std::nullopt;
        v[int(i)] = float(d);
    }
    return v;
}

// The shortest text that reads back as the same value (each type keeps its own precision).
template <class F>
std::string ShortestText(F v) {
    if (!std::isfinite(v))
        return "null";
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : "null";
}

}  // namespace

std::optional<Value> Parse(std::string_view text, std::string_view source, std::string* error) {
    try {
        return Value::parse(text.begin(), text.end());
    } catch (const Value::parse_error& e) {
        if (error != nullptr)
            *error = std::string(source) + ": " + Position(text, e.byte) + ": " + Reason(e.what());
    } catch (const Value::exception& e) {
        if (error != nullptr)
            *error = std::string(source) + ": " + Reason(e.what());
    }
    return std::nullopt;
}

std::optional<std::string> ReadText(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return std::move(out).str();
}

std::optional<Value> ReadFile(const std::filesystem::path& file, std::string* error) {
    const std::optional<std::string> text = ReadText(file);
    if (!text) {
        if (error != nullptr)
            *error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    return Parse(*text, file.string(), error);
}

double CleanFloat(float v) {
    if (!std::isfinite(v))
        return double(v);
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    double d = double(v);
    if (ec == std::errc())
        std::from_chars(buf, end, d);
    return d;
}

Value FromVec2(Vec2 v) {
    return Value::array({CleanFloat(v.x), CleanFloat(v.y)});
}
Value FromVec3(Vec3 v) {
    return Value::array({CleanFloat(v.x), CleanFloat(v.y), CleanFloat(v.z)});
}
Value FromRgba(Rgba c) {
    return Value::array({CleanFloat(c.r), CleanFloat(c.g), CleanFloat(c.b), CleanFloat(c.a)});
}

std::optional<Vec2> ToVec2(const Value& j) {
    return ToFloats<2>(j);
}
std::optional<Vec3> ToVec3(const Value& j) {
    return ToFloats<3>(j);
}
std::optional<Rgba> ToRgba(const Value& j) {
    return ToFloats<4>(j);
}

std::string FormatFloat(double v) {
    return ShortestText(v);
}

std::string FormatFloat(float v) {
    return ShortestText(v);
}

}  // namespace Kelvara::Json
