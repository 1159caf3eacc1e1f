// The box-to-sphere step: a vertical drag anywhere on the screen rounds the lump (down) or
// squares it again (up), through the spherify modifier of the level's first face view.

#include <algorithm>

#include "engine/base/input.h"
#include "engine/geom/mesh_deform.h"
#include "engine/runtime/app.h"
#include "engine/scene/camera.h"
#include "game/head/face.h"
#include "game/steps/step_controller.h"

namespace Kelvara {

void StepController::BoxToSphereControls() {
    if (Input::GetMouseButtonDown()) {
        tapPoint = Input::GetMousePosition3();
        if (!stepDoneButtonShowed)
            ShowStepDoneButtonWithDelay(3.0f);
        if (!hintShowed)
            ShowHintWithDelay(0.5f);
    }
    if (Input::GetMouseButtonUp())
        deltaY = 0;
    if (!Input::GetMouseButton())
        return;

    curMousePoint = Input::GetMousePosition3();
    deltaY = (tapPoint.y - curMousePoint.y) / Camera::GetScreenSize().y;
    SpherifyModifier* spherify = curFace->Views.empty() || curFace->Views.front() == nullptr
                                     ? nullptr
                                     : curFace->Views.front()->_spherify;
    if (spherify != nullptr) {
        spherify->SetPercentage(std::clamp(spherify->GetPercentage() + deltaY * kSpherifyPerScreen,
                                           kSpherifyMin, kSpherifyMax));
    } else if (!reportedMissingBoxView_) {
        reportedMissingBoxView_ = true;
        Log::Write("steps: the level's first face view has no spherify modifier to round");
    }
    // The next frame measures only its own movement.
    tapPoint = curMousePoint;
}

}  // namespace Kelvara
