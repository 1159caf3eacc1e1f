/*
 * Tests drive sources, clips and haptics, then judge them by two traces: the platform lines in the
 * event log and the calls a device receives. The audio fixture resets the clock and sets a null
 * device before each test, so playing time moves only when a test advances the clock. Reading the
 * event log closes it, so whatever a test wants recorded must happen before its first read.
 * Devices that refer to a test's locals are taken out again before those locals go.
 */
#include "engine/audio/audio.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/haptics.h"
#include "engine/base/clock.h"
#include "engine/base/event_log.h"
#include "engine/base/log.h"

namespace Kelvara {
namespace {

// Opens an event log in a temporary file and reads back its lines.
class EventLogFile {
public:
    EventLogFile() {
        // The test's name keeps tests run side by side off one another's file. There is no current
        // test outside a running one, so this object must be made inside a test.
        path_ =
            std::filesystem::temp_directory_path() /
            ("kelvara_media_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".jsonl");
        // A constructor cannot use the ASSERT macros, so a failed open is recorded and the test
        // runs on.
        EXPECT_TRUE(EventLog::Open(path_));
    }
    ~EventLogFile() {
        EventLog::Close();
        std::filesystem::remove(path_);
    }
    // Platform lines of one kind, without "t" and "frame".
    std::vector<std::string> Platform(const std::string& kind) {
        // Closing puts the lines in the file before it is read. The log stays closed, so a second
        // call reads the same file again and later events are missing from it.
        EventLog::Close();
        std::ifstream in(path_);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) {
            // The ordered type keeps the keys as they were written, so the dumped text can be
            // compared with a literal.
            auto j = nlohmann::ordered_json::parse(line);
            // A line without a "platform" key yields an empty string here and is skipped.
            if (j.value("platform", "") != kind)
                continue;
            j.erase("t");
            j.erase("frame");
            out.push_back(j.dump());
        }
        return out;
    }

private:
    std::filesystem::path path_;
};

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        // Clock and device are shared by the whole process, so what an earlier test left behind
        // would otherwise carry over.
        Time::Reset();
        Audio::SetDevice(CreateNullAudioDevice());
    }
    void TearDown() override { Log::SetQuiet(false); }
    // Outlives the locals of a test body: its sources are destroyed after any log or call list
    // declared there.
    Scene scene;
};

TEST_F(AudioTest, SourcePlaysOnCreationAndLogsItsSound) {
    EventLogFile log;
    SceneObject& obj = scene.CreateObject("PutSound");
    obj.AddComponent<AudioSource>();  // no clip yet: silent, no line
    AudioSource& src = obj.AddComponent<AudioSource>("put");
    EXPECT_TRUE(src.IsPlaying());
    src.SetVolume(0.0f);
    src.SetVolume(0.0f);  // no change, no line
    EXPECT_EQ(log.Platform("sound"),
              (std::vector<std::string>{R"({"platform":"sound","name":"put","volume":1})"}));
    EXPECT_EQ(log.Platform("sound_volume"),
              (std::vector<std::string>{R"({"platform":"sound_volume","name":"put","volume":0})"}));
}

TEST_F(AudioTest, TemplateInstancePlaysOnceWhenItEntersTheScene) {
    EventLogFile log;
    auto tmpl = SceneObject::CreateTemplate("SpraySound");
    AudioSource& proto = tmpl->AddComponent<AudioSource>();
    // These fields are set after the component was added, which works because adding it to a
    // template starts nothing.
    proto.clip = "spray";
    proto.loop = true;
    proto.SetVolume(0.5f);
    EXPECT_FALSE(proto.IsPlaying());  // a template never plays

    SceneObject& live = scene.Instantiate(*tmpl);
    scene.RunStartAndUpdate();
    AudioSource* src = live.GetComponent<AudioSource>();
    ASSERT_NE(src, nullptr);
    EXPECT_TRUE(src->IsPlaying());
    // A loop keeps playing long after its clip's length.
    for (int i = 0; i < 200; ++i)
        Time::Advance(Time::kSimulatedFrame);
    EXPECT_TRUE(src->IsPlaying());
    // A single line after 200 frames shows that a loop coming round is not logged as a new sound.
    // The volume of 0.5 came over from the template.
    EXPECT_EQ(log.Platform("sound"),
              (std::vector<std::string>{R"({"platform":"sound","name":"spray","volume":0.5})"}));
}

TEST_F(AudioTest, OneShotEndsAfterItsClip) {
    SceneObject& obj = scene.CreateObject("Snap");
    AudioSource& src = obj.AddComponent<AudioSource>("snap");
    EXPECT_TRUE(src.IsPlaying());
    // Only the simulated clock moves, so nothing waits in real time. The sixty frames together
    // must outlast the clip.
    for (int i = 0; i < 60; ++i)
        Time::Advance(Time::kSimulatedFrame);
    EXPECT_FALSE(src.IsPlaying());
}

