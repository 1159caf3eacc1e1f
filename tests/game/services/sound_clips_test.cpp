// The game's own sounds, as a phone speaker plays them: no click where a sound starts or ends,
// nothing near full scale, and every one-shot as loud as the others.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/audio/audio.h"

namespace Kelvara {
namespace {

double Db(double v) {
    return 20.0 * std::log10(v / 32767.0);
}

int Peak(const AudioClip& clip) {
    int peak = 0;
    for (int16_t s : clip.samples)
        peak = std::max(peak, std::abs(int(s)));
    return peak;
}

// The loudest RMS over 50 ms windows.
double MaxWindowRms(const AudioClip& clip) {
    const size_t w = std::min<size_t>(clip.samples.size(), size_t(clip.sampleRate / 20));
    double best = 0;
    for (size_t i = 0; i + w <= clip.samples.size(); i += w / 8) {
        double sum = 0;
        for (size_t k = i; k < i + w; ++k)
            sum += double(clip.samples[k]) * clip.samples[k];
        best = std::max(best, std::sqrt(sum / double(w)));
    }
    return best;
}

AudioClip Make(const char* name) {
    AudioClip clip;
    EXPECT_TRUE(SynthesizeClip(name, clip)) << name;
    return clip;
}

TEST(GameSounds, OneShotsStartAndEndAtSilenceBelowClippingAtOneLevel) {
    for (const char* name : {"pick", "put", "snap", "coin"}) {
        const AudioClip clip = Make(name);
        ASSERT_GT(clip.samples.size(), 1000u) << name;
        EXPECT_LE(Db(Peak(clip)), -2.9) << name;
        // It starts and ends at silence (within 0.1% of full scale) and fades: its first and
        // last 0.5 ms are at least 20 dB under its loudest 50 ms, so no edge clicks.
        const auto& smp = clip.samples;
        EXPECT_LT(std::abs(int(smp.front())), 33) << name;
        EXPECT_LT(std::abs(int(smp.back())), 33) << name;
        const size_t edge = size_t(clip.sampleRate / 2000);
        double head = 0, tail = 0;
        for (size_t i = 0; i < edge; ++i) {
            head += double(smp[i]) * smp[i];
            tail += double(smp[smp.size() - 1 - i]) * smp[smp.size() - 1 - i];
        }
        const double loudest = Db(MaxWindowRms(clip));
        EXPECT_LT(Db(std::sqrt(head / double(edge)) + 1e-9), loudest - 20) << name;
        EXPECT_LT(Db(std::sqrt(tail / double(edge)) + 1e-9), loudest - 20) << name;
        EXPECT_NEAR(Db(MaxWindowRms(clip)), -16.0, 1.0) << name;
    }
}

TEST(GameSounds, TheSprayLoopsWithoutASeamStartsFromZeroAndSitsUnderTheOneShots) {
    const AudioClip spray = Make("spray");
    const auto& s = spray.samples;
    ASSERT_GT(s.size(), 10000u);
    // The seam (last sample into the first) is no bigger a step than the hiss takes anyway.
    double meanStep = 0;
    for (size_t i = 1; i < s.size(); ++i)
        meanStep += std::abs(int(s[i]) - int(s[i - 1]));
    meanStep /= double(s.size() - 1);
    EXPECT_LT(std::abs(int(s.front()) - int(s.back())), 3 * meanStep);
    EXPECT_LT(std::abs(int(s.front())), 0.25 * meanStep + 1);
    EXPECT_LE(Db(Peak(spray)), -6.0);
    const double under = Db(MaxWindowRms(Make("put"))) - Db(MaxWindowRms(spray));
    EXPECT_GT(under, 5.0);
    EXPECT_LT(under, 12.0);
}

}  // namespace
}  // namespace Kelvara
