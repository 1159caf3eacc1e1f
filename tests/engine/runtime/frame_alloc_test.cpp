// Counts heap allocations: a running frame must not make any.

#include <gtest/gtest.h>

#include "alloc_counter.h"
#include "engine/base/clock.h"
#include "engine/base/input.h"
#include "engine/runtime/app.h"
#include "engine/runtime/frame_loop.h"
#include "engine/scene/scene.h"

namespace Kelvara {
namespace {

class IdleBackend : public PlatformBackend {
public:
    bool PollEvents() override {
        // Each poll feeds a pointer move, so input handling is part of the frames being measured.
        Input::FeedPointerMove({1, 2});
        return true;
    }
    // A constant frame time keeps the mix of fixed and variable steps the same on every run.
    double FrameSeconds() override { return Time::kSimulatedFrame; }
    int ScreenWidth() const override { return 10; }
    int ScreenHeight() const override { return 10; }
    void Render(Scene&) override {}
    bool CaptureScreen(const std::filesystem::path&) override { return false; }
};

class Spinner : public ComponentT<Spinner, Behaviour> {
public:
    void Update() override { GetTransform().Rotate({0, 1, 0}); }
    void FixedUpdate() override { ++fixedSteps; }
    int fixedSteps = 0;
};

TEST(FrameLoopAllocations, AWarmFrameAllocatesNothing) {
    Time::Reset();
    IdleBackend backend;
    Scene scene;
    FrameLoop loop(backend, scene);
    float sum = 0;
    // Both time hooks add to one sum, which the last check uses to show that they ran.
    loop.physicsStep = [&](float dt) { sum += dt; };
    loop.tweensUpdate = [&](float dt) { sum += dt; };
    loop.uiClicks = [] {};
    loop.afterFrame = [] {};
    for (int i = 0; i < 20; ++i)
        scene.CreateObject("spinner").AddComponent<Spinner>();
    loop.RunFrames(10);  // warm up: starts, first passes

    // The baseline comes after the warm-up, so creating the objects and their first starts don't
    // count; 300 further frames must then leave the counter unchanged.
    const long before = AllocCounter::Count();
    loop.RunFrames(300);
    EXPECT_EQ(AllocCounter::Count() - before, 0);
    EXPECT_GT(sum, 0);
}

}  // namespace
}  // namespace Kelvara
