#pragma once
// One frame of the game, always in the same order, on one thread:
//
//   0 Time::Advance(backend.FrameSeconds())
//   1 backend.PollEvents(), frameStart hook (scripts feed input here), Input::BeginFrame()
//   2 fixed steps of Time::kFixedDeltaTime from the accumulated frame time:
//       physicsStep(dt) then Scene::RunFixedUpdate()
//   3 uiClicks()
//   4 Scene::RunStartAndUpdate()
//   5 tweensUpdate(Time::DeltaTime())
//   6 Scene::RunLateUpdate()
//   7 Scene::FlushDestroyed(), then a requested scene reload (TearDown + the assembler)
//   8 backend.Render(scene), then the screen captures asked for, then afterFrame()
//
// The hooks are set by whoever assembles the program, so the loop itself knows only the scene,
// the clock, the input and the application shell. An empty hook is skipped.
// An idle frame allocates nothing.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace Kelvara {

class PlatformBackend;
class Scene;

class FrameLoop {
public:
    // Makes the back end App's back end and the scene the current scene.
    FrameLoop(PlatformBackend& backend, Scene& scene);
    ~FrameLoop();
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

    std::function<void()> frameStart;
    std::function<void(float dt)> physicsStep;
    std::function<void()> uiClicks;
    std::function<void(float dt)> tweensUpdate;
    std::function<void()> afterFrame;

    // Runs one frame; false when the back end asked to quit (the frame stops after step 1) or
    // RequestQuit was called.
    bool RunFrame();
    // Runs up to n frames; returns how many ran.
    int64_t RunFrames(int64_t n);
    // Runs frames until `done` (checked before every frame) is true or the loop quits.
    // Returns the number of frames run.
    int64_t RunUntil(const std::function<bool()>& done);

    // Stops the loop before the next frame (a script error, the window closed...).
    void RequestQuit() { quit_ = true; }
    bool IsQuitRequested() const { return quit_; }

    // A long stall (a breakpoint, a window drag) is not caught up in fixed steps beyond this.
    static constexpr double kMaxFrameForFixedSteps = 1.0 / 3.0;

private:
    void RunFixedSteps();
    void ReloadScene();
    void CaptureScreens();

    PlatformBackend& backend_;
    Scene& scene_;
    double fixedAccumulator_ = 0;
    bool quit_ = false;
    std::vector<std::filesystem::path> captures_;  // reused every frame
};

}  // namespace Kelvara
