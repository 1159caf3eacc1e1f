/*
 * Stands in for a sound card by storing an end time for each voice and comparing it with the clock
 * when asked.
 */
#include <unordered_map>

#include "engine/audio/audio.h"
#include "engine/base/clock.h"

namespace Kelvara {

namespace {

class NullAudioDevice final : public AudioDevice {
public:
    std::string_view GetName() const override { return "null"; }

    VoiceId Play(const AudioClip& clip, bool loop, float) override {
        VoiceId id = nextId_++;
        // Half a second of samples started at 10 s ends at 10.5 s, on unscaled time, so the time
        // scale has no effect.
        double end = loop ? -1.0 : Time::GetRealTimeSinceStartup() + clip.GetLength();
        voices_[id] = end;
        return id;
    }
    void SetVolume(VoiceId, float) override {}
    void Stop(VoiceId voice) override { voices_.erase(voice); }
    bool IsPlaying(VoiceId voice) const override {
        auto it = voices_.find(voice);
        if (it == voices_.end())
            return false;
        // Clock times are never below 0, so a negative end can only mean a loop.
        return it->second < 0 || Time::GetRealTimeSinceStartup() < it->second;
    }

private:
    VoiceId nextId_ = 1;
    std::unordered_map<VoiceId, double> voices_;  // end time, -1 for a loop
};

}  // namespace

std::unique_ptr<AudioDevice> CreateNullAudioDevice() {
    return std::make_unique<NullAudioDevice>();
}

}  // namespace Kelvara
