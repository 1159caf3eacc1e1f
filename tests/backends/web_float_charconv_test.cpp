// The web build's stand-in for floating-point to_chars / from_chars gives the same text as the
// real ones: the event log and the state dump must read the same in the browser.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "../../web/compat/float_charconv_impl.h"

namespace {

template <class F>
std::string Real(F v) {
    char buf[64];
    // to_chars writes no terminating zero, so the text ends at r.ptr and the string is cut there.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

template <class F>
std::string Ours(F v) {
    char buf[64];
    // 9 and 17 significant digits are enough for any float or double to survive a round trip
    // through text, so the last argument follows the width of F.
    const auto r = kelvara_web_compat::ShortestChars(buf, buf + sizeof buf, v,
                                                     sizeof(F) == sizeof(float) ? 9 : 17);
    EXPECT_EQ(r.ec, std::errc());
    return std::string(buf, r.ptr);
}

TEST(WebFloatCharconv, ChosenValuesReadAsTheRealOnes) {
    const double values[] = {0.0,   -0.0,    1.0,     100.0, 1e10,   1.5e10, 12345678901.0,
                             0.001, 1e-5,    0.1,     -2.5,  1e21,   1e22,   123456.789,
                             1e-7,  3.14159, 1.0 / 3, 1e300, 5e-324, 1e16,   0.3};
    for (double d : values) {
        EXPECT_EQ(Ours(d), Real(d)) << d;
        const float f = float(d);
        // 1e300 is beyond float's range and is skipped here, while 5e-324 shrinks to 0 and is
        // still compared.
        if (std::isfinite(f)) {
            EXPECT_EQ(Ours(f), Real(f)) << f;
        }
    }
}

TEST(WebFloatCharconv, RandomBitPatternsReadAsTheRealOnes) {
    // The fixed seed gives the same sequence on every run, so a failing value comes up again.
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        // Raw bits spread the values over all exponents, subnormals included; patterns that are
        // NaN or infinity are skipped below.
        const uint64_t bits = random();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        float f;
        const uint32_t low = uint32_t(bits);
        std::memcpy(&f, &low, sizeof f);
        if (std::isfinite(d)) {
            ASSERT_EQ(Ours(d), Real(d));
        }
        if (std::isfinite(f)) {
            ASSERT_EQ(Ours(f), Real(f));
        }
    }
}

TEST(WebFloatCharconv, ParsingTakesWhatFromCharsTakes) {
    struct Case {
        const char* text;
        bool ok;
        double value;
        size_t used;
    };
    // Unlike strtod, from_chars takes neither a leading plus nor leading space. "2x" stops after
    // one character, and "1e400" matches all five but is out of range.
    const Case cases[] = {{"1.5", true, 1.5, 3}, {"2x", true, 2, 1},    {"-0.25", true, -0.25, 5},
                          {"+1", false, 0, 0},   {" 1", false, 0, 0},   {"", false, 0, 0},
                          {"abc", false, 0, 0},  {"1e400", false, 0, 5}};
    for (const Case& c : cases) {
        double v = 0;
        const auto r = kelvara_web_compat::ParseChars(c.text, c.text + std::strlen(c.text), v);
        EXPECT_EQ(r.ec == std::errc(), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
        // A failed case with used 0 leaves the end pointer unchecked, so of the failures only
        // "1e400" has its pointer compared.
        if (c.ok || c.used > 0) {
            EXPECT_EQ(size_t(r.ptr - c.text), c.used) << c.text;
        }
    }
}

}  // namespace
