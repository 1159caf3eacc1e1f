#pragma once
// Floating-point to_chars and from_chars, for a C++ library that lacks them (float_charconv.h
// puts them in std): to_chars from an exact search over integers, from_chars from one exact
// multiply or divide for short decimals and from strtod for the rest. The text to_chars writes
// is the standard's plain form: the shortest that reads back as the same value, fixed or
// scientific whichever is shorter (fixed on a tie). Tested against the real ones on the desktop.

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>
#include <type_traits>

namespace kelvara_web_compat {

// A non-negative integer of up to N 32-bit limbs, lowest first: just what the digit search
// below needs. The C library's printf and strtod would do the search too, but in wasm their
// long double is a 128-bit software float, and a state dump full of floats then cost a
// millisecond a frame.
template <int N>
struct BigNumber {
    uint32_t limb[N] = {};
    int size = 0;

    static BigNumber Of(uint64_t v) {
        BigNumber b;
        for (; v != 0; v >>= 32)
            b.limb[b.size++] = uint32_t(v);
        return b;
    }
    void Multiply(uint32_t m) {
        uint64_t carry = 0;
        for (int i = 0; i < size; ++i) {
            const uint64_t t = uint64_t(limb[i]) * m + carry;
            limb[i] = uint32_t(t);
            carry = t >> 32;
        }
        if (carry != 0)
            limb[size++] = uint32_t(carry);
    }
    void MultiplyByPowerOfTen(int k) {
        for (; k >= 9; k -= 9)
            Multiply(1000000000u);
        for (; k > 0; --k)
            Multiply(10);
    }
    void ShiftLeft(int bits) {
        const int words = bits / 32, rest = bits % 32;
        if (size == 0)
            return;
        limb[size] = 0;
        for (int i = size; i >= 0; --i) {
            const uint64_t hi = uint64_t(limb[i]) << rest;
            const uint64_t lo = i > 0 ? uint64_t(limb[i - 1]) << rest : 0;
            limb[i + words] = uint32_t(hi) | uint32_t(lo >> 32);
        }
        for (int i = 0; i < words; ++i)
            limb[i] = 0;
        size += words + 1;
        while (size > 0 && limb[size - 1] == 0)
            --size;
    }
    void Add(const BigNumber& o) {
        uint64_t carry = 0;
        const int n = size > o.size ? size : o.size;
        for (int i = 0; i < n; ++i) {
            const uint64_t t =
                uint64_t(i < size ? limb[i] : 0) + (i < o.size ? o.limb[i] : 0) + carry;
            limb[i] = uint32_t(t);
            carry = t >> 32;
        }
        size = n;
        if (carry != 0)
            limb[size++] = uint32_t(carry);
    }
    // *this -= o, where o <= *this.
    void Subtract(const BigNumber& o) {
        int64_t borrow = 0;
        for (int i = 0; i < size; ++i) {
            const int64_t t = int64_t(limb[i]) - (i < o.size ? o.limb[i] : 0) - borrow;
            limb[i] = uint32_t(t);
            borrow = t < 0 ? 1 : 0;
        }
        while (size > 0 && limb[size - 1] == 0)
            --size;
    }
    friend int Compare(const BigNumber& a, const BigNumber& b) {
        if (a.size != b.size)
            return a.size < b.size ? -1 : 1;
        for (int i = a.size - 1; i >= 0; --i)
            if (a.limb[i] != b.limb[i])
                return a.limb[i] < b.limb[i] ? -1 : 1;
        return 0;
    }
    // *this /= d; returns the remainder.
    uint32_t DivideBy(uint32_t d) {
        uint64_t rest = 0;
        for (int i = size - 1; i >= 0; --i) {
            const uint64_t t = (rest << 32) | limb[i];
            limb[i] = uint32_t(t / d);
            rest = t % d;
        }
        while (size > 0 && limb[size - 1] == 0)
            --size;
        return uint32_t(rest);
    }
    friend BigNumber operator+(BigNumber a, const BigNumber& b) {
        a.Add(b);
        return a;
    }
};

// Enough limbs for the largest integers below: about 2^180 for float, 2^1140 for double.
template <class F>
using BigNumberFor = BigNumber<sizeof(F) == sizeof(float) ? 8 : 40>;

// v = mantissa * 2^exponent, exactly, for a finite v >= 0.
struct Decomposed {
    uint64_t mantissa;
    int exponent;
    bool lowestOfItsBinade;  // the gap below v is half the gap above
};

template <class F>
Decomposed Decompose(F v) {
    using Bits = std::conditional_t<sizeof(F) == sizeof(float), uint32_t, uint64_t>;
    constexpr int kFractionBits = std::numeric_limits<F>::digits - 1;
    constexpr int kExponentBits = int(sizeof(F)) * 8 - 1 - kFractionBits;
    constexpr int kBias = std::numeric_limits<F>::max_exponent - 1 + kFractionBits;
    Bits bits;
    std::memcpy(&bits, &v, sizeof v);
    const int field = int((bits >> kFractionBits) & ((Bits(1) << kExponentBits) - 1));
    const uint64_t fraction = uint64_t(bits & ((Bits(1) << kFractionBits) - 1));
    if (field == 0)
        return {fraction, 1 - kBias, false};
    return {fraction | (uint64_t(1) << kFractionBits), field - kBias, fraction == 0 && field > 1};
}

// The fewest significant digits of a finite v > 0 that read back as v, and of those the ones
// nearest v (an exact tie takes the even digit). This is the free-format search over exact
// integers: v = r / s, and the values that read back as v lie between (r - mMinus) / s and
// (r + mPlus) / s, the ends included when v's mantissa is even. Writes the digits as
// characters and returns their count; *exponent is the power of ten of the first.
template <class F>
int ShortestDigits(F v, char* digits, int* exponent) {
    using Big = BigNumberFor<F>;
    const Decomposed d = Decompose(v);
    Big r = Big::Of(d.mantissa), s = Big::Of(1), mPlus = Big::Of(1), mMinus = Big::Of(1);
    const int extra = d.lowestOfItsBinade ? 2 : 1;
    r.ShiftLeft(extra);
    s.ShiftLeft(extra);
    if (d.lowestOfItsBinade)
        mPlus.ShiftLeft(1);
    if (d.exponent >= 0) {
        r.ShiftLeft(d.exponent);
        mPlus.ShiftLeft(d.exponent);
        mMinus.ShiftLeft(d.exponent);
    } else {
        s.ShiftLeft(-d.exponent);
    }
    const bool even = (d.mantissa & 1) == 0;
    const auto below = [even](const Big& a, const Big& b) {
        const int c = Compare(a, b);
        return even ? c < 0 : c <= 0;  // a does not reach b, or reaches it without counting
    };
    // k: the least power of ten above everything that reads back as v (the estimate is off by
    // one at most).
    int k = int(std::ceil(std::log10(double(v))));
    if (k >= 0) {
        s.MultiplyByPowerOfTen(k);
    } else {
        r.MultiplyByPowerOfTen(-k);
        mPlus.MultiplyByPowerOfTen(-k);
        mMinus.MultiplyByPowerOfTen(-k);
    }
    while (!below(r + mPlus, s)) {
        s.Multiply(10);
        ++k;
    }
    for (;;) {
        Big high = r + mPlus;
        high.Multiply(10);
        if (!below(high, s))
            break;
        r.Multiply(10);
        mPlus.Multiply(10);
        mMinus.Multiply(10);
        --k;
    }
    int n = 0;
    for (;;) {
        r.Multiply(10);
        mPlus.Multiply(10);
        mMinus.Multiply(10);
        int digit = 0;
        while (Compare(r, s) >= 0) {
            r.Subtract(s);
            ++digit;
        }
        const int lowC = Compare(r, mMinus);
        const bool low = even ? lowC <= 0 : lowC < 0;
        const bool high = !below(r + mPlus, s);
        if (!low && !high) {
            digits[n++] = char('0' + digit);
            continue;
        }
        if (low && high) {
            Big twice = r;
            twice.ShiftLeft(1);
            const int c = Compare(twice, s);
            if (c > 0 || (c == 0 && digit % 2 == 1))
                ++digit;
        } else if (high) {
            ++digit;
        }
        // Rounding up may carry into the digits before.
        while (digit == 10 && n > 0)
            digit = digits[--n] - '0' + 1;
        if (digit == 10) {
            digit = 1;
            ++k;
        }
        digits[n++] = char('0' + digit);
        break;
    }
    *exponent = k - 1;
    return n;
}

// The exact decimal digits of a whole v >= 0; returns their count.
template <class F>
int WholeDigits(F v, char* out) {
    using Big = BigNumberFor<F>;
    const Decomposed d = Decompose(v);
    Big b = Big::Of(d.exponent >= 0 ? d.mantissa : d.mantissa >> -d.exponent);
    if (d.exponent > 0)
        b.ShiftLeft(d.exponent);
    char reversed[400];
    int n = 0;
    do
        reversed[n++] = char('0' + b.DivideBy(10));
    while (b.size > 0);
    for (int i = 0; i < n; ++i)
        out[i] = reversed[n - 1 - i];
    return n;
}

template <class F>
std::to_chars_result ShortestChars(char* first, char* last, F v) {
    char text[64];
    int n = 0;
    if (std::isnan(v)) {
        n = std::snprintf(text, sizeof text, "%s", std::signbit(v) ? "-nan" : "nan");
    } else if (std::isinf(v)) {
        n = std::snprintf(text, sizeof text, "%s", v < 0 ? "-inf" : "inf");
    } else if (v == 0) {
        n = std::snprintf(text, sizeof text, "%s", std::signbit(v) ? "-0" : "0");
    } else {
        const bool negative = std::signbit(v);
        char d[32];  // the significant digits, without the point
        int e = 0;
        int len = ShortestDigits(std::fabs(v), d, &e);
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
            // A whole number: its exact digits, as printf's %.0f gives (same length). Past the
            // scientific form's length it cannot be chosen, so it is not written.
            if (f + e + 1 <= s)
                f += WholeDigits(std::fabs(v), fixed + f);
            else
                f += e + 1;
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

// Decimal text whose digits fit in 2^53 and whose power of ten is at most 22 either way is one
// multiply or divide of two exact doubles, which rounds correctly. False for anything else
// (hex, inf, nan, more digits, a larger power), which strtod then reads.
inline bool ReadShortDecimal(const char* first, const char* last, double& value, const char*& end) {
    const char* p = first;
    const bool negative = p < last && *p == '-';
    if (negative)
        ++p;
    if (last - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        return false;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    uint64_t mantissa = 0;
    int digits = 0, power = 0;
    bool any = false;
    const auto take = [&](char c) {
        any = true;
        if (mantissa == 0 && c == '0')
            return true;  // a leading zero
        if (++digits > 19)
            return false;  // past what 64 bits hold
        mantissa = mantissa * 10 + uint64_t(c - '0');
        return true;
    };
    for (; p < last && isDigit(*p); ++p)
        if (!take(*p))
            return false;
    if (p < last && *p == '.') {
        for (++p; p < last && isDigit(*p); ++p) {
            if (!take(*p))
                return false;
            --power;
        }
    }
    if (!any)
        return false;
    if (p < last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        const bool down = q < last && *q == '-';
        if (q < last && (*q == '-' || *q == '+'))
            ++q;
        if (q < last && isDigit(*q)) {
            int exponent = 0;
            for (; q < last && isDigit(*q); ++q)
                if ((exponent = exponent * 10 + (*q - '0')) > 1000)
                    return false;
            power += down ? -exponent : exponent;
            p = q;
        }
    }
    constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    double d = 0;
    if (mantissa != 0) {
        if (mantissa > uint64_t(1) << 53 || power < -22 || power > 22)
            return false;
        const double m = double(mantissa);
        d = power >= 0 ? m * kPowers[power] : m / kPowers[-power];
    }
    value = negative ? -d : d;
    end = p;
    return true;
}

template <class F>
std::from_chars_result ParseChars(const char* first, const char* last, F& value) {
    // from_chars takes no leading blank or '+', which strtod would.
    if (first == last || *first == ' ' || *first == '\t' || *first == '+' || last - first > 350)
        return {first, std::errc::invalid_argument};
    double quick = 0;
    const char* quickEnd = nullptr;
    if (ReadShortDecimal(first, last, quick, quickEnd)) {  // within range for float too
        value = F(quick);
        return {quickEnd, std::errc()};
    }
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
