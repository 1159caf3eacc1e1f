/*
 * Maps progress t, normally 0 to 1, to an eased fraction with one formula per easing kind. Out
 * curves are their In curves turned around, 1 - In(1 - t), and InOut curves join a half-size In to
 * a half-size Out at 0.5. Input is not clamped in general, and the Back and Elastic results leave
 * the 0 to 1 range on purpose, so callers must accept values outside it.
 */
#pragma once
// The easing curves, inline so that the per-frame update of the tweening service can use
// them without a call. Everyone else uses EvaluateEase (tween_ease.h).

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/tween/tween_ease.h"

namespace Kelvara::TweenDetail {

inline constexpr float kPi = std::numbers::pi_v<float>;
// Sets how far the Back curves overshoot: with this value InBack dips to about -0.1 near t = 0.42.
inline constexpr float kBack = 1.70158f;

// Four parabolas with joints at t = 0.364, 0.727 and 0.909. n equals d * d, so the first arc
// reaches exactly 1 at t = 1 / d.
inline float OutBounceCurve(float t) {
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1.0f / d)
        return n * t * t;
    if (t < 2.0f / d) {
        // Centres t on the arc's lowest point. Both ends lie 0.5 / d away, where n * t * t is
        // 0.25, and 0.25 + 0.75 = 1 meets the neighbouring arcs. The later offsets work the same
        // way: 0.0625 + 0.9375 and 0.015625 + 0.984375.
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

[[gnu::always_inline]] inline float EaseCurve(Ease ease, float t) {
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1.0f - std::cos(t * kPi * 0.5f);
        case Ease::OutSine:
            return std::sin(t * kPi * 0.5f);
        case Ease::InOutSine:
            return -(std::cos(kPi * t) - 1.0f) * 0.5f;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return t * (2.0f - t);
        case Ease::InOutQuad: {
            if (t < 0.5f)
                return 2.0f * t * t;
            // u falls from 1 at the midpoint to 0 at the end. For t = 0.75 it is 0.5, which gives
            // 1 - 0.125 = 0.875.
            const float u = -2.0f * t + 2.0f;
            return 1.0f - u * u * 0.5f;
        }
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            const float u = 1.0f - t;
            return 1.0f - u * u * u;
        }
        case Ease::InOutCubic: {
            // The factor doubles with each power so that the halves meet: 4 * 0.5^3 = 0.5, as do 8
            // * 0.5^4 and 16 * 0.5^5 below.
            if (t < 0.5f)
                return 4.0f * t * t * t;
            const float u = -2.0f * t + 2.0f;
            return 1.0f - u * u * u * 0.5f;
        }
        case Ease::InQuart:
            return t * t * t * t;
        case Ease::OutQuart: {
            const float u = 1.0f - t;
            return 1.0f - u * u * u * u;
        }
        case Ease::InOutQuart: {
            if (t < 0.5f)
                return 8.0f * t * t * t * t;
            const float u = -2.0f * t + 2.0f;
            return 1.0f - u * u * u * u * 0.5f;
        }
        case Ease::InQuint:
            return t * t * t * t * t;
        case Ease::OutQuint: {
            const float u = 1.0f - t;
            return 1.0f - u * u * u * u * u;
        }
        case Ease::InOutQuint: {
            if (t < 0.5f)
                return 16.0f * t * t * t * t * t;
            const float u = -2.0f * t + 2.0f;
            return 1.0f - u * u * u * u * u * 0.5f;
        }
        case Ease::InExpo:
            // The formula gives 2^-10, about 0.001, at t = 0, so the start is pinned to exactly 0.
            // OutExpo pins its end for the same reason.
            return t <= 0.0f ? 0.0f : std::exp2(10.0f * t - 10.0f);
        case Ease::OutExpo:
            return t >= 1.0f ? 1.0f : 1.0f - std::exp2(-10.0f * t);
        case Ease::InOutExpo:
            if (t <= 0.0f)
                return 0.0f;
            if (t >= 1.0f)
                return 1.0f;
            return t < 0.5f ? std::exp2(20.0f * t - 10.0f) * 0.5f
                            : (2.0f - std::exp2(-20.0f * t + 10.0f)) * 0.5f;
        case Ease::InCirc:
            // The max keeps rounding, or a t slightly above 1, from passing a negative number to
            // sqrt and yielding NaN.
            return 1.0f - std::sqrt(std::max(0.0f, 1.0f - t * t));
        case Ease::OutCirc: {
            const float u = t - 1.0f;
            return std::sqrt(std::max(0.0f, 1.0f - u * u));
        }
        case Ease::InOutCirc: {
            if (t < 0.5f) {
                const float u = 2.0f * t;
                return (1.0f - std::sqrt(std::max(0.0f, 1.0f - u * u))) * 0.5f;
            }
            const float u = -2.0f * t + 2.0f;
            return (std::sqrt(std::max(0.0f, 1.0f - u * u)) + 1.0f) * 0.5f;
        }
        case Ease::InBack:
            return (kBack + 1.0f) * t * t * t - kBack * t * t;
        case Ease::OutBack: {
            const float u = t - 1.0f;
            return 1.0f + (kBack + 1.0f) * u * u * u + kBack * u * u;
        }
        case Ease::InOutBack: {
            // Each half is scaled by 0.5, which would also halve the overshoot; the larger
            // constant, about 2.595, brings the dip back to roughly 0.1.
            constexpr float c = kBack * 1.525f;
            if (t < 0.5f) {
                const float u = 2.0f * t;
                return u * u * ((c + 1.0f) * u - c) * 0.5f;
            }
            const float u = 2.0f * t - 2.0f;
            return (u * u * ((c + 1.0f) * u + c) + 2.0f) * 0.5f;
        }
        case Ease::InElastic:
            if (t <= 0.0f)
                return 0.0f;
            if (t >= 1.0f)
                return 1.0f;
            // The sine repeats every 0.3 of t while its amplitude grows from 2^-10 to 1. Near t =
            // 1 the sine approaches -1, so the leading minus brings the curve to 1. At t = 0 a
            // small remainder is left, hence the early returns.
            return -std::exp2(10.0f * t - 10.0f) *
                   std::sin((t * 10.0f - 10.75f) * (2.0f * kPi / 3.0f));
        case Ease::OutElastic:
            if (t <= 0.0f)
                return 0.0f;
            if (t >= 1.0f)
                return 1.0f;
            return std::exp2(-10.0f * t) * std::sin((t * 10.0f - 0.75f) * (2.0f * kPi / 3.0f)) +
                   1.0f;
        case Ease::InOutElastic: {
            if (t <= 0.0f)
                return 0.0f;
            if (t >= 1.0f)
                return 1.0f;
            // At t = 0.5 the phase is -1.125 / 4.5, a quarter turn back, so s is -1 and both
            // branches give 0.5.
            const float s = std::sin((20.0f * t - 11.125f) * (2.0f * kPi / 4.5f));
            return t < 0.5f ? -(std::exp2(20.0f * t - 10.0f) * s) * 0.5f
                            : std::exp2(-20.0f * t + 10.0f) * s * 0.5f + 1.0f;
        }
        case Ease::InBounce:
            return 1.0f - OutBounceCurve(1.0f - t);
        case Ease::OutBounce:
            return OutBounceCurve(t);
        case Ease::InOutBounce:
            // Each half rescales t to the full 0 to 1 range. For t = 0.25, OutBounceCurve(0.5) is
            // about 0.766, so the result is about 0.117.
            return t < 0.5f ? (1.0f - OutBounceCurve(1.0f - 2.0f * t)) * 0.5f
                            : (1.0f + OutBounceCurve(2.0f * t - 1.0f)) * 0.5f;
    }
    // Reached only for a value outside the enum, which is then treated as linear, matching the
    // fallback in EaseName.
    return t;
}

}  // namespace Kelvara::TweenDetail
