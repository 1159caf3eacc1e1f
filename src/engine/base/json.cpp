#include "engine/base/json.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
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

// The library's message without its own prefix and position, which we give ourselves. It
// quotes what it last read, which can be the whole of a long token: that part is cut.
std::string Reason(const char* what) {
    std::string_view s(what);
    if (size_t p = s.find("column "); p != std::string_view::npos) {
        if (size_t colon = s.find(": ", p); colon != std::string_view::npos)
            s = s.substr(colon + 2);
    } else if (size_t q = s.find("] "); q != std::string_view::npos) {
        s = s.substr(q + 2);
    }
    return Clip(s, 160);
}

// The 1-based byte where the nesting first goes past kMaxDepth, or 0. Strings are skipped, so
// brackets inside them do not count; whatever else is wrong is left to the parser.
size_t TooDeepAt(std::string_view text) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth)
                return i + 1;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return 0;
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

namespace {
template <class J>
std::optional<J> ParseAs(std::string_view text, std::string_view source, std::string* error) {
    if (const size_t at = TooDeepAt(text); at != 0) {
        // Position counts like the library, one past the byte.

        if (error != nullptr)
            *error = std::string(source) + ": " + Position(text, at + 1) + ": nested deeper than " +
                     std::to_string(kMaxDepth) + " levels";
        return std::nullopt;
    }
    try {
        return J::parse(text.begin(), text.end());
    } catch (const typename J::parse_error& e) {
        if (error != nullptr)
            *error = std::string(source) + ": " + Position(text, e.byte) + ": " + Reason(e.what());
    } catch (const typename J::exception& e) {
        if (error != nullptr)
            *error = std::string(source) + ": " + Reason(e.what());
    }
    return std::nullopt;
}
}  // namespace

std::optional<Value> Parse(std::string_view text, std::string_view source, std::string* error) {
    return ParseAs<Value>(text, source, error);
}

std::optional<nlohmann::json> ParseSorted(std::string_view text, std::string_view source,
                                          std::string* error) {
    return ParseAs<nlohmann::json>(text, source, error);
}

std::optional<std::string> ReadText(const std::filesystem::path& file, std::string* why) {
    // errno is left as the failure set it, for callers that tell one reason from another.
    auto fail = [&](int fd, int err, const char* reason) -> std::optional<std::string> {
        if (fd >= 0)
            ::close(fd);
        if (why != nullptr)
            *why = reason != nullptr ? reason : std::strerror(err);
        errno = err;
        return std::nullopt;
    };
    // Non-blocking, so a FIFO given as a file is refused below instead of waiting for a writer.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return fail(-1, errno, nullptr);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fail(fd, errno, nullptr);
    if (S_ISDIR(st.st_mode))
        return fail(fd, EISDIR, "is a directory");
    if (!S_ISREG(st.st_mode))
        return fail(fd, EINVAL, "is not a regular file");
    std::string text;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(fd, errno, nullptr);
        if (n == 0)
            break;
        text.append(buf, size_t(n));
    }
    ::close(fd);
    return text;
}

std::optional<Value> ReadFile(const std::filesystem::path& file, std::string* error) {
    std::string why;
    const std::optional<std::string> text = ReadText(file, &why);
    if (!text) {
        if (error != nullptr)
            *error = file.string() + ": cannot be read (" + why + ")";
        return std::nullopt;
    }
    return Parse(*text, file.string(), error);
}

std::string Clip(std::string_view text, size_t max) {
    if (text.size() <= max)
        return std::string(text);
    // Cut on a character boundary: a UTF-8 sequence is not split.
    size_t cut = max;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(text.substr(0, cut)) + "... (" + std::to_string(text.size()) + " bytes)";
}

std::string Brief(const Value& value) {
    return Clip(value.dump(-1, ' ', false, Value::error_handler_t::replace));
}

std::string Brief(const nlohmann::json& value) {
    return Clip(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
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

std::optional<int64_t> ToInteger(const Value& j) {
    if (j.is_number_unsigned())
        return j.get<uint64_t>() <= uint64_t(std::numeric_limits<int64_t>::max())
                   ? std::optional<int64_t>(int64_t(j.get<uint64_t>()))
                   : std::nullopt;
    if (j.is_number_integer())
        return j.get<int64_t>();
    return std::nullopt;
}

std::optional<double> ToNumber(const Value& j, double min, double max) {
    if (!j.is_number())
        return std::nullopt;
    const double d = j.get<double>();
    if (!std::isfinite(d) || d < min || d > max)
        return std::nullopt;
    return d;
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
