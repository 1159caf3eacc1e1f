// OpenAL Soft playback: one buffer per clip, a fixed pool of sources as voices.

#include <AL/al.h>
#include <AL/alc.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unordered_map>

#include "backends/openal/held_stderr.h"
#include "backends/openal/openal_audio.h"
#include "engine/base/log.h"

namespace Kelvara {

namespace {

class OpenAlAudioDevice final : public AudioDevice {
public:
    OpenAlAudioDevice(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {
        alGenSources(kVoices, sources_.data());
        for (ALuint s : sources_)
            alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
    }
    ~OpenAlAudioDevice() override {
        alSourceStopv(kVoices, sources_.data());
        alDeleteSources(kVoices, sources_.data());
        for (auto& [clip, buffer] : buffers_)
            alDeleteBuffers(1, &buffer.id);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }

    std::string_view GetName() const override { return "openal"; }

    VoiceId Play(const AudioClip& clip, bool loop, float volume) override {
        ALuint buffer = BufferFor(clip);
        if (buffer == 0)
            return 0;
        int slot = FreeSlot();
        ALuint s = sources_[slot];
        alSourceStop(s);
        alSourcei(s, AL_BUFFER, ALint(buffer));
        alSourcei(s, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        alSourcef(s, AL_GAIN, volume);
        alSourcePlay(s);
        generation_[slot] = ++counter_;
        loops_[slot] = loop;
        return Encode(slot);
    }

    void SetVolume(VoiceId voice, float volume) override {
        if (int slot = Decode(voice); slot >= 0)
            alSourcef(sources_[slot], AL_GAIN, volume);
    }

    // A voice cut mid-sound (the spray loop when the painting ends) is not stopped dead, which
    // OpenAL Soft fades over a single millisecond, a tick: its gain goes to 0, which the mixer
    // ramps over some 45 ms, and it plays out silently to its clip's end, free to be reused.
    void Stop(VoiceId voice) override {
        if (int slot = Decode(voice); slot >= 0) {
            alSourcef(sources_[slot], AL_GAIN, 0.0f);
            alSourcei(sources_[slot], AL_LOOPING, AL_FALSE);
            generation_[slot] = 0;
            loops_[slot] = false;
        }
    }

    bool IsPlaying(VoiceId voice) const override {
        int slot = Decode(voice);
        if (slot < 0)
            return false;
        ALint state = 0;
        alGetSourcei(sources_[slot], AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }

private:
    static constexpr int kVoices = 24;
    struct Buffer {
        ALuint id = 0;
        size_t samples = 0;  // a replaced clip of another length gets a new buffer
    };

    ALuint BufferFor(const AudioClip& clip) {
        Buffer& b = buffers_[&clip];
        if (b.id != 0 && b.samples == clip.samples.size())
            return b.id;
        if (b.id == 0)
            alGenBuffers(1, &b.id);
        alBufferData(b.id, AL_FORMAT_MONO16, clip.samples.data(),
                     ALsizei(clip.samples.size() * sizeof(int16_t)), clip.sampleRate);
        if (alGetError() != AL_NO_ERROR) {
            Log::Write("audio: OpenAL refused the clip '" + clip.name + "'");
            return 0;
        }
        b.samples = clip.samples.size();
        return b.id;
    }

    // A stopped source, else the oldest one-shot (a released voice counts as the oldest), else
    // the oldest voice: a new sound is never dropped, and a loop (the spray) is the last to be cut.
    int FreeSlot() const {
        int oldestShot = -1, oldest = 0;
        for (int i = 0; i < kVoices; ++i) {
            ALint state = 0;
            alGetSourcei(sources_[i], AL_SOURCE_STATE, &state);
            if (state != AL_PLAYING)
                return i;
            if (!loops_[i] && (oldestShot < 0 || generation_[i] < generation_[oldestShot]))
                oldestShot = i;
            if (generation_[i] < generation_[oldest])
                oldest = i;
        }
        return oldestShot >= 0 ? oldestShot : oldest;
    }

    // Voice ids carry the slot's generation so a stale id never stops a newer sound.
    VoiceId Encode(int slot) const { return VoiceId(generation_[slot] << 5 | uint32_t(slot)); }
    int Decode(VoiceId voice) const {
        if (voice == 0)
            return -1;
        int slot = int(voice & 31u);
        if (slot >= kVoices || generation_[slot] != (voice >> 5))
            return -1;
        return slot;
    }

    ALCdevice* device_;
    ALCcontext* context_;
    std::array<ALuint, kVoices> sources_{};
    std::array<uint32_t, kVoices> generation_{};
    std::array<bool, kVoices> loops_{};
    uint32_t counter_ = 0;
    std::unordered_map<const AudioClip*, Buffer> buffers_;
};

// The kernel's list of sound cards; none on a machine without sound hardware (or without ALSA).
bool HasSoundCard() {
    std::ifstream cards("/proc/asound/cards");
    std::string line;
    while (std::getline(cards, line))
        if (line.find('[') != std::string::npos)  // " 0 [PCH            ]: HDA-Intel - ..."
            return true;
    return false;
}

}  // namespace

std::unique_ptr<AudioDevice> CreateOpenAlAudioDevice(std::string* whyNot) {
    // Looking for a device, the drivers print on stderr what they tried. That is noise when
    // there is no sound card, and passed on when a device opens or a card is there.
    HeldStderr held;
    ALCdevice* device = alcOpenDevice(nullptr);
    const std::string said = held.Take();
    if (device != nullptr || HasSoundCard() || std::getenv("ALSOFT_LOGLEVEL") != nullptr)
        std::fwrite(said.data(), 1, said.size(), stderr);
    if (device == nullptr) {
        if (whyNot)
            *whyNot = "no output device";
        return nullptr;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (context == nullptr || !alcMakeContextCurrent(context)) {
        if (context)
            alcDestroyContext(context);
        alcCloseDevice(device);
        if (whyNot)
            *whyNot = "the OpenAL context could not be made";
        return nullptr;
    }
    return std::make_unique<OpenAlAudioDevice>(device, context);
}

}  // namespace Kelvara
