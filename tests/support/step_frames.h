#pragma once
// One simulated frame of a scene in the frame loop's order (input, behaviours, tweens, late,
// destroys), and a face view template from its JSON, for the step tests that run a scene of
// their own without the whole loop.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/base/clock.h"
#include "engine/base/input.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween.h"
#include "game/assembly/face_view_templates.h"

namespace Kelvara::Testing {

inline void StepFrame(Scene& scene) {
    Time::Advance(Time::kSimulatedFrame);
    Input::BeginFrame();
    scene.RunStartAndUpdate();
    Tweens::Update(Time::DeltaTime());
    scene.RunLateUpdate();
    scene.FlushDestroyed(Time::GetTime());
}

inline std::unique_ptr<SceneObject> BuildFaceTemplate(const char* json) {
    auto root = SceneObject::CreateTemplate("Face");
    std::string error;
    EXPECT_TRUE(BuildFaceViewTemplate(*root, Json::Value::parse(json), error)) << error;
    return root;
}

}  // namespace Kelvara::Testing
