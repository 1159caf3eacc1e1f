// The game's sounds, made in code at start: short, soft and round so they sit under the
// music-less casual feel of the game. Every clip is mono 44.1 kHz, levelled to the others.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "engine/audio/audio.h"

namespace Kelvara {

namespace {

constexpr int kRate = 44100;
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// A fixed generator: the clips are the same on every run.
struct Noise {
    uint32_t state = 0x9e3779b9u;
    float Next() {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / float(1u << 23) - 1.0f;
    }
};

// Levels, so every sound sits at the same loudness on a phone speaker: the loudest 50 ms of a
// one-shot at -16 dBFS RMS, the spray hiss (continuous, and bright) lower, at -24 dBFS. No peak
// goes above -3 dBFS, so nothing clips, and the gain is linear: no saturation colours the tone.
constexpr float kOneShotRms = 0.158f;           // -16 dBFS
constexpr float kLoopRms = 0.063f;              // -24 dBFS
constexpr float kPeakCeiling = 0.708f;          // -3 dBFS
constexpr size_t kFadeIn = kRate * 3 / 1000;    // 3 ms: no click, the attack stays crisp
constexpr size_t kFadeOut = kRate * 15 / 1000;  // 15 ms: the tail ends at silence

// The loudest RMS over 50 ms windows.
float MaxWindowRms(const std::vector<float>& pcm) {
    const size_t w = std::min<size_t>(pcm.size(), kRate / 20);
    if (w == 0)
        return 0.0f;
    double sum = 0, best = 0;
    for (size_t i = 0; i < pcm.size(); ++i) {
        sum += double(pcm[i]) * pcm[i];
        if (i >= w)
            sum -= double(pcm[i - w]) * pcm[i - w];
        if (i + 1 >= w)
            best = std::max(best, sum / double(w));
    }
    return float(std::sqrt(best));
}

// A seamless loop turned so it starts (and ends) where the wave rises through zero: a voice
// that starts on the loop's first sample starts from silence.
void StartLoopAtZero(std::vector<float>& pcm) {
    size_t best = 0;
    float bestStep = 1e9f;
    for (size_t i = 1; i < pcm.size(); ++i)
        if (pcm[i - 1] < 0.0f && pcm[i] >= 0.0f && pcm[i] - pcm[i - 1] < bestStep) {
            bestStep = pcm[i] - pcm[i - 1];
            best = i;
        }
    std::rotate(pcm.begin(), pcm.begin() + std::ptrdiff_t(best), pcm.end());
}

// A loop is not faded: its end runs into its start.
void Finish(AudioClip& clip, std::vector<float>& pcm, bool looping) {
    if (looping) {
        StartLoopAtZero(pcm);
    } else {
        // Raised-cosine ends, which start and stop without a step in level or slope.
        const size_t in = std::min(pcm.size() / 2, kFadeIn);
        const size_t out = std::min(pcm.size() / 2, kFadeOut);
        for (size_t i = 0; i < in; ++i)
            pcm[i] *= 0.5f - 0.5f * std::cos(std::numbers::pi_v<float> * float(i) / float(in));
        for (size_t i = 0; i < out; ++i)
            pcm[pcm.size() - 1 - i] *=
                0.5f - 0.5f * std::cos(std::numbers::pi_v<float> * float(i) / float(out));
    }
    const float rms = MaxWindowRms(pcm);
    float peak = 0.0f;
    for (float v : pcm)
        peak = std::max(peak, std::abs(v));
    float gain = rms > 0.0f ? (looping ? kLoopRms : kOneShotRms) / rms : 1.0f;
    if (peak * gain > kPeakCeiling)
        gain = kPeakCeiling / peak;
    clip.sampleRate = kRate;
    clip.samples.resize(pcm.size());
    for (size_t i = 0; i < pcm.size(); ++i)
        clip.samples[i] =
            static_cast<int16_t>(std::lround(std::clamp(pcm[i] * gain, -1.0f, 1.0f) * 32767.0f));
}

// A tone sliding from f0 to f1 with an exponential decay, plus a little second harmonic.
void AddTone(std::vector<float>& pcm, size_t start, float seconds, float f0, float f1, float amp,
             float decay) {
    size_t n = size_t(seconds * kRate);
    if (pcm.size() < start + n)
        pcm.resize(start + n, 0.0f);
    float phase = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        float t = float(i) / kRate;
        float f = f0 + (f1 - f0) * (t / seconds);
        phase += kTwoPi * f / kRate;
        float attack = std::min(1.0f, t / 0.004f);
        float env = attack * std::exp(-t * decay);
        pcm[start + i] += amp * env * (std::sin(phase) + 0.25f * std::sin(2.0f * phase));
    }
}

void MakePut(std::vector<float>& pcm) {
    AddTone(pcm, 0, 0.16f, 520.0f, 240.0f, 0.8f, 28.0f);
}

void MakePick(std::vector<float>& pcm) {
    AddTone(pcm, 0, 0.12f, 380.0f, 820.0f, 0.7f, 30.0f);
}

void MakeSnap(std::vector<float>& pcm) {
    AddTone(pcm, 0, 0.09f, 1250.0f, 1100.0f, 0.6f, 55.0f);
    AddTone(pcm, 0, 0.09f, 1870.0f, 1700.0f, 0.3f, 70.0f);
    // A soft tick on top: noise through a low-pass, so the snap is crisp but never harsh.
    Noise noise;
    const float a = 1.0f - std::exp(-kTwoPi * 2500.0f / kRate);
    float low = 0.0f;
    for (size_t i = 0; i < size_t(0.01f * kRate); ++i) {
        low += a * (noise.Next() - low);
        pcm[i] += 0.9f * low * (1.0f - float(i) / (0.01f * kRate));
    }
}

void MakeClick(std::vector<float>& pcm) {
    AddTone(pcm, 0, 0.05f, 1500.0f, 1300.0f, 0.6f, 90.0f);
}

void MakeCoin(std::vector<float>& pcm) {
    AddTone(pcm, 0, 0.09f, 988.0f, 988.0f, 0.5f, 12.0f);
    AddTone(pcm, size_t(0.07f * kRate), 0.3f, 1319.0f, 1319.0f, 0.55f, 11.0f);
}

void MakeSuccess(std::vector<float>& pcm) {
    const float notes[] = {523.25f, 659.25f, 783.99f, 1046.5f};
    for (int i = 0; i < 4; ++i) {
        float len = i == 3 ? 0.45f : 0.2f;
        AddTone(pcm, size_t(i * 0.11f * kRate), len, notes[i], notes[i], 0.45f,
                i == 3 ? 5.0f : 9.0f);
    }
}

// Noise through a one-pole low-pass whose cutoff follows `cutoff(t)`, shaped by `env(t)`.
template <class Cutoff, class Env>
void AddFilteredNoise(std::vector<float>& pcm, float seconds, Cutoff cutoff, Env env) {
    size_t n = size_t(seconds * kRate);
    pcm.resize(std::max(pcm.size(), n), 0.0f);
    Noise noise;
    float low = 0.0f, lower = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        float t = float(i) / kRate;
        float a = 1.0f - std::exp(-kTwoPi * cutoff(t) / kRate);
        low += a * (noise.Next() - low);
        lower += a * (low - lower);
        pcm[i] += (low - 0.6f * lower) * env(t);
    }
}

