/*
 * Drives FrameLoop with a fake back end and checks the order of steps within a frame. The back
 * end, the Recorder behaviour and the loop's hooks append to one shared list of strings, and the
 * tests compare that list or positions in it. Simulated frame time makes step counts exact. Clock,
 * input and app state are reached through static calls, so the fixture resets them before a test,
 * and app state and input again after it.
 */
#include "engine/runtime/frame_loop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/clock.h"
#include "engine/base/input.h"
#include "engine/runtime/app.h"
#include "engine/runtime/internal/app_state.h"
#include "engine/scene/scene.h"

namespace Kelvara {
namespace {

std::vector<std::string> calls;

class FakeBackend : public PlatformBackend {
public:
    bool PollEvents() override {
        // The number shows that the frame counter has already moved on when events are polled: the
        // first frame after a reset polls as 1.
        calls.push_back("poll@" + std::to_string(Time::FrameCount()));
        if (pressOnPoll)
            Input::FeedPointerDown({5, 5});
        return !quit;
    }
    double FrameSeconds() override { return Time::kSimulatedFrame; }
    int ScreenWidth() const override { return 300; }
    int ScreenHeight() const override { return 500; }
    void Render(Scene& scene) override {
        // Logging the number of roots lets a test see whether destroyed objects were gone before
        // rendering.
        calls.push_back("render:" + std::to_string(scene.GetRoots().size()));
    }
    bool CaptureScreen(const std::filesystem::path& file) override {
        calls.push_back("capture:" + file.string());
        // Reports failure, yet the capture test expects no further attempt in the next frame, so a
        // request is used up even when the capture fails.
        return false;
    }
    bool quit = false;
    bool pressOnPoll = false;
};

class Recorder : public ComponentT<Recorder, Behaviour> {
public:
    explicit Recorder(std::string t = "r") : tag(std::move(t)) {}
    std::string tag;
    void OnEnable() override { calls.push_back(tag + ".enable"); }
    void OnDisable() override { calls.push_back(tag + ".disable"); }
    void Update() override {
        calls.push_back(tag + ".update" + (Input::GetMouseButtonDown() ? "+down" : ""));
    }
    void LateUpdate() override { calls.push_back(tag + ".late"); }
    void FixedUpdate() override { calls.push_back(tag + ".fixed"); }
};

class FrameLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        Time::Reset();
        Input::Reset();
        AppState::ResetForTests();
    }
    void TearDown() override {
        AppState::ResetForTests();
        Input::Reset();
    }
    void HookEverything(FrameLoop& loop) {
        loop.frameStart = [] { calls.push_back("frameStart"); };
        // std::to_string prints six decimals, hence the text "physics:0.020000" for a 0.02 step.
        loop.physicsStep = [](float dt) { calls.push_back("physics:" + std::to_string(dt)); };
        loop.uiClicks = [] { calls.push_back("ui"); };
        loop.tweensUpdate = [](float) { calls.push_back("tweens"); };
        loop.afterFrame = [] { calls.push_back("after"); };
    }
    int Count(const std::string& what) const {
        return int(std::count(calls.begin(), calls.end(), what));
    }
    FakeBackend backend;
    Scene scene;
};

TEST_F(FrameLoopTest, RunsTheStepsOfAFrameInOrder) {
    FrameLoop loop(backend, scene);
    HookEverything(loop);
    scene.CreateObject("a").AddComponent<Recorder>();
    backend.pressOnPoll = true;
    // Drops the enable entry that AddComponent has just logged.
    calls.clear();

    loop.RunFrame();
    EXPECT_THAT(calls, ::testing::Contains("r.update+down"));  // input folded before Update
    calls.clear();
    // The first frame banked only 0.0167 s, too little for a step. The back end still feeds a
    // press here, but the pointer is already down, so Update is logged without "+down".
    loop.RunFrame();  // the first frame with a fixed step: 1/60 + 1/60 > 0.02
    EXPECT_THAT(calls,
                ::testing::ElementsAre("poll@2", "frameStart", "physics:0.020000", "r.fixed", "ui",
                                       "r.update", "tweens", "r.late", "render:1", "after"));
}