// Records what the sources ask of the device.
class RecordingDevice : public AudioDevice {
public:
    // Keeps a reference, so the list must outlive the device.
    explicit RecordingDevice(std::vector<std::string>& calls) : calls_(calls) {}
    std::string_view GetName() const override { return "recording"; }
    VoiceId Play(const AudioClip& clip, bool loop, float) override {
        calls_.push_back("play " + clip.name + (loop ? " loop" : ""));
        // Ids count up from 1 and are not reused, so a test can tell from the order of the plays
        // which voice a stop belongs to.
        playing_.push_back(next_);
        return next_++;
    }
    void SetVolume(VoiceId, float) override {}
    void Stop(VoiceId v) override {
        calls_.push_back("stop " + std::to_string(v));
        std::erase(playing_, v);
    }
    // A voice here has no length: it plays until Stop takes it out, even if it was not started as
    // a loop.
    bool IsPlaying(VoiceId v) const override {
        return std::find(playing_.begin(), playing_.end(), v) != playing_.end();
    }

private:
    std::vector<std::string>& calls_;
    std::vector<VoiceId> playing_;
    VoiceId next_ = 1;
};

TEST_F(AudioTest, DestroyedOrDisabledSourceStopsItsVoice) {
    std::vector<std::string> calls;
    Audio::SetDevice(std::make_unique<RecordingDevice>(calls));
    auto tmpl = SceneObject::CreateTemplate("SpraySound");
    AudioSource& proto = tmpl->AddComponent<AudioSource>();
    proto.clip = "spray";
    proto.loop = true;

    SceneObject& a = scene.Instantiate(*tmpl);
    SceneObject& b = scene.Instantiate(*tmpl);
    scene.RunStartAndUpdate();
    scene.Destroy(a);
    scene.FlushDestroyed(0.0f);
    b.SetActive(false);
    // The first instance got voice 1 and the second voice 2. Destroying the first gives "stop 1",
    // and switching off the second, which still exists, gives "stop 2".
    EXPECT_EQ(calls,
              (std::vector<std::string>{"play spray loop", "play spray loop", "stop 1", "stop 2"}));
    // The scene still holds the second source when the call list goes, so the device that refers
    // to the list has to be dropped first.
    Audio::SetDevice(nullptr);
}

TEST_F(AudioTest, UnknownClipIsLoggedAndSilent) {
    std::vector<std::string> lines;
    // The listener gets lines even though the fixture made the log quiet. It copies each one,
    // since a view need not outlast the call.
    int id = Log::AddListener([&](std::string_view l) { lines.emplace_back(l); });
    SceneObject& obj = scene.CreateObject("Mystery");
    AudioSource& src = obj.AddComponent<AudioSource>("kazoo");
    Log::RemoveListener(id);
    EXPECT_FALSE(src.IsPlaying());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("audio: no clip named 'kazoo'"), std::string::npos);
}

TEST(SoundSynth, EveryBuiltinClipIsAudibleAndShort) {
    for (const std::string& name : Audio::GetClipNames()) {
        const AudioClip* clip = Audio::FindClip(name);
        ASSERT_NE(clip, nullptr) << name;
        int peak = 0;
        // Widened before taking the absolute value, because -32768 has no positive counterpart in
        // 16 bits.
        for (int16_t s : clip->samples)
            peak = std::max(peak, std::abs(int(s)));
        EXPECT_GT(peak, 3000) << name;
        EXPECT_GT(clip->GetLength(), 0.03) << name;
        EXPECT_LE(clip->GetLength(), 1.0) << name;
    }
    EXPECT_NE(Audio::FindClip("spray"), nullptr);
    EXPECT_EQ(Audio::FindClip("nothing"), nullptr);
}

TEST(HapticsTest, EveryLightImpactIsLoggedWithOrWithoutADevice) {
    Log::SetQuiet(true);
    EventLogFile log;
    Haptics::SetDevice(nullptr);
    Haptics::LightImpact();
    struct Counting : HapticDevice {
        // The device is handed over to Haptics, so the count lives outside it where the test can
        // still read it.
        int* count;
        explicit Counting(int* c) : count(c) {}
        std::string_view GetName() const override { return "counting"; }
        bool PlayLightImpact() override { return ++*count, true; }
    };
    int played = 0;
    Haptics::SetDevice(std::make_unique<Counting>(&played));
    Haptics::LightImpact();
    // Drops the device while the counter it points to still exists.
    Haptics::SetDevice(nullptr);
    EXPECT_EQ(played, 1);
    // Two equal lines are expected for one played impact: the call without a device is logged too.
    EXPECT_EQ(log.Platform("haptic"),
              (std::vector<std::string>(2, R"({"platform":"haptic","kind":"light"})")));
    Log::SetQuiet(false);
}

}  // namespace
}  // namespace Kelvara
