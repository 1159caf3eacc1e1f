#pragma once
// The scene's service behaviours (sound, vibration, analytics) as the assembly builds them, in a
// scene of their own over a fresh data folder, with the event log open so a test reads what a
// player would have heard and felt. Frames advance in simulated 1/60 s steps.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/audio/audio.h"
#include "engine/base/clock.h"
#include "engine/base/data_dir.h"
#include "engine/base/event_log.h"
#include "engine/base/log.h"
#include "engine/base/settings.h"
#include "engine/scene/scene.h"
#include "game/assembly/service_behaviours.h"
#include "game/state/event_system.h"
#include "game/state/game_data.h"
#include "temp_dir.h"

namespace Kelvara::FeedbackTest {

class FeedbackFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir_.emplace();
        DataDir::Set(dir_->Path() / "data");
        Log::SetQuiet(true);
        Time::Reset();
        Time::SetTimeScale(1);
        Audio::SetDevice(CreateNullAudioDevice());
        GameData::RecreateForTests();
        GameData& data = GameData::Instance();
        data.ReinitAll();
        data.Sounds = 1;
        data.Vibrations = 1;
        data.RealLevelIndex = 1;
        Scene::SetCurrent(&scene);
        ASSERT_TRUE(EventLog::Open(dir_->Path() / "events.jsonl"));
        AddServiceBehaviours(scene);
    }
    void TearDown() override {
        scene.TearDown();
        EventLog::Close();
        Scene::SetCurrent(nullptr);
        Time::SetTimeScale(1);
        dir_.reset();
    }

    void Frame() {
        Time::Advance(Time::kSimulatedFrame);
        scene.RunStartAndUpdate();
        scene.RunLateUpdate();
        scene.FlushDestroyed(Time::GetTime());
    }
    void RunSeconds(float seconds) {
        const double end = Time::GetTimeExact() + seconds;
        while (Time::GetTimeExact() < end - 1e-6)
            Frame();
    }

    // Platform lines of one kind, without "t" and "frame".
    std::vector<std::string> Platform(const std::string& kind) const {
        std::vector<std::string> out;
        for (nlohmann::ordered_json j : PlatformJson(kind)) {
            j.erase("t");
            j.erase("frame");
            out.push_back(j.dump());
        }
        return out;
    }
    std::vector<nlohmann::ordered_json> PlatformJson(const std::string& kind) const {
        std::vector<nlohmann::ordered_json> out;
        for (const std::string& line : Lines(dir_->Path() / "events.jsonl")) {
            auto j = nlohmann::ordered_json::parse(line);
            if (j.value("platform", "") == kind)
                out.push_back(std::move(j));
        }
        return out;
    }
    static std::vector<std::string> Lines(const std::filesystem::path& file) {
        std::vector<std::string> out;
        std::istringstream in(Testing::ReadText(file));
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }

    // Live, not yet destroyed root objects with that name.
    int CountLive(const std::string& name) const {
        int n = 0;
        for (const auto& root : scene.GetRoots())
            if (root->GetName() == name && !root->IsDestroyed())
                ++n;
        return n;
    }

    std::filesystem::path AnalyticsFile() const {
        return dir_->Path() / "data" / "analytics.jsonl";
    }

    Scene scene;
    std::optional<Testing::TempDir> dir_;
};

}  // namespace Kelvara::FeedbackTest