void MakeWhoosh(std::vector<float>& pcm) {
    const float len = 0.42f;
    AddFilteredNoise(
        pcm, len,
        [&](float t) { return 400.0f + 2600.0f * std::sin(std::numbers::pi_v<float> * t / len); },
        [&](float t) {
            return 2.2f * std::pow(std::sin(std::numbers::pi_v<float> * t / len), 2.0f);
        });
}

// A hiss that loops without a seam: the tail is cross-faded into the head.
void MakeSpray(std::vector<float>& pcm) {
    const float len = 1.0f;
    AddFilteredNoise(
        pcm, len + 0.1f, [](float t) { return 5000.0f + 600.0f * std::sin(kTwoPi * 3.0f * t); },
        [](float) { return 0.9f; });
    size_t n = size_t(len * kRate), fade = size_t(0.1f * kRate);
    for (size_t i = 0; i < fade; ++i) {
        float k = float(i) / float(fade);
        pcm[i] = pcm[i] * k + pcm[n + i] * (1.0f - k);
    }
    pcm.resize(n);
}

}  // namespace

bool SynthesizeClip(std::string_view name, AudioClip& out) {
    std::vector<float> pcm;
    if (name == "put")
        MakePut(pcm);
    else if (name == "pick")
        MakePick(pcm);
    else if (name == "snap")
        MakeSnap(pcm);
    else if (name == "click")
        MakeClick(pcm);
    else if (name == "coin")
        MakeCoin(pcm);
    else if (name == "success")
        MakeSuccess(pcm);
    else if (name == "whoosh")
        MakeWhoosh(pcm);
    else if (name == "spray")
        MakeSpray(pcm);
    else
        return false;
    out.name = std::string(name);
    Finish(out, pcm, name == "spray");
    return true;
}

}  // namespace Kelvara
