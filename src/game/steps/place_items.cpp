// The place-items step: picking a feature, dragging it over the head, snapping it onto the face
// or sending it back, the designer's keys, and what the step change does with the items.

#include <string>

#include "engine/base/input.h"
#include "engine/geom/material.h"
#include "engine/geom/mesh.h"
#include "engine/physics/physics.h"
#include "engine/scene/camera.h"
#include "engine/tween/tween.h"
#include "game/data/level.h"
#include "game/head/face.h"
#include "game/head/placeable.h"
#include "game/head/placeable_view.h"
#include "game/state/event_system.h"
#include "game/state/game_data.h"
#include "game/steps/placeable_row.h"
#include "game/steps/step_controller.h"

namespace Kelvara {

namespace {

constexpr float kCastDistance = 200.0f;
// How far from the camera a picked and a dragged item float. The head sits 3.63 in front of
// the camera (its front at about 3.1): a held item stays nearer than that so the head never
// hides it, and jumps a little nearer when the drag starts.
constexpr float kPickDepth = 2.7f;
constexpr float kDragDepth = 2.4f;
constexpr float kPickSeconds = 0.07f;
constexpr float kMoveSeconds = 0.3f;
constexpr float kEarReturnSeconds = 0.1f;
constexpr float kLeaveDepth = PlaceableRow::kLeave;  // how far the other choices slide down
constexpr float kTileBehind = PlaceableRow::kTileBehind;
constexpr int kEarsForwardLevelId = 30;  // the level whose ears sit further forward

void PublishVibrate() {
    EventSystem::Instance().VibrationEvents.VibrateSelection.Publish();
}

void SendBack(PlayceableView& held, Vec3 to) {
    DOMove(held.GetTransform(), to, kMoveSeconds).OnComplete([] { PublishVibrate(); });
}

// The face view's mesh bounds in its own coordinates, measured again: sculpting moved it.
// Measured beside the mesh, not stored in it: storing marks the mesh changed, and everything
// built from it (the paint surface, the collider's tree) would be built again for nothing.
bool MeshBounds(const FaceView& view, Bounds& out) {
    const Mesh* mesh = view.filter != nullptr ? view.filter->GetMesh() : nullptr;
    if (mesh == nullptr)
        return false;
    out = Bounds::FromPoints(mesh->GetPositions());
    return true;
}

}  // namespace

void StepController::PlaceItemsControls() {
    if (!canMovePlaceables || curStep == nullptr || cam == nullptr)
        return;
    const bool shift = Input::GetKey(Key::LeftShift);
    if (GameData::Instance().IsGameDesigner && !PlaceItemsDesignerKeys(shift))
        return;
    if (shift)
        return;
    if (Input::GetMouseButtonDown())
        PickPlaceable();
    if (Input::GetMouseButton())
        if (PlayceableView* held = curPlaceable)
            DragPlaceable(*held);
    if (Input::GetMouseButtonUp())
        if (PlayceableView* held = curPlaceable)
            DropPlaceable(*held);
}

bool StepController::PlaceItemsDesignerKeys(bool shift) {
    GameData& data = GameData::Instance();
    if (shift && curStep->placeAbleType == PlaceableType::eyes && stepDoneButtonShowed) {
        PlayceableView* placed = nullptr;
        for (const auto& [view, item] : *data.AllPlaceAbles)
            if (item != nullptr && item->OnFace)
                placed = view;
        const float wheel = Input::GetScrollWheel();
        if (placed != nullptr && wheel != 0.0f) {
            const int count = static_cast<int>(placed->brows.size());
            const int next = placed->browInd + (wheel > 0.0f ? 1 : -1);
            if (next >= count || next < 0)
                return false;
            if (placed->browInd >= 0 && placed->browInd < count)
                placed->brows[size_t(placed->browInd)]->SetActive(false);
            placed->browInd = next;
            placed->brows[size_t(next)]->SetActive(true);
        }
    }
    if (shift && Input::GetMouseButtonDown())
        tapPoint = Input::GetMousePosition3();
    if (shift && Input::GetMouseButton()) {
        const Vec2 screen = Camera::GetScreenSize();
        const int third = std::max(int(screen.x) / 3, 1);
        const int sixth = std::max(int(screen.y) / 6, 1);
        const Vec3 p = Input::GetMousePosition3();
        deltaMove = Vec3((p.x - tapPoint.x) / float(third) * 1.2f,
                         (p.y - tapPoint.y) / float(sixth) * 1.2f, 0.0f);
        // The whole row slides sideways (in the row's frame); the slots stay where they were.
        for (const auto& [view, item] : *data.AllPlaceAbles) {
            Transform& t = view->GetTransform();
            t.SetPosition(t.GetPosition() + Vec3(1, 0, 0) * (deltaMove.x * PlaceableRow::kScale));
            if (view->squareBG != nullptr)
                view->squareBG->GetTransform().SetPosition(t.GetPosition() +
                                                           Vec3(0, 0, 1) * kTileBehind);
        }
        tapPoint = p;
    }
    if (shift && Input::GetMouseButtonUp())
        deltaMove = Vec3(0, 0, 0);
    return true;
}

void StepController::PickPlaceable() {
    const Vec2 pointer = Input::GetMousePosition();
    if (!Physics::Raycast(cam->ScreenPointToRay(pointer), _hit, kCastDistance, placeAbleItemMask))
        return;
    PlayceableView* picked = _hit.collider->GetGameObject().GetComponent<PlayceableView>();
    if (picked == nullptr)
        return;
    EventSystem::Instance().SoundEvents.PlayTakeSound.Publish();
    // A rise or a way back still running would fight the drag: it ends now, at its end (so a
    // rising item still leaves its tile in the slot).
    Tweens::Kill(&picked->GetTransform(), true);
    const Vec3 to =
        cam->ScreenToWorldPoint(Vec3(pointer.x, pointer.y + placeItemsYOffset, kPickDepth));
    Ref<PlayceableView> ref = picked;
    DOMove(picked->GetTransform(), to, kPickSeconds).OnComplete([this, ref] {
        OnPlaceablePicked(ref.Get());
    });
}

void StepController::OnPlaceablePicked(PlayceableView* picked) {
    GameData& data = GameData::Instance();
    // A finger lifted before the item arrived leaves it where it got to, not held.
    if (picked != nullptr && Input::GetMouseButton()) {
        curPlaceable = picked;
        if (picked->needToScale && picked->objectToScale != nullptr)
            DOScale(picked->objectToScale->GetTransform(), picked->placedScale, kMoveSeconds);
        if (sculptTutorHandShowed) {
            sculptTutorHandShowed = false;
            EventSystem::Instance().GameStepsEvents.HandTutorStateChange.Publish(
                false, Vec3(0, 0, 0), Vec3(0, 0, 0));
        }
        if (data.LevelIndex == 0 && data.needShowHints)
            MakeHintGhost(*picked);
    }
    PublishVibrate();
}

void StepController::MakeHintGhost(PlayceableView& held) {
    const PlaceableType type = curStep->placeAbleType;
    FaceView* view = curFace != nullptr ? curFace->CurView : nullptr;
    Bounds b;
    if (type == PlaceableType::ears || view == nullptr || !MeshBounds(*view, b))
        return;
    const Bounds c = view->meshCol != nullptr ? view->meshCol->GetBounds() : b;
    // The eyes, nose and mouth lines, cast from in front of the head towards it.
    const float heights[3] = {b.center.y + c.GetSize().y / 5.5f, b.center.y + b.GetSize().y / 12,
                              b.center.y - c.GetSize().y / 4.5f};
    const int wanted = type == PlaceableType::eyes ? 0 : (type == PlaceableType::nose ? 1 : 2);
    int found = 0;
    Vec3 point(0);
    bool have = false;
    for (float y : heights) {
        RaycastHit hit;
        const Vec3 from = view->GetTransform().TransformPoint(Vec3(0, y, b.GetMin().z - 0.5f));
        if (!Physics::SphereCast(from, 0.1f, Vec3(0, 0, 1), hit, 10.0f, faceMask))
            continue;
        if (found++ == wanted) {
            point = hit.point;
            have = true;
        }
    }
    if (!have)
        return;  // the head gave fewer lines than this kind needs: no ghost

    SceneObject& copy = Instantiate(held.GetGameObject());
    copy.SetName(held.GetGameObject().GetName() + "Hint");
    PlayceableView* ghost = copy.GetComponent<PlayceableView>();
    if (ghost->col != nullptr)
        ghost->col->SetEnabled(false);
    // The held item may still be growing from its size in the slot: the ghost shows it placed.
    if (ghost->needToScale && ghost->objectToScale != nullptr)
        ghost->objectToScale->GetTransform().SetLocalScale(Vec3(ghost->placedScale));
    copy.GetTransform().SetPosition(point + Vec3(0, 0, -1) * held.zDelta);
    for (MeshRenderer* rend : ghost->renderers)
        if (rend != nullptr)
            rend->SetMaterials({hintTransparentMaterial, hintTransparentMaterial});
    if (type == PlaceableType::eyes && ghost->browInd >= 0 &&
        ghost->browInd < static_cast<int>(ghost->brows.size()))
        for (Transform* child : ghost->brows[size_t(ghost->browInd)]->GetTransform().GetChildren())
            if (auto* rend = child->GetGameObject().GetComponent<MeshRenderer>())
                rend->SetMaterial(hintTransparentMaterial);
    (type == PlaceableType::eyes   ? hintEyes
     : type == PlaceableType::nose ? hintNose
                                   : hintMouth) = ghost;
}

void StepController::DragPlaceable(PlayceableView& held) {
    const Vec2 pointer = Input::GetMousePosition();
    const Vec2 lifted(pointer.x, pointer.y + placeItemsYOffset);
    if (curStep->placeAbleType == PlaceableType::ears) {
        if (Physics::Raycast(cam->ScreenPointToRay(lifted), _hit, kCastDistance,
                             faceMask | placedMask)) {
            PutEarsOnSides(held, _hit.point.y);
            return;  // over the head the item itself stays where it is
        }
        ReturnEarParts(held);
    }
    held.GetTransform().SetPosition(cam->ScreenToWorldPoint(Vec3(lifted, kDragDepth)));
}

// Both ear parts on the head's sides at height y, found by casting in from outside the head.
void StepController::PutEarsOnSides(PlayceableView& held, float y) {
    FaceView* view = curFace != nullptr ? curFace->CurView : nullptr;
    Bounds b;
    if (view == nullptr || !MeshBounds(*view, b))
        return;
    const Level* level = GameData::Instance().CurrentLevel;
    const Transform& head = view->GetTransform();
    const float z = head.GetPosition().z +
                    (level != nullptr && level->id == kEarsForwardLevelId ? -0.5f : 0.0f);
    const Vec3 leftFrom = head.TransformPoint(Vec3(b.GetMax().x + 0.5f, 0, 0));
    const Vec3 rightFrom = head.TransformPoint(Vec3(b.GetMin().x - 0.5f, 0, 0));
    // On the head now: a way back still running must not pull them off again, and the pair
    // takes its full size at once, as a growth still running would move them off the sides.
    for (Tween& back : earReturns_)
        back.Kill();
    if (held.needToScale && held.objectToScale != nullptr) {
        Tweens::Kill(&held.objectToScale->GetTransform(), true);
        held.objectToScale->GetTransform().SetLocalScale(Vec3(held.placedScale));
    }
    RaycastHit hit;
    // A side cast that misses leaves that ear where it is.
    if (held.leftEar != nullptr && Physics::Raycast(Vec3(leftFrom.x, y, head.GetPosition().z),
                                                    Vec3(-1, 0, 0), hit, kCastDistance, faceMask))
        held.leftEar->GetTransform().SetPosition(Vec3(hit.point.x + held.zDelta, hit.point.y, z));
    if (held.rightEar != nullptr && Physics::Raycast(Vec3(rightFrom.x, y, head.GetPosition().z),
                                                     Vec3(1, 0, 0), hit, kCastDistance, faceMask))
        held.rightEar->GetTransform().SetPosition(Vec3(hit.point.x - held.zDelta, hit.point.y, z));
}

// Ear parts that were put on the head's sides go back beside the item.
void StepController::ReturnEarParts(PlayceableView& held) {
    SceneObject* ears[2] = {held.leftEar, held.rightEar};
    const Vec3 starts[2] = {held.leftEarStartLocalPos, held.rightEarStartLocalPos};
    for (int i = 0; i < 2; ++i) {
        if (ears[i] == nullptr || earReturns_[i].IsActive())
            continue;
        Transform& t = ears[i]->GetTransform();
        if (t.GetLocalPosition() != starts[i])
            earReturns_[i] = DOLocalMove(t, starts[i], kEarReturnSeconds);
    }
}

void StepController::DropPlaceable(PlayceableView& held) {
    GameData& data = GameData::Instance();
    auto& bus = EventSystem::Instance();
    const PlaceableType type = curStep->placeAbleType;
    if (data.LevelIndex == 0 && data.needShowHints) {
        Ref<PlayceableView>& ghost = type == PlaceableType::eyes   ? hintEyes
                                     : type == PlaceableType::nose ? hintNose
                                                                   : hintMouth;
        if (type != PlaceableType::ears && ghost != nullptr) {
            Destroy(ghost->GetGameObject());
            ghost = nullptr;
        }
    }
    Placeable* item = data.AllPlaceAbles->Find(&held);
    const Vec2 pointer = Input::GetMousePosition();
    const Vec2 lifted(pointer.x, pointer.y + placeItemsYOffset);
    const uint32_t mask = type == PlaceableType::ears ? faceMask : (faceMask | placedMask);
    if (Physics::Raycast(cam->ScreenPointToRay(lifted), _hit, kCastDistance, mask)) {
        if (_hit.collider->GetGameObject().GetLayer() == Layers::Face) {
            PlaceOnFace(held, _hit);
            return;
        }
        // An item placed in an earlier step is in the way: refused, back where it came from.
        bus.SoundEvents.PlayPutSound.Publish();
        if (item != nullptr)
            SendBack(held, item->StartPos);
        curPlaceable = nullptr;
        return;
    }
    if (data.IsGameDesigner) {
        // Undoes any sideways slide of the row as well.
        for (const auto& [view, entry] : *data.AllPlaceAbles) {
            DOMove(view->GetTransform(), entry->BeginPos, kMoveSeconds);
            if (view->squareBG != nullptr)
                DOMove(view->squareBG->GetTransform(), entry->BeginPos + Vec3(0, 0, kTileBehind),
                       kMoveSeconds);
        }
        curPlaceable = nullptr;
        return;
    }
    if (type == PlaceableType::ears)
        ReturnEarParts(held);
    if (held.needToScale && held.objectToScale != nullptr)
        DOScale(held.objectToScale->GetTransform(), held.startScale, kMoveSeconds);
    if (item != nullptr)
        SendBack(held, item->StartPos);
    curPlaceable = nullptr;
}

void StepController::PlaceOnFace(PlayceableView& held, const RaycastHit& hit) {
    GameData& data = GameData::Instance();
    auto& bus = EventSystem::Instance();
    const PlaceableType type = curStep->placeAbleType;
    const Vec3 place = hit.point + hit.normal * held.zDelta;
    bus.SoundEvents.PlayPutSound.Publish();
    Transform& t = held.GetTransform();
    const bool celebrity = data.CurrentLevel != nullptr && data.CurrentLevel->isCelebrity;
    if (type != PlaceableType::ears && !celebrity) {
        const Quat from = t.GetRotation();
        t.SetRotation(LookRotation(-hit.normal));  // facing into the surface
        if (type == PlaceableType::eyes) {
            const Vec3 e = t.GetLocalEulerAngles();
            t.SetLocalEulerAngles(Vec3(0, e.y, e.z));  // eyes stay level
        }
        const Quat to = t.GetRotation();
        t.SetRotation(from);
        DORotateQuaternion(t, to, kMoveSeconds);
    }
    if (!firstItemPlaced) {
        firstItemPlaced = true;
        bus.GameStepsEvents.HitLblChangeState.Publish(false, std::string());
    }
    if (type != PlaceableType::ears)
        DOMove(t, place, kMoveSeconds).OnComplete([] { PublishVibrate(); });
    if (FaceView* view = curFace != nullptr ? curFace->CurView : nullptr)
        view->GetFeatureSlot(type) = &held;
    if (Placeable* item = data.AllPlaceAbles->Find(&held)) {
        item->StartPos = place;
        item->OnFace = true;
    }
    // The other choices leave with their tiles; the placed item's tile leaves alone.
    for (const auto& [view, entry] : *data.AllPlaceAbles) {
        const float down = entry->BeginPos.y - kLeaveDepth;
        if (view != &held) {
            if (view->squareBG != nullptr)
                view->squareBG->GetTransform().SetParent(&view->GetTransform(), true);
            DOMoveY(view->GetTransform(), down, 0.5f);
        } else if (view->squareBG != nullptr) {
            DOMoveY(view->squareBG->GetTransform(), down, 0.5f);
        }
    }
    // The first placement is the step's choice; later ones only move the item.
    if (!stepDoneButtonShowed) {
        curStep->chooseIndex = held.index;
        ShowStepDoneButtonWithDelay(0.5f);
    }
    curPlaceable = nullptr;
}

void StepController::HidePlaceableChoices() {
    for (const auto& [view, item] : *GameData::Instance().AllPlaceAbles) {
        if (view->squareBG != nullptr)
            view->squareBG->SetActive(false);
        if (item == nullptr || !item->OnFace)
            view->GetGameObject().SetActive(false);
    }
}

void StepController::FreezePlacedItems() {
    for (const auto& [view, item] : *GameData::Instance().AllPlaceAbles) {
        if (item == nullptr || !item->OnFace)
            continue;
        if (view->col != nullptr)
            view->col->SetEnabled(false);
        for (Collider* c : view->afterPlaceColliders) {
            if (c == nullptr)
                continue;
            c->GetGameObject().SetLayer(Layers::PlacedItem);
            c->SetEnabled(true);
        }
    }
}

}  // namespace Kelvara
