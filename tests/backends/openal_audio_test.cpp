#include <gtest/gtest.h>

#include <cstdlib>

#include "backends/sdl/desktop.h"

namespace Kelvara {
namespace {

// OpenAL Soft's null back end: a real device and real sources, with no sound card needed.
TEST(OpenAlAudio, VoicesPlayStopAndStaleIdsAreHarmless) {
    setenv("ALSOFT_DRIVERS", "null", 0);
    std::string why;
    auto device = CreateOpenAlAudioDevice(&why);
    if (!device)
        GTEST_SKIP() << why;
    const AudioClip* spray = Audio::FindClip("spray");
    const AudioClip* put = Audio::FindClip("put");
    ASSERT_TRUE(spray && put);

    AudioDevice::VoiceId loop = device->Play(*spray, true, 0.5f);
    ASSERT_NE(loop, 0u);
    EXPECT_TRUE(device->IsPlaying(loop));
    device->Stop(loop);
    EXPECT_FALSE(device->IsPlaying(loop));

    // More one-shots than voices: every play gets a voice, the loop started first survives,
    // and the stopped id never controls the source that took its slot.
    AudioDevice::VoiceId kept = device->Play(*spray, true, 1.0f);
    AudioDevice::VoiceId last = 0;
    for (int i = 0; i < 40; ++i) {
        last = device->Play(*put, false, 1.0f);
        ASSERT_NE(last, 0u);
    }
    EXPECT_TRUE(device->IsPlaying(kept));
    EXPECT_TRUE(device->IsPlaying(last));
    device->Stop(loop);  // stale: must not stop anything
    EXPECT_TRUE(device->IsPlaying(kept));
}

}  // namespace
}  // namespace Kelvara
