/*
 * Ties the current level's steps to the event bus and the frame loop. Nothing is played until the
 * game-started event reaches StartLogic, which copies the shared step and face into the controller
 * and raises `started`. From then on each frame goes to the controls that match curStep's type, so
 * replacing curStep is enough to switch controls on the next frame. Delayed requests wait in
 * tweens and then publish their event, while panel and progress bar requests publish at once.
 */
#include "game/steps/step_controller.h"

#include <string>

#include "engine/runtime/app.h"
#include "engine/scene/camera.h"
#include "engine/tween/tween.h"
#include "game/data/level.h"
#include "game/head/face.h"
#include "game/state/event_system.h"
#include "game/state/game_data.h"

namespace Kelvara {

void StepController::OnEnable() {
    auto& bus = EventSystem::Instance();
    subscriptions.Add(bus.MainEvents.GameStarted, this, &StepController::StartLogic);
    subscriptions.Add(bus.GameStepsEvents.ChangeGameStep, this, &StepController::ChangeGameStep);
    subscriptions.Add(bus.GameStepsEvents.ChangeMeshColor, this,
                      &StepController::ChoseColorToPaint);
    subscriptions.Add(bus.GameStepsEvents.StepReset, this, &StepController::ResetStep);
}

// Undoes OnEnable as a whole, so enabling the controller again does not leave a handler subscribed
// twice.
void StepController::OnDisable() {
    subscriptions.RemoveAll();
}

void StepController::StartLogic() {
    GameData& data = GameData::Instance();
    // Without a level there is nothing to play; starting anyway would read a step that is not
    // there on the next frame.
    if (data.CurStep == nullptr || data.CurFace == nullptr) {
        Log::Write("steps: the game started without a level; step play stays idle");
        return;
    }
    curStep = data.CurStep;
    // Borrowed, not owned: GameData's smart pointer has to keep the face alive while the
    // controller uses it.
    curFace = data.CurFace.get();
    cam = Camera::Main();
    lastPaintFillAmount = 0;
    touchedPoints = 0;
    colorChoosed = false;
    deformPointsMask = Layers::GetMask({"DeformationPoints"});
    // Raised only after curStep and curFace are known to be set, which is why Update can read
    // curStep without a null test.
    started = true;
    if (curStep->type == StepType::sculpting)
        InitSculpting();
    if (curStep->type == StepType::fromBoxToSphere)
        ShowBoxTutorHand();
    // A missing camera does not stop the start; the bounds then keep their earlier values. They
    // come from two opposite screen corners, measured once here, so they do not follow a camera
    // that moves later.
    if (cam != nullptr) {
        const Vec2 screen = Camera::GetScreenSize();
        screenBoundsMax = cam->ScreenToWorldPoint(Vec3(screen.x, screen.y, kScreenBoundsDepth));
        screenBoundsMin = cam->ScreenToWorldPoint(Vec3(0, 0, kScreenBoundsDepth));
    } else {
        Log::Write("steps: no main camera in the scene; the spray can has no room to move");
    }
    placeAbleItemMask = Layers::GetMask({"Placeable"});
    faceMask = Layers::GetMask({"Face"});
    canMovePlaceables = false;
    placedMask = Layers::GetMask({"PlacedItem"});
}

// While a task panel is showing, no step controls run, so input meant for the panel does not reach
// the head.
void StepController::Update() {
    if (!started || GameData::Instance().TaskPanelShowingNow)
        return;
    switch (curStep->type) {
        case StepType::fromBoxToSphere:
            BoxToSphereControls();
            break;
        case StepType::sculpting:
            SculptingControls();
            break;
        case StepType::painting:
            PaintControls();
            break;
        case StepType::placeItems:
            PlaceItemsControls();
            break;
    }
}

void StepController::ShowStepDoneButtonWithDelay(float delay) {
    // Set when the button is asked for, not when it appears. A caller that tests the flag every
    // frame therefore queues one wait instead of one per frame.
    stepDoneButtonShowed = true;
    // Targeted at the controller so the wait dies with it; only the restart kills it otherwise.
    Tweens::Sequence().SetTarget(this).AppendInterval(delay).AppendCallback([] {
        EventSystem::Instance().GameStepsEvents.StepDoneButtonChangeState.Publish(true, false);
    });
}

void StepController::ShowHintWithDelay(float delay) {
    // Raised at the request, as with the button, while the text is looked up only when the wait
    // ends.
    hintShowed = true;
    Tweens::Sequence().SetTarget(this).AppendInterval(delay).AppendCallback([this] {
        // The step may have changed during the wait: the hint is the new step's.
        auto& hint = EventSystem::Instance().GameStepsEvents.HitLblChangeState;
        if (curStep != nullptr)
            hint.Publish(true, curStep->hintText);
        else
            hint.Publish(true, std::nullopt);
    });
}

// Sends target index 0 when there is no current step, so the panel can also be hidden before play
// starts.
void StepController::ShowColorPickPanel(bool show, bool fromReset) {
    EventSystem::Instance().GameStepsEvents.ColorPickPanelChangeState.Publish(
        show, curStep != nullptr ? curStep->targetIndex : 0, fromReset);
}

void StepController::ShowPaintProgressBar(bool show) {
    EventSystem::Instance().GameStepsEvents.PaintProgressBarChangeState.Publish(show);
}

}  // namespace Kelvara
