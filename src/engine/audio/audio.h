#pragma once
// Sound: clips, sources that play when their object comes alive, and the device behind them.
//
// Implemented: [x] one-shot and looping sources  [x] volume  [x] clips synthesised at start
//              [x] null device (headless, or no sound card)  [x] OpenAL device (desktop)
//              [ ] 3D positioning (every sound is heard at the listener)
//
// Every play is an event log line {"platform":"sound","name":"put","volume":1}, and every
// volume change of a playing source {"platform":"sound_volume","name":...,"volume":...}, in
// every run mode, so headless tests see exactly what a player would hear.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/scene.h"

namespace Kelvara {

// Mono 16-bit PCM.
struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    std::vector<int16_t> samples;
    double GetLength() const { return sampleRate > 0 ? double(samples.size()) / sampleRate : 0; }
};

// What plays the clips. A voice is one playing clip; id 0 is "no voice".
class AudioDevice {
public:
    using VoiceId = uint32_t;
    virtual ~AudioDevice() = default;
    virtual std::string_view GetName() const = 0;
    virtual VoiceId Play(const AudioClip& clip, bool loop, float volume) = 0;
    virtual void SetVolume(VoiceId voice, float volume) = 0;
    virtual void Stop(VoiceId voice) = 0;
    virtual bool IsPlaying(VoiceId voice) const = 0;
};

// Silent: keeps the bookkeeping (a one-shot plays for its clip's length of real time since
// start-up, a loop until stopped) so behaviour is the same with and without a sound card.
// It logs nothing: whoever picks it says why.
std::unique_ptr<AudioDevice> CreateNullAudioDevice();

namespace Audio {
// The device sources play on. Until one is set (or when nullptr is set), the null device,
// which says once on the log that the game is silent.
void SetDevice(std::unique_ptr<AudioDevice> device);
AudioDevice& GetDevice();

// Clips by name. The built-in ones ("put", "pick", "snap", "spray", "coin", "click", "whoosh",
// "success") are synthesised on first use; AddClip adds or replaces one.
const AudioClip* FindClip(std::string_view name);
// Synthesises the built-in clips now, at start-up, so the first sound of play does not
// stall its frame by several milliseconds.
void PrepareBuiltinClips();
void AddClip(AudioClip clip);
std::vector<std::string> GetClipNames();
}  // namespace Audio

// Plays `clip` when its object becomes active in a scene (one-shot, or looping with `loop`),
// stops when disabled or destroyed. A clone starts its own voice. A source without a clip is
// silent and logs nothing; added to a live object, give the clip to the constructor, since the
// source starts playing as it is added.
class AudioSource : public ComponentT<AudioSource, Behaviour> {
public:
    AudioSource() = default;
    explicit AudioSource(std::string clipName, bool looping = false, float volume = 1.0f)
        : clip(std::move(clipName)), loop(looping), volume_(std::clamp(volume, 0.0f, 1.0f)) {}
    AudioSource(const AudioSource& other);
    ~AudioSource() override;

    std::string clip;
    bool loop = false;
    bool playOnAwake = true;

    float GetVolume() const { return volume_; }
    // Clamped to 0..1; applies to the playing voice at once.
    void SetVolume(float volume);

    void Play();
    void Stop();
    bool IsPlaying() const;

    void OnEnable() override;
    void OnDisable() override { Stop(); }
    void OnDestroy() override { Stop(); }

private:
    float volume_ = 1.0f;
    AudioDevice::VoiceId voice_ = 0;
};

// Synthesises a built-in clip; false for an unknown name.
bool SynthesizeClip(std::string_view name, AudioClip& out);

}  // namespace Kelvara