// Sixty frames are one second, and 1 / 0.02 gives 50 steps; 600 more frames add ten seconds and
// 500 steps. The exact totals leave no room for a step lost to rounding in the accumulated time.
TEST_F(FrameLoopTest, FiftyFixedStepsASecondAtSixtyFrames) {
    FrameLoop loop(backend, scene);
    int steps = 0;
    loop.physicsStep = [&](float) { ++steps; };
    loop.RunFrames(60);
    EXPECT_EQ(steps, 50);
    loop.RunFrames(600);
    EXPECT_EQ(steps, 550);
    EXPECT_NEAR(Time::GetTimeExact(), 11.0, 1e-9);
}

TEST_F(FrameLoopTest, DestroysBeforeRenderAndReloadsAfterLateUpdate) {
    FrameLoop loop(backend, scene);
    HookEverything(loop);
    int assembled = 0;
    App::SetSceneAssembler([&](Scene& s) {
        ++assembled;
        s.CreateObject("fresh").AddComponent<Recorder>("n");
    });
    scene.CreateObject("old").AddComponent<Recorder>("o");
    SceneObject& doomed = scene.CreateObject("doomed");
    loop.RunFrame();
    // A pending destroy and a reload now fall into the same frame; neither old object may reach
    // the render.
    scene.Destroy(doomed);
    App::RequestSceneReload();
    calls.clear();
    loop.RunFrame();

    EXPECT_EQ(assembled, 1);
    EXPECT_FALSE(App::IsSceneReloadRequested());
    auto at = [&](const std::string& s) {
        return std::find(calls.begin(), calls.end(), s) - calls.begin();
    };
    EXPECT_LT(at("o.late"), at("o.disable"));
    EXPECT_LT(at("o.disable"), at("n.enable"));
    EXPECT_LT(at("n.enable"), at("render:1"));  // only the fresh object is left
    ASSERT_EQ(scene.GetRoots().size(), 1u);
    EXPECT_EQ(scene.GetRoots()[0]->GetName(), "fresh");
}

TEST_F(FrameLoopTest, CapturesAfterRenderInTheSameFrame) {
    FrameLoop loop(backend, scene);
    HookEverything(loop);
    // The request is made before rendering, and the capture must still follow the render, so the
    // picture shows the current frame.
    loop.uiClicks = [] { App::RequestScreenCapture("shot.png"); };
    loop.RunFrame();
    const auto render = std::find(calls.begin(), calls.end(), "render:0");
    ASSERT_NE(render, calls.end());
    EXPECT_EQ(*(render + 1), "capture:shot.png");
    calls.clear();
    // An empty hook is allowed; the loop skips it.
    loop.uiClicks = nullptr;
    loop.RunFrame();
    EXPECT_EQ(Count("capture:shot.png"), 0);  // once, not every frame
}

TEST_F(FrameLoopTest, QuitFromTheBackEndStopsTheFrameAfterInput) {
    FrameLoop loop(backend, scene);
    HookEverything(loop);
    loop.RunFrames(3);
    backend.quit = true;
    calls.clear();
    // The frame that sees the quit still counts as run, so the result is 1, but nothing after its
    // poll is executed.
    EXPECT_EQ(loop.RunFrames(10), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"poll@4"}));
    EXPECT_FALSE(loop.RunFrame());
}

TEST_F(FrameLoopTest, RunUntilChecksBeforeEveryFrame) {
    FrameLoop loop(backend, scene);
    // The counter starts at 0 and the condition is tested ahead of each frame, so frames 1 to 5
    // run and the sixth test stops the loop.
    EXPECT_EQ(loop.RunUntil([] { return Time::FrameCount() >= 5; }), 5);
    EXPECT_EQ(loop.RunUntil([] { return true; }), 0);
    // The test never installs the back end itself; the loop has made it the one App asks for the
    // screen size.
    EXPECT_EQ(App::Backend(), &backend);
    EXPECT_EQ(App::ScreenWidth(), 300);
}

}  // namespace
}  // namespace Kelvara
