/*
 * Keeps one process-wide store of the output device and the named clips, and lets sources play
 * from it. A source's Play looks its clip up by name, starts it on the current device and keeps
 * the returned voice id; volume changes, Stop and IsPlaying then go through that id. The built-in
 * clips and the silent device are both created on first need, so nothing has to be set up before
 * the first call.
 */
#include "engine/audio/audio.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/base/event_log.h"
#include "engine/base/log.h"

namespace Kelvara {

namespace {

struct AudioState {
    std::unique_ptr<AudioDevice> device;
    std::map<std::string, AudioClip, std::less<>> clips;
    bool builtinsMade = false;
};

AudioState& State() {
    static AudioState state;
    return state;
}

void MakeBuiltins(AudioState& s) {
    if (s.builtinsMade)
        return;
    s.builtinsMade = true;
    for (const char* name :
         {"put", "pick", "snap", "spray", "coin", "click", "whoosh", "success"}) {
        if (s.clips.contains(name))
            continue;  // an added clip replaces the built-in one
        AudioClip clip;
        if (SynthesizeClip(name, clip))
            s.clips.emplace(clip.name, std::move(clip));
    }
}

// 1 rather than 1.0 for whole volumes, as the log's readers expect.
nlohmann::ordered_json VolumeJson(float v) {
    if (v == std::round(v))
        return static_cast<int>(v);
    // Rounds to thousandths: 0.12345 is scaled to 123.45, rounded to 123 and divided back to about
    // 0.123.
    return std::round(v * 1000.0f) / 1000.0f;
}

void WriteSoundLine(std::string_view kind, const std::string& name, float volume) {
    if (!EventLog::IsOpen())
        return;
    nlohmann::ordered_json fields;
    fields["name"] = name;
    fields["volume"] = VolumeJson(volume);
    EventLog::WritePlatform(kind, fields);
}

}  // namespace

// ---- Audio ----------------------------------------------------------------------------------

void Audio::SetDevice(std::unique_ptr<AudioDevice> device) {
    State().device = std::move(device);
}

AudioDevice& Audio::GetDevice() {
    AudioState& s = State();
    if (!s.device) {
        Log::Write("audio: no sound device; the game plays silently");
        s.device = CreateNullAudioDevice();
    }
    return *s.device;
}

// The pointer stays valid while other clips are added, since map nodes don't move; replacing the
// same clip changes the object it points to.
const AudioClip* Audio::FindClip(std::string_view name) {
    AudioState& s = State();
    MakeBuiltins(s);
    auto it = s.clips.find(name);
    return it == s.clips.end() ? nullptr : &it->second;
}

void Audio::PrepareBuiltinClips() {
    MakeBuiltins(State());
}

void Audio::AddClip(AudioClip clip) {
    AudioState& s = State();
    MakeBuiltins(s);
    std::string name = clip.name;
    s.clips.insert_or_assign(std::move(name), std::move(clip));
}

std::vector<std::string> Audio::GetClipNames() {
    AudioState& s = State();
    MakeBuiltins(s);
    std::vector<std::string> names;
    for (const auto& [name, clip] : s.clips)
        names.push_back(name);
    return names;
}

// ---- AudioSource ----------------------------------------------------------------------------

AudioSource::AudioSource(const AudioSource& other)
    : ComponentT(other),
      clip(other.clip),
      loop(other.loop),
      playOnAwake(other.playOnAwake),
      volume_(other.volume_) {}

AudioSource::~AudioSource() {
    Stop();
}

void AudioSource::OnEnable() {
    if (playOnAwake)
        Play();
}

void AudioSource::SetVolume(float volume) {
    volume = std::clamp(volume, 0.0f, 1.0f);
    // Compared after clamping, so 1.5 on a source already at 1 changes nothing and logs nothing.
    if (volume == volume_)
        return;
    volume_ = volume;
    if (voice_ != 0) {
        Audio::GetDevice().SetVolume(voice_, volume_);
        WriteSoundLine("sound_volume", clip, volume_);
    }
}

// A source holds at most one voice, so starting again cuts off the one before.
void AudioSource::Play() {
    Stop();
    if (clip.empty())
        return;
    // Logged before the lookup, so an unknown clip name still leaves its sound line.
    WriteSoundLine("sound", clip, volume_);
    const AudioClip* c = Audio::FindClip(clip);
    if (c == nullptr) {
        Log::Write("audio: no clip named '" + clip + "'; the source stays silent");
        return;
    }
    voice_ = Audio::GetDevice().Play(*c, loop, volume_);
}

void AudioSource::Stop() {
    // Voice 0 makes a repeated call harmless, as when disabling is followed by destruction.
    if (voice_ == 0)
        return;
    Audio::GetDevice().Stop(voice_);
    voice_ = 0;
}

bool AudioSource::IsPlaying() const {
    // voice_ keeps its id after a one-shot runs out, so the device has to be asked.
    return voice_ != 0 && Audio::GetDevice().IsPlaying(voice_);
}

}  // namespace Kelvara
