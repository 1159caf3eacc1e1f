#pragma once
// Shared pieces of the tween tests: a log catcher and a fixture that leaves the service clean.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/tween/tween.h"

namespace Kelvara::TweenTest {

inline std::vector<std::string>& LogLines() {
    static std::vector<std::string> lines;
    return lines;
}

inline void CatchLog(std::string_view line) {
    LogLines().emplace_back(line);
}

inline bool LogContains(std::string_view part) {
    for (const auto& l : LogLines())
        if (l.find(part) != std::string::npos)
            return true;
    return false;
}

// Advances simulated frames of 1/60 s, as the headless frame loop does.
inline void RunFrames(int frames) {
    for (int i = 0; i < frames; ++i)
        Tweens::Update(1.0f / 60.0f);
}

class TweenFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Tweens::KillAll();
        Tweens::SetDefaultEase(kDefaultEase);
        LogLines().clear();
        Tweens::SetLogHandler(&CatchLog);
    }
    void TearDown() override {
        Tweens::KillAll();
        Tweens::SetLogHandler(nullptr);
    }
};

// A float tween on `value` with the given end and duration.
inline Tween FloatTo(float& value, float end, float duration) {
    return Tweens::To(
        &value, [&value] { return value; }, [&value](float v) { value = v; }, end, duration);
}

}  // namespace Kelvara::TweenTest
