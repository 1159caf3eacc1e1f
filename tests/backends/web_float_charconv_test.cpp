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

// The reference text. Without a format argument std::to_chars writes the shortest digits that read
// back to the same value, and no terminating zero, so the string's end comes from r.ptr.
template <class F>
std::string Real(F v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Same shape as Real, so a test can compare the two results directly. A reported error is recorded
// here, and the text so far is still returned for the caller's own comparison.
template <class F>
std::string Ours(F v) {
    char buf[64];
    const auto r = kelvara_web_compat::ShortestChars(buf, buf + sizeof buf, v);
    EXPECT_EQ(r.ec, std::errc());
    return std::string(buf, r.ptr);
}

TEST(WebFloatCharconv, ChosenValuesReadAsTheRealOnes) {
    // Many of these sit where the notation changes. The shorter form wins and a tie goes to fixed:
    // 100 beats 1e+02, 0.001 ties with 1e-03 and stays fixed, 1e+10 beats 10000000000.
    const double values[] = {0.0,   -0.0,    1.0,     100.0, 1e10,   1.5e10, 12345678901.0,
                             0.001, 1e-5,    0.1,     -2.5,  1e21,   1e22,   123456.789,
                             1e-7,  3.14159, 1.0 / 3, 1e300, 5e-324, 1e16,   0.3};
    for (double d : values) {
        EXPECT_EQ(Ours(d), Real(d)) << d;
        // The float has its own shortest digits: 0.1f reads 0.1, though the same value held as a
        // double needs many more. 1e300 doesn't fit a float, hence the finite check.
        const float f = float(d);
        if (std::isfinite(f)) {
            EXPECT_EQ(Ours(f), Real(f)) << f;
        }
    }
}

// The ends of each type's range, where the integers of the digit search are largest, and
// whole numbers near where the fixed form stops being the shorter.
TEST(WebFloatCharconv, RangeEndsReadAsTheRealOnes) {
    using D = std::numeric_limits<double>;
    using F = std::numeric_limits<float>;
    // 1e23 lies exactly halfway between two doubles, so its short form reads back only because
    // ties round to even. The nextafter value is the largest subnormal.
    for (double d : {D::max(), D::min(), D::denorm_min(), std::nextafter(D::min(), 0.0), 1e23,
                     123456789012345678.0, 9007199254740993.0}) {
        EXPECT_EQ(Ours(d), Real(d)) << d;
        EXPECT_EQ(Ours(-d), Real(-d)) << d;
    }
    for (float f : {F::max(), F::min(), F::denorm_min(), std::nextafter(F::min(), 0.0f),
                    16777217.0f, 1e13f, 4194304.5f}) {
        EXPECT_EQ(Ours(f), Real(f)) << f;
    }
}

TEST(WebFloatCharconv, RandomBitPatternsReadAsTheRealOnes) {
    // The seed is fixed and the standard defines this generator's sequence, so a failure repeats
    // on every run.
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        // Raw bits spread the values over all exponents, subnormals included. The low half serves
        // as the float; infinities and NaNs are skipped below.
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
        // Characters consumed. An overflowing number is still consumed whole, so 1e400 fails with
        // 5, while in "1e" the exponent has no digits and only the 1 counts.
        size_t used;
    };
    const Case cases[] = {{"1.5", true, 1.5, 3},
                          {"2x", true, 2, 1},
                          {"-0.25", true, -0.25, 5},
                          {"+1", false, 0, 0},
                          {" 1", false, 0, 0},
                          {"", false, 0, 0},
                          {"abc", false, 0, 0},
                          {"1e400", false, 0, 5},
                          {"1.", true, 1, 2},
                          {".5", true, 0.5, 2},
                          {"1e", true, 1, 1},
                          {"1e+2", true, 100, 4},
                          {"-0", true, -0.0, 2},
                          {"0e999", true, 0, 5},
                          {"2.5E-3x", true, 0.0025, 6},
                          {"9007199254740993", true, 9007199254740992.0, 16},
                          {"123456789012345678901", true, 123456789012345678901.0, 21}};
    for (const Case& c : cases) {
        double v = 0;
        const auto r = kelvara_web_compat::ParseChars(c.text, c.text + std::strlen(c.text), v);
        EXPECT_EQ(r.ec == std::errc(), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
        // For text that holds no number only the failure is checked, not the position.
        if (c.ok || c.used > 0) {
            EXPECT_EQ(size_t(r.ptr - c.text), c.used) << c.text;
        }
    }
}

// Decimals of every length and power, as the state and settings files hold them, read as the
// real from_chars reads them: the short ones take a quicker path than the long ones.
TEST(WebFloatCharconv, RandomDecimalsReadAsTheRealOnes) {
    std::mt19937_64 random(11);
    for (int i = 0; i < 50000; ++i) {
        std::string text = random() % 4 == 0 ? "-" : "";
        const int digits = 1 + int(random() % 20);
        // A point at 0 or at digits is never written, so the text has no leading or trailing
        // point: 3 digits with point 1 give the form 4.07, with point 3 the form 407.
        const int point = int(random() % uint64_t(digits + 1));
        for (int d = 0; d < digits; ++d) {
            if (d == point && d > 0)
                text += '.';
            text += char('0' + random() % 10);
        }
        // Exponents run from -35 to 34. With up to 20 digits that stays inside double's range but
        // can leave float's at both ends.
        if (random() % 2 == 0)
            text += "e" + std::to_string(int(random() % 70) - 35);
        double ours = 0, real = 0;
        const auto a = kelvara_web_compat::ParseChars(text.data(), text.data() + text.size(), ours);
        const auto b = std::from_chars(text.data(), text.data() + text.size(), real);
        ASSERT_EQ(a.ec, b.ec) << text;
        ASSERT_EQ(a.ptr, b.ptr) << text;
        ASSERT_EQ(ours, real) << text;
        // Both start at zero because std::from_chars leaves its output alone on an out-of-range
        // result, and the values are compared even then.
        float oursF = 0, realF = 0;
        const auto c =
            kelvara_web_compat::ParseChars(text.data(), text.data() + text.size(), oursF);
        const auto d = std::from_chars(text.data(), text.data() + text.size(), realF);
        ASSERT_EQ(c.ec, d.ec) << text;
        ASSERT_EQ(oursF, realF) << text;
    }
}

}  // namespace
