// The box-to-sphere step: a vertical drag anywhere on the screen rounds the lump (down) or
// squares it again (up), through the spherify modifier of the level's first face view. On the
// first level a tutorial hand swipes down over the lump until the first press.

#include <algorithm>

#include "engine/base/input.h"
#include "engine/geom/mesh_deform.h"
#include "engine/runtime/app.h"
#include "engine/scene/camera.h"
#include "game/head/face.h"
#include "game/state/event_system.h"
#include "game/state/game_data.h"
#include "game/steps/step_controller.h"

namespace Kelvara {

namespace {

// How far above and below the lump's middle the tutorial hand starts and ends its swipe, as a
// share of the screen height.
constexpr float kHandSwipeReach = 0.12f;

}  // namespace

void StepController::ShowBoxTutorHand() {
    GameData& data = GameData::Instance();
    // The box step has no hint label before the first press: on the first level the hand
    // shows the swipe that rounds the lump until the player touches the screen.
    if (data.LevelIndex != 0 || !data.needShowHints || cam == nullptr || curFace == nullptr ||
        curFace->Views.empty() || curFace->Views.front() == nullptr)
        return;
    const Vec3 at = cam->WorldToScreenPoint(curFace->Views.front()->GetTransform().GetPosition());
    const float reach = kHandSwipeReach * Camera::GetScreenSize().y;
    EventSystem::Instance().GameStepsEvents.HandTutorStateChange.Publish(
        true, Vec3(at.x, at.y + reach, 0), Vec3(at.x, at.y - reach, 0));
    sculptTutorHandShowed = true;
}

void StepController::BoxToSphereControls() {
    if (Input::GetMouseButtonDown()) {
        tapPoint = Input::GetMousePosition3();
        if (sculptTutorHandShowed) {
            sculptTutorHandShowed = false;
            EventSystem::Instance().GameStepsEvents.HandTutorStateChange.Publish(false, Vec3(0),
                                                                                 Vec3(0));
        }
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
