#pragma once
// One simulated frame of a scene in the frame loop's order (input, behaviours, tweens, late,
// destroys), for the step tests that run a scene of their own without the whole loop.

#include "engine/base/clock.h"
#include "engine/base/input.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween.h"

namespace Kelvara::Testing {

inline void StepFrame(Scene& scene) {
    Time::Advance(Time::kSimulatedFrame);
    Input::BeginFrame();
    scene.RunStartAndUpdate();
    Tweens::Update(Time::DeltaTime());
    scene.RunLateUpdate();
    scene.FlushDestroyed(Time::GetTime());
}

}  // namespace Kelvara::Testing
