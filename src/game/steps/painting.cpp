// The painting step: the colour choice and the spray can's controls.

#include <string>

#include "engine/base/input.h"
#include "engine/geom/material.h"
#include "engine/geom/paint.h"
#include "engine/runtime/app.h"
#include "engine/scene/camera.h"
#include "game/data/level.h"
#include "game/data/prefabs.h"
#include "game/data/spray.h"
#include "game/head/face.h"
#include "game/state/event_system.h"
#include "game/state/game_data.h"
#include "game/steps/spray_box.h"
#include "game/steps/step_controller.h"

namespace Kelvara {

namespace {

// Where the can is made when no head can be seen to put it over (no camera, no collider). Its
// plane stays at this z, between the camera and the head, wherever the can goes.
const Vec3 kSprayStart(0, -1, -3.63f);

}  // namespace

void StepController::ChoseColorToPaint(Rgba curColor, Rgba darkerColor, int buttonIndex) {
    // Only the first pick of a step counts, until a reset.
    if (colorChoosed)
        return;
    if (curStep == nullptr) {
        Log::Write("steps: a colour was picked before play started; ignored");
        return;
    }
    GameData& data = GameData::Instance();
    auto& bus = EventSystem::Instance();
    data.CurrentColor = curColor;
    curStep->chooseIndex = buttonIndex;
    bus.GameStepsEvents.HitLblChangeState.Publish(false, std::string());
    ShowColorPickPanel(false, false);

    const SceneObject* prefab = data.Prefabs != nullptr ? data.Prefabs->sprayPrefab : nullptr;
    Spray* spray = nullptr;
    if (prefab != nullptr) {
        SceneObject& obj = Instantiate(*prefab);
        spray = obj.GetComponent<Spray>();
        if (spray == nullptr) {
            Log::Write("steps: the spray template has no Spray behaviour; nothing will paint");
            Destroy(obj);
        }
    } else {
        Log::Write("steps: the catalogue has no spray template; nothing will paint");
    }
    curStep->spray = spray;
    if (spray != nullptr) {
        if (spray->paintSphere != nullptr)
            spray->paintSphere->SetColor(curColor);
        PlaceSprayOverHead(*spray);
    }
    curStep->paintColor = curColor;
    if (spray != nullptr && spray->rend != nullptr) {
        auto& materials = spray->rend->GetMaterials();
        if (materials.size() > 2)
            materials[2].SetColor(darkerColor);
        else
            Log::Write("steps: the spray can has no third material for the darker shade");
    }
    if (spray != nullptr && spray->sprayEffect != nullptr) {
        spray->sprayEffect->startColor = curColor;
        spray->sprayEffect->GetGameObject().SetActive(true);
    }
    ShowPaintProgressBar(true);
    colorChoosed = true;
    bus.VibrationEvents.VibrateSelection.Publish();
    bus.SoundEvents.PlaySpraySound.Publish();
    if (!infinityHandShowing) {
        bus.UiEvents.InfinityHandStateChange.Publish(true);
        infinityHandShowing = true;
    }
}

void StepController::PlaceSprayOverHead(Spray& spray) {
    const FaceView* view = curFace != nullptr ? curFace->CurView : nullptr;
    hasSprayBox = cam != nullptr && view != nullptr && view->meshCol != nullptr;
    if (!hasSprayBox) {
        Log::Write("steps: no camera or no head to put the spray can over; it starts below");
        spray.GetTransform().SetPosition(kSprayStart);
        return;
    }
    sprayBox =
        SprayBoxOverHead(*cam, Camera::GetScreenSize(), view->meshCol->GetBounds(), kSprayStart.z);
    spray.GetTransform().SetPosition(sprayBox.start);
}

void StepController::PaintControls() {
    if (!colorChoosed)
        return;
    auto& bus = EventSystem::Instance();
    if (Input::GetMouseButtonDown()) {
        tapPoint = Input::GetMousePosition3();
        if (infinityHandShowing) {
            infinityHandShowing = false;
            bus.UiEvents.InfinityHandStateChange.Publish(false);
        }
    }
    if (Input::GetMouseButtonUp())
        deltaMove = Vec3(0, 0, 0);
    if (!Input::GetMouseButton() || Input::GetMouseButtonUp())
        return;

    curMousePoint = Input::GetMousePosition3();
    const Vec2 screen = Camera::GetScreenSize();
    const int w = static_cast<int>(screen.x), h = static_cast<int>(screen.y);
    // Integer thirds and sixths, as the can's gain is tuned to them; a screen too small to
    // divide leaves the can still rather than dividing by zero.
    const int third = w / 3, sixth = h / 6;
    deltaMove = Vec3(third > 0 ? (curMousePoint.x - tapPoint.x) / float(third) * 1.2f : 0.0f,
                     sixth > 0 ? (curMousePoint.y - tapPoint.y) / float(sixth) * 1.2f : 0.0f, 0);

    Spray* spray = curStep->spray;
    if (spray != nullptr) {
        Transform& can = spray->GetTransform();
        const Vec3 p = can.GetPosition() + deltaMove;
        // The bounds were taken through the camera at a negative depth, so Min holds the larger
        // x and y: the can stays strictly inside the view rectangle, a little in from its edges.
        // That rectangle is far larger than the head with our framing, and a can beside the
        // head paints nothing, so the can also stays over the head (its box from the pick).
        if (p.x < screenBoundsMin.x - 0.2f && p.x > screenBoundsMax.x + 0.2f &&
            p.y < screenBoundsMin.y - 0.5f && p.y > screenBoundsMax.y + 0.3f &&
            (!hasSprayBox || sprayBox.Holds(p)))
            can.SetPosition(p);
    }

    FaceView* view = curFace != nullptr ? curFace->CurView : nullptr;
    if (view != nullptr) {
        const float x = curMousePoint.x;
        if (x > float(w / 10 + w / 2))
            view->GetTransform().Rotate(Vec3(0, 1, 0));
        else if (x < float(w / 2 - w / 10))
            view->GetTransform().Rotate(Vec3(0, -1, 0));
    }

    const float ratio = PaintService::GetPaintedRatio();
    if (ratio > lastPaintFillAmount) {
        lastPaintFillAmount = ratio;
        bus.VibrationEvents.ContinousVibrate.Publish();
    }
    bus.GameStepsEvents.UpdateProgressBar.Publish(ratio);
    if (static_cast<double>(ratio) > 0.1 && !stepDoneButtonShowed)
        ShowStepDoneButtonWithDelay(1.0f);
    tapPoint = curMousePoint;
}

}  // namespace Kelvara
