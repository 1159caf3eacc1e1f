// The step reset: undoes the player's work on the current step so it can be played again.
// Nothing is scored and the step stays current.
//
// Resets can come at awkward moments: twice in a row, with no spray can made yet, while a
// point is still sliding onto its target or an item is still flying back. Every branch stops
// the tweens that would carry on the old play before it puts things back, so none of them
// lands after the reset and undoes it.

#include "engine/geom/mesh_deform.h"
#include "engine/geom/paint.h"
#include "engine/scene/camera.h"
#include "engine/tween/tween.h"
#include "game/data/level.h"
#include "game/data/spray.h"
#include "game/head/face.h"
#include "game/head/placeable.h"
#include "game/head/placeable_view.h"
#include "game/state/event_system.h"
#include "game/state/game_data.h"
#include "game/steps/placeable_row.h"
#include "game/steps/step_controller.h"

namespace Kelvara {

namespace {

constexpr float kHintDelay = 0.5f;
constexpr float kTurnBackSeconds = 0.5f;
constexpr float kItemTurnSeconds = 0.3f;
constexpr float kItemDropSeconds = 0.3f;
constexpr float kItemFlySeconds = 0.2f;
constexpr float kRiseSeconds = 0.5f;
constexpr float kEarBackSeconds = 0.1f;
constexpr float kDesignerItemSeconds = 0.2f;
// In the row's own frame, put into the world as the row is: the placed item drops to y -2.6
// before it flies home, the choices that slid 8 down at the placement come back up 8, and a
// designer's tile stands 0.3 in front of its slot.
const float kDropY = PlaceableRow::ToWorld(Vec3(0, -2.6f, 0)).y;
constexpr float kRise = PlaceableRow::kLeave;
constexpr float kDesignerTileForward = PlaceableRow::kTileBehind;

FaceView* ViewAt(const Face* face, int index) {
    if (face == nullptr || index < 0 || index >= static_cast<int>(face->Views.size()))
        return nullptr;
    return face->Views[size_t(index)];
}

}  // namespace

void StepController::ResetStep() {
    // Before play starts there is nothing to undo.
    if (curStep == nullptr || !started)
        return;
    switch (curStep->type) {
        case StepType::fromBoxToSphere:
            return;
        case StepType::sculpting:
            ResetSculpting();
            return;
        case StepType::painting:
            ResetPainting();
            return;
        case StepType::placeItems:
            ResetPlaceItems();
            return;
    }
}

void StepController::ResetSculpting() {
    ShowHintWithDelay(kHintDelay);
    firstItemPlaced = false;
    GameData& data = GameData::Instance();
    if (!data.ActivePoints)
        return;
    FaceView* view = ViewAt(curFace, curStep->index);
    FfdModifier* lattice = view != nullptr ? view->ffd3X3X3 : nullptr;
    for (FaceDeformationPoint* point : *data.ActivePoints) {
        if (point == nullptr)
            continue;
        // A snap still sliding the point would finish after the reset, move it again and call
        // it in place; its connect effect goes with it.
        Transform& t = point->GetTransform();
        Tweens::Kill(point);
        Tweens::Kill(&t);
        // That also stops a shrink or a grow-back of the last grab half-way: full size again.
        t.SetLocalScale(Vec3(kSculptPointScale));
        if (point->connectEffect != nullptr)
            point->connectEffect->SetActive(false);
        t.SetPosition(point->pointStartPos);
        point->rightPlace = false;
        if (lattice != nullptr) {
            const Vec3 p = t.GetPosition();
            for (int k : point->pointsToMoveIndexes) {
                if (k < 0 || k >= FfdModifier::kPointCount)
                    continue;
                const Vec3 c = lattice->GetControlPointWorld(k);
                lattice->SetControlPointWorld(
                    k, Vec3(p.x + point->offset.x, p.y + point->offset.y, c.z));
            }
        }
        ChangeDeformationPointColor(*point);
    }
    // The point in hand, if any, is let go: the finger must press again.
    curDeformPoint = nullptr;
}

void StepController::ResetPainting() {
    auto& bus = EventSystem::Instance();
    bus.SoundEvents.StopSpraySound.Publish();
    colorChoosed = false;
    curStep->chooseIndex = kNoChoice;
    ShowPaintProgressBar(false);
    stepDoneButtonShowed = false;
    hintShowed = false;
    // A reset before any colour was chosen has no can to take away.
    if (Spray* can = curStep->spray.Get()) {
        if (Scene* scene = can->GetGameObject().GetScene())
            scene->Destroy(can->GetGameObject());
    }
    curStep->spray = nullptr;
    bus.GameStepsEvents.StepDoneButtonChangeState.Publish(false, true);
    static const std::string kNoText;
    bus.GameStepsEvents.HitLblChangeState.Publish(false, kNoText);
    ShowColorPickPanel(true, true);
    ShowHintWithDelay(kHintDelay);
    if (FaceView* view = curFace != nullptr ? curFace->CurView : nullptr) {
        Transform& t = view->GetTransform();
        Tweens::Kill(&t);
        DORotate(t, Vec3(0, 0, 0), kTurnBackSeconds);
    }
    PaintService::ClearPaintable(Rgba(1, 1, 1, 1));
    bus.GameStepsEvents.UpdateProgressBar.Publish(0.0f);
    lastPaintFillAmount = 0;
}

void StepController::ResetPlaceItems() {
    auto& bus = EventSystem::Instance();
    GameData& data = GameData::Instance();
    firstItemPlaced = false;
    ShowHintWithDelay(kHintDelay);
    FaceView* view = curFace != nullptr ? curFace->CurView : nullptr;
    if (view != nullptr)
        view->GetFeatureSlot(curStep->placeAbleType) = nullptr;
    bus.GameStepsEvents.StepDoneButtonChangeState.Publish(false, true);
    static const std::string kNoText;
    bus.GameStepsEvents.HitLblChangeState.Publish(false, kNoText);
    stepDoneButtonShowed = false;
    hintShowed = false;
    curStep->chooseIndex = kNoChoice;
    // An item in the finger is dropped where it is: the reset sends it home with the rest.
    curPlaceable = nullptr;
    if (!data.AllPlaceAbles)
        return;
    const bool designer = data.IsGameDesigner;
    for (const auto& [v, record] : *data.AllPlaceAbles) {
        PlayceableView* item = record ? record->View() : nullptr;
        if (item == nullptr)
            continue;
        Transform& t = item->GetTransform();
        // Whatever the old play still had moving (a fly-back, a rise) stops where it is.
        Tweens::Kill(&t);
        if (item->squareBG != nullptr)
            Tweens::Kill(&item->squareBG->GetTransform());
        if (curStep->placeAbleType == PlaceableType::ears) {
            if (item->leftEar != nullptr &&
                item->leftEar->GetTransform().GetLocalPosition() != item->leftEarStartLocalPos)
                DOLocalMove(item->leftEar->GetTransform(), item->leftEarStartLocalPos,
                            kEarBackSeconds);
            if (item->rightEar != nullptr &&
                item->rightEar->GetTransform().GetLocalPosition() != item->rightEarStartLocalPos)
                DOLocalMove(item->rightEar->GetTransform(), item->rightEarStartLocalPos,
                            kEarBackSeconds);
        }
        if (designer) {
            record->OnFace = false;
            if (item->squareBG != nullptr)
                item->squareBG->GetTransform().SetParent(nullptr, true);
            record->StartPos = record->BeginPos;
            DORotate(t, Vec3(0, 0, 0), kItemTurnSeconds);
            DOMove(t, record->StartPos, kDesignerItemSeconds);
            if (item->squareBG != nullptr)
                DOMove(item->squareBG->GetTransform(),
                       record->StartPos + Vec3(0, 0, 1) * kDesignerTileForward, kRiseSeconds);
            continue;
        }
        if (record->OnFace) {
            record->OnFace = false;
            record->StartPos = record->BeginPos;
            DORotate(t, Vec3(0, 0, 0), kItemTurnSeconds);
            const Vec3 home = record->StartPos;
            Transform* tp = &t;
            DOMoveY(t, kDropY, kItemDropSeconds).OnComplete([tp, home] {
                DOMove(*tp, home, kItemFlySeconds);
            });
            if (item->squareBG != nullptr) {
                Transform& tile = item->squareBG->GetTransform();
                DOMoveY(tile, tile.GetPosition().y + kRise, kRiseSeconds);
            }
            if (item->needToScale && item->objectToScale != nullptr)
                DOScale(item->objectToScale->GetTransform(), item->startScale, kItemTurnSeconds);
        } else {
            if (item->squareBG != nullptr)
                item->squareBG->GetTransform().SetParent(nullptr, true);
            DOMoveY(t, t.GetPosition().y + kRise, kRiseSeconds);
            if (item->squareBG != nullptr) {
                Transform& tile = item->squareBG->GetTransform();
                DOMoveY(tile, tile.GetPosition().y + kRise, kRiseSeconds).OnComplete([] {
                    EventSystem::Instance().VibrationEvents.VibrateSelection.Publish();
                });
            }
        }
        if (data.LevelIndex == 0 && data.needShowHints && item->index == curStep->targetIndex &&
            cam != nullptr && view != nullptr) {
            const Vec3 from = cam->WorldToScreenPoint(record->StartPos);
            const Vec3 to = cam->WorldToScreenPoint(view->GetTransform().GetPosition());
            bus.GameStepsEvents.HandTutorStateChange.Publish(true, Vec3(from.x, from.y, 0),
                                                             Vec3(to.x, to.y, 0));
            sculptTutorHandShowed = true;
        }
    }
}

}  // namespace Kelvara
