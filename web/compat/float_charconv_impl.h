#pragma once
// Floating-point to_chars and from_chars from snprintf and strtod, for a C++ library that lacks
// them (float_charconv.h puts them in std). The text is the standard's plain form: the
// shortest that reads back as the same value, fixed or scientific whichever is shorter (fixed
// on a tie). Tested against the real ones on the desktop.

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace kelvara_web_compat {

template <class F>
F ReadBack(const char* text) {
    if constexpr (sizeof(F) == sizeof(float))
        return std::strtof(text, nullptr);
    else
        return std::strtod(text, nullptr);
}

template <class F>
std::to_chars_result ShortestChars(char* first, char* last, F v, int maxDigits) {
    char text[64];
    int n = 0;
    if (std::isnan(v)) {
        n = std::snprintf(text, sizeof text, "%s", std::signbit(v) ? "-nan" : "nan");
    } else if (std::isinf(v)) {
        n = std::snprintf(text, sizeof text, "%s", v < 0 ? "-inf" : "inf");
    } else if (v == 0) {
        n = std::snprintf(text, sizeof text, "%s", std::signbit(v) ? "-0" : "0");
    } else {
        // The fewest significant digits that read back as the same value.
        char sci[48];
        for (int digits = 1; digits <= maxDigits; ++digits) {
            std::snprintf(sci, sizeof sci, "%.*e", digits - 1, double(v));
            if (ReadBack<F>(sci) == v)
                break;
        }
        const bool negative = sci[0] == '-';
        char d[32];  // the significant digits, without the point
        int len = 0;
        const char* p = sci + (negative ? 1 : 0);
        for (; *p != 'e'; ++p)
            if (*p != '.')
                d[len++] = *p;
        const int e = std::atoi(p + 1);
        while (len > 1 && d[len - 1] == '0')
            --len;

        char fixed[400], scientific[48];
        int f = 0, s = 0;
        if (negative)
            fixed[f++] = scientific[s++] = '-';
        // Scientific: d.ddde+XX, at least two exponent digits.
        scientific[s++] = d[0];
        if (len > 1) {
            scientific[s++] = '.';
            for (int i = 1; i < len; ++i)
                scientific[s++] = d[i];
        }
        s += std::snprintf(scientific + s, sizeof scientific - size_t(s), "e%c%02d",
                           e < 0 ? '-' : '+', e < 0 ? -e : e);
        // Fixed: the digits around the point, zeros where needed, nothing more.
        if (e >= len - 1) {
            // A whole number: its exact digits, as printf's %.0f gives (same length).
            f += std::snprintf(fixed + f, sizeof fixed - size_t(f), "%.0f", std::fabs(double(v)));
        } else if (e >= 0) {
            for (int i = 0; i <= e || i < len; ++i) {
                if (i == e + 1)
                    fixed[f++] = '.';
                fixed[f++] = i < len ? d[i] : '0';
            }
        } else {
            fixed[f++] = '0';
            fixed[f++] = '.';
            for (int i = 0; i < -e - 1; ++i)
                fixed[f++] = '0';
            for (int i = 0; i < len; ++i)
                fixed[f++] = d[i];
        }
        const char* best = f <= s ? fixed : scientific;
        n = f <= s ? f : s;
        std::memcpy(text, best, size_t(n));
    }
    if (n > last - first)
        return {last, std::errc::value_too_large};
    std::memcpy(first, text, size_t(n));
    return {first + n, std::errc()};
}

template <class F>
std::from_chars_result ParseChars(const char* first, const char* last, F& value) {
    // from_chars takes no leading blank or '+', which strtod would.
    if (first == last || *first == ' ' || *first == '\t' || *first == '+' || last - first > 350)
        return {first, std::errc::invalid_argument};
    char text[352];
    std::memcpy(text, first, size_t(last - first));
    text[last - first] = '\0';
    char* end = nullptr;
    errno = 0;
    const double d = std::strtod(text, &end);
    if (end == text)
        return {first, std::errc::invalid_argument};
    const F v = F(d);
    if (errno == ERANGE || (std::isinf(v) && !std::isinf(d)))
        return {first + (end - text), std::errc::result_out_of_range};
    value = v;
    return {first + (end - text), std::errc()};
}

}  // namespace kelvara_web_compat
