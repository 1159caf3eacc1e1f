/*
 * Runs frames by calling the back end, the scene and the optional hooks in turn; RunFrames and
 * RunUntil only repeat RunFrame and count. The back end and the scene are held by reference and
 * must outlive the loop. Once quit_ is set, no further frame runs.
 */
#include "engine/runtime/frame_loop.h"

#include <algorithm>

#include "engine/base/clock.h"
#include "engine/base/event_log.h"
#include "engine/base/input.h"
#include "engine/runtime/app.h"
#include "engine/runtime/internal/app_state.h"
#include "engine/scene/scene.h"

namespace Kelvara {

FrameLoop::FrameLoop(PlatformBackend& backend, Scene& scene) : backend_(backend), scene_(scene) {
    App::SetBackend(&backend_);
    Scene::SetCurrent(&scene_);
}

FrameLoop::~FrameLoop() {
    // Unsets only what is still this loop's own, so a newer loop's back end and scene survive this
    // one's end.
    if (App::Backend() == &backend_)
        App::SetBackend(nullptr);
    if (Scene::Current() == &scene_)
        Scene::SetCurrent(nullptr);
}

bool FrameLoop::RunFrame() {
    if (quit_)
        return false;
    Time::Advance(backend_.FrameSeconds());

    // 1 input
    if (!backend_.PollEvents()) {
        quit_ = true;
        return false;
    }
    if (frameStart)
        frameStart();
    Input::BeginFrame();

    // 2 fixed steps
    RunFixedSteps();

    // 3 UI clicks, 4 behaviours, 5 tweens, 6 late
    if (uiClicks)
        uiClicks();
    scene_.RunStartAndUpdate();
    if (tweensUpdate)
        tweensUpdate(Time::DeltaTime());
    scene_.RunLateUpdate();

    // 7 destroys, then a reload
    scene_.FlushDestroyed(Time::GetTime());
    if (AppState::TakeSceneReloadRequest())
        ReloadScene();

    // 8 render and captures
    backend_.Render(scene_);
    CaptureScreens();
    if (afterFrame)
        afterFrame();
    // A quit requested during the frame lets it finish, rendering included, and is reported here.
    return !quit_;
}

void FrameLoop::RunFixedSteps() {
    const double dt = Time::kFixedDeltaTime;
    // From an empty accumulator, a 2 s delta adds only 1/3 s: 16 steps of 0.02 s run and about
    // 0.013 s carries over.
    const double frame = std::min(double(Time::DeltaTime()), kMaxFrameForFixedSteps);
    fixedAccumulator_ += frame;
    // The small slack keeps 0.02 s steps on whole frames despite rounding (50 steps a second
    // at 60 frames a second, never 49 then 51).
    while (fixedAccumulator_ >= dt - 1e-7) {
        // The slack can leave the remainder a hair below zero; the next frame makes it up, so no
        // time is lost.
        fixedAccumulator_ -= dt;
        if (physicsStep)
            physicsStep(float(dt));
        scene_.RunFixedUpdate();
    }
}

void FrameLoop::ReloadScene() {
    EventLog::WritePlatform("scene_reload");
    scene_.TearDown();
    if (const auto& assemble = AppState::SceneAssembler())
        assemble(scene_);
}

void FrameLoop::CaptureScreens() {
    AppState::TakeScreenCaptures(captures_);
    for (const std::filesystem::path& file : captures_) {
        // The request is already taken from the list, so a capture that fails is not retried.
        if (backend_.CaptureScreen(file))
            EventLog::WritePlatform("screenshot", {{"file", file.string()}});
    }
}

int64_t FrameLoop::RunFrames(int64_t n) {
    int64_t ran = 0;
    while (ran < n && !quit_) {
        const bool more = RunFrame();
        // A frame cut short by a quit still counts: if the third poll asks to quit, RunFrames(10)
        // returns 3.
        ++ran;
        if (!more)
            break;
    }
    return ran;
}

int64_t FrameLoop::RunUntil(const std::function<bool()>& done) {
    int64_t ran = 0;
    while (!quit_ && !done()) {
        const bool more = RunFrame();
        ++ran;
        if (!more)
            break;
    }
    return ran;
}

}  // namespace Kelvara
