// The sculpting step: its set-up and the dragging of the deformation points. Each point drives
// the lattice points listed in its pointsToMoveIndexes; a point let go near its target snaps
// onto it and counts as in place.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/base/input.h"
#include "engine/base/log.h"
#include "engine/geom/material.h"
#include "engine/geom/mesh.h"
#include "engine/geom/mesh_deform.h"
#include "engine/physics/physics.h"
#include "engine/runtime/app.h"
#include "engine/scene/camera.h"
#include "engine/tween/tween.h"
#include "engine/tween/tween_transform.h"
#include "game/data/level.h"
#include "game/head/face.h"
#include "game/state/event_system.h"
#include "game/state/game_data.h"
#include "game/steps/sculpt_outline.h"
#include "game/steps/step_controller.h"

namespace Kelvara {

namespace {

// The level whose points sit on their lattice points and keep their authored offsets.
constexpr int kUnhalvedLevelId = 30;
constexpr float kPressRayLength = 200.0f;
constexpr float kDragPerScreen = 1.5f;  // world units for a drag across the whole screen
constexpr float kDragLimit = 1.5f;      // from the point's start
constexpr float kSnapDistance = 0.3f;
constexpr float kScaleTime = 0.2f;
constexpr float kSnapTime = 0.1f;
constexpr float kEffectTime = 0.1f;
constexpr float kContourAlpha = 0.3f;
constexpr float kContourFadeTime = 0.3f;
constexpr float kOutlineWidth = 0.028f;
constexpr float kRingClearance = 0.05f;  // in front of the clay, as the outline
// Dark over the pale clay and the warm room; the outline fades to 0.3 of it at the start.
constexpr Rgba kOutlineColor{0.16f, 0.14f, 0.4f, 1.0f};

int CurrentLevelId() {
    const Level* level = GameData::Instance().CurrentLevel;
    return level != nullptr ? level->id : -1;
}

// The engine's vector equality: closer than 1e-5 (squared distance under 1e-10).
bool SamePosition(Vec3 a, Vec3 b) {
    const Vec3 d = a - b;
    return glm::dot(d, d) < 1e-10f;
}

// x and y halved, z kept: the points sit in front of the head, halfway to its middle.
Vec3 Halved(Vec3 p) {
    return Vec3(p.x - 0.5f * p.x, p.y - 0.5f * p.y, p.z);
}

// The lattice point follows the point in x and y, keeping its own depth.
void SetLatticeFromPoint(FfdModifier& ffd, int j, Vec3 point, Vec3 offset) {
    const float z = ffd.GetControlPointWorld(j).z;
    ffd.SetControlPointWorld(j, Vec3(point.x + offset.x, point.y + offset.y, z));
}

// The depth of the clay nearest the camera: the smallest world z of its mesh's bounds.
float ClayFrontZ(const FaceView& view) {
    const Mesh* mesh = view.filter != nullptr ? view.filter->GetMesh() : nullptr;
    if (mesh == nullptr)
        return std::numeric_limits<float>::max();
    const Bounds& b = mesh->GetBounds();
    const Transform& t = view.GetTransform();
    float z = std::numeric_limits<float>::max();
    for (int corner = 0; corner < 8; ++corner)
        z = std::min(z, t.TransformPoint(b.GetCorner(corner)).z);
    return z;
}

// The ring goes on the camera's line through the target, just in front of the clay (which
// bulges past the points near the middle of the face), and is scaled with its distance: the
// same place and size on the screen, never cut by the head.
void PlaceTargetRing(SceneObject& ring, Vec3 target, const Camera* cam, float clayFront) {
    Transform& t = ring.GetTransform();
    t.SetParent(nullptr, true);
    const float depth = std::min(target.z, clayFront - kRingClearance);
    const Vec3 eye = cam != nullptr ? cam->GetTransform().GetPosition() : target;
    const float k =
        std::abs(target.z - eye.z) > 1e-4f ? (depth - eye.z) / (target.z - eye.z) : 1.0f;
    t.SetPosition(eye + (target - eye) * k);
    t.SetLocalScale(Vec3(StepController::kSculptPointScale * k));
}

void SetAlpha(MeshRenderer& rend, float a) {
    Rgba c = rend.GetMaterial().GetColor();
    c.a = a;
    rend.GetMaterial().SetColor(c);
}

}  // namespace

void StepController::InitSculpting() {
    GameData& data = GameData::Instance();
    FaceView* view = GetViewOrReport(curStep->index, "the head to sculpt");
    if (view == nullptr)
        return;
    curFace->CurView = view;
    curPoints.clear();
    // Both lists are filled together below; a second set-up of the level starts them afresh.
    data.ActivePoints->clear();
    FfdModifier* ffd = view->ffd3X3X3;
    if (ffd == nullptr) {
        Log::Write("steps: level " + std::to_string(CurrentLevelId()) +
                   ": the head to sculpt has no lattice; its points stay hidden");
        return;
    }

    if (data.IsGameDesigner) {
        // The designer poses every point freely and saves the result as the level's targets.
        for (FaceDeformationPoint* p : view->deformationPoints) {
            Transform& t = p->GetTransform();
            t.SetPosition(ffd->GetControlPointWorld(p->index));
            t.SetPosition(Halved(t.GetPosition()));
            const Vec3 at = t.GetPosition();
            p->offset = Vec3(at.x, at.y, 0);
            p->pointStartPos = at;
            p->canMove = true;
            p->GetGameObject().SetActive(true);
        }
        return;
    }

    if (curStep->faceContour != nullptr) {
        SceneObject& contour = Instantiate(*curStep->faceContour);
        contour.GetTransform().SetPosition(ContourPosition(*view));
        curContour = &contour;
        if (auto* rend = contour.GetComponent<MeshRenderer>()) {
            Tweens::To(
                rend, [rend] { return rend->GetMaterial().GetColor().a; },
                [rend](float a) { SetAlpha(*rend, a); }, kContourAlpha, kContourFadeTime);
        }
    }

    const bool halve = CurrentLevelId() != kUnhalvedLevelId;
    const float clayFront = ClayFrontZ(*view);
    for (FaceDeformationPoint* p : view->deformationPoints) {
        Transform& t = p->GetTransform();
        t.SetPosition(ffd->GetControlPointWorld(p->index));
        if (halve) {
            t.SetPosition(Halved(t.GetPosition()));
            p->offset = t.GetPosition();
        } else {
            // After the lump's step change `offset` holds the halved position: put the
            // template's back, or the first drag frame throws the lattice outward.
            p->offset = p->templateOffset;
        }
        p->offset.z = 0;
        const FaceDeformationTargetPoint* target = nullptr;
        for (const FaceDeformationTargetPoint& r : *data.TargetPoints) {
            if (r.index == p->index) {
                target = &r;
                break;
            }
        }
        // A level moves only some of the head's points (4, 6 or 8); a point without a target
        // record stays where it is and is hidden below, as one that starts on its target.
        p->targetPos = target != nullptr ? target->pos : t.GetPosition();
        p->pointStartPos = t.GetPosition();
        const bool movable = !SamePosition(t.GetPosition(), p->targetPos);
        p->GetGameObject().SetActive(movable);
        p->canMove = movable;
        if (!movable)
            continue;
        ChangeDeformationPointColor(*p);
        data.ActivePoints->push_back(p);
        if (p->targetPointRend != nullptr) {
            // The marker stays at the target in the world while its point shrinks and moves.
            Transform& marker = p->targetPointRend->GetTransform();
            marker.SetPosition(p->targetPos);
            marker.SetParent(nullptr, true);
            p->targetPointRend->GetGameObject().SetActive(false);
        }
        if (p->targetRing != nullptr) {
            // The ring shows the way from the start; it stays put in the world like the marker.
            PlaceTargetRing(*p->targetRing, p->targetPos, cam, clayFront);
            p->targetRing->SetActive(true);
        }
        p->rightPlace = false;
        curPoints.push_back(p);
    }

    // The outline shows the head the targets make, not a generic oval.
    if (SceneObject* contour = curContour.Get()) {
        auto* filter = contour->GetComponent<MeshFilter>();
        auto* rend = contour->GetComponent<MeshRenderer>();
        std::shared_ptr<Mesh> outline =
            BuildSculptOutline(*view, cam, ContourPosition(*view).z - 0.05f, kOutlineWidth);
        if (filter != nullptr && rend != nullptr && outline != nullptr) {
            Transform& ct = contour->GetTransform();
            ct.SetPosition(Vec3(0));
            ct.SetRotation(kIdentityQuat);
            ct.SetLocalScale(Vec3(1));
            filter->SetMesh(std::move(outline));
            Rgba c = kOutlineColor;
            c.a = rend->GetMaterial().GetColor().a;
            rend->GetMaterial().SetColor(c);
        }
    }
    if (curPoints.empty() || cam == nullptr)
        return;  // nothing to show the way to
    const FaceDeformationPoint& first = *curPoints.front();
    const Vec3 from = cam->WorldToScreenPoint(first.GetTransform().GetPosition());
    const Vec3 to = cam->WorldToScreenPoint(first.targetPos);
    if (data.needShowHints) {
        EventSystem::Instance().GameStepsEvents.HandTutorStateChange.Publish(
            true, Vec3(from.x, from.y, 0), Vec3(to.x, to.y, 0));
        sculptTutorHandShowed = true;
        ShowHintWithDelay(0.5f);
    }
}

Vec3 StepController::ContourPosition(const FaceView& view) const {
    // In front of the head, at the depth of its points, so the clay never hides the outline.
    Vec3 at = view.GetTransform().GetPosition();
    if (view.ffd3X3X3 != nullptr)
        at.z = view.ffd3X3X3->GetControlPointWorld(FfdLattice::Index(1, 1, 0)).z;
    return at;
}

float StepController::ChangeDeformationPointColor(FaceDeformationPoint& point) {
    const float d = glm::distance(point.GetTransform().GetPosition(), point.targetPos);
    const ColorGradient* gradient = GameData::Instance().DeformationPointsColorGradient;
    if (point.rend != nullptr && gradient != nullptr)
        point.rend->GetMaterial().SetColor(gradient->Evaluate(0.5f * d));
    if (point.targetPointRend != nullptr)
        SetAlpha(*point.targetPointRend, std::clamp(1.0f - 0.5f * d, 0.2f, 1.0f));
    return d;
}

void StepController::MovePointToTargetPos(FaceDeformationPoint& point) {
    Ref<FaceDeformationPoint> ref = &point;
    FfdModifier* lattice = curFace->CurView != nullptr ? curFace->CurView->ffd3X3X3 : nullptr;
    Ref<FfdModifier> ffd = lattice;
    // The lattice waits for the slide to end, then jumps to the point's place.
    Tweens::Sequence()
        .SetTarget(&point)
        .Append(DOMove(point.GetTransform(), point.targetPos, kSnapTime))
        .AppendCallback([ref, ffd] {
            FaceDeformationPoint* p = ref.Get();
            if (p == nullptr)
                return;
            if (p->connectEffect != nullptr)
                p->connectEffect->SetActive(true);
            auto& bus = EventSystem::Instance();
            bus.VibrationEvents.VibrateSelection.Publish();
            bus.SoundEvents.PlaySculptingPointMagnetSound.Publish();
            if (FfdModifier* f = ffd.Get()) {
                for (int j : p->pointsToMoveIndexes)
                    SetLatticeFromPoint(*f, j, p->GetTransform().GetPosition(), p->offset);
            }
            p->rightPlace = true;
        })
        .AppendInterval(kEffectTime)
        .AppendCallback([ref] {
            FaceDeformationPoint* p = ref.Get();
            if (p != nullptr && p->connectEffect != nullptr)
                p->connectEffect->SetActive(false);
        });
}

void StepController::SculptingControls() {
    GameData& data = GameData::Instance();
    auto& bus = EventSystem::Instance();

    if (Input::GetMouseButtonDown()) {
        if (cam == nullptr)
            return;
        const Ray ray = cam->ScreenPointToRay(Input::GetMousePosition());
        if (!Physics::Raycast(ray, _hit, kPressRayLength, deformPointsMask))
            return;
        FaceDeformationPoint* point = _hit.collider != nullptr
                                          ? _hit.collider->GetComponent<FaceDeformationPoint>()
                                          : nullptr;
        if (point == nullptr)
            return;  // something else on the points' layer
        if (sculptTutorHandShowed) {
            sculptTutorHandShowed = false;
            bus.GameStepsEvents.HandTutorStateChange.Publish(false, Vec3(0), Vec3(0));
        }
        if (!firstItemPlaced) {
            firstItemPlaced = true;
            bus.GameStepsEvents.HitLblChangeState.Publish(false, std::string());
        }
        curDeformPoint = point;
        point->rightPlace = false;
        if (point->targetPointRend != nullptr)
            point->targetPointRend->GetGameObject().SetActive(true);
        for (FaceDeformationPoint* other : curPoints)
            if (other != point)
                DOScale(other->GetTransform(), 0.0f, kScaleTime);
        bus.VibrationEvents.VibrateSelection.Publish();
        ++touchedPoints;
        if (touchedPoints > static_cast<int>(data.ActivePoints->size()) / 2 &&
            !stepDoneButtonShowed)
            ShowStepDoneButtonWithDelay(1.0f);
        if (!point->canMove) {
            curDeformPoint = nullptr;
            return;
        }
        tapPoint = Input::GetMousePosition3();
    }

    if (Input::GetMouseButtonUp()) {
        if (FaceDeformationPoint* point = curDeformPoint.Get()) {
            if (ChangeDeformationPointColor(*point) < kSnapDistance)
                MovePointToTargetPos(*point);
            deltaMove = Vec3(0);
            if (point->targetPointRend != nullptr)
                point->targetPointRend->GetGameObject().SetActive(false);
            for (FaceDeformationPoint* other : curPoints)
                if (other != point)
                    DOScale(other->GetTransform(), kSculptPointScale, kScaleTime);
            curDeformPoint = nullptr;
        }
        return;
    }

    if (!Input::GetMouseButton())
        return;
    const Vec2 screen = Camera::GetScreenSize();
    curMousePoint = Input::GetMousePosition3();
    deltaMove = Vec3((curMousePoint.x - tapPoint.x) / screen.x * kDragPerScreen,
                     (curMousePoint.y - tapPoint.y) / screen.y * kDragPerScreen, 0);
    FaceDeformationPoint* point = curDeformPoint.Get();
    if (point == nullptr)
        return;
    FfdModifier* ffd = curFace->CurView != nullptr ? curFace->CurView->ffd3X3X3 : nullptr;
    Transform& t = point->GetTransform();
    // Once per listed lattice point: a point tied to n of them moves n times the drag.
    for (int j : point->pointsToMoveIndexes) {
        const Vec3 next = t.GetPosition() + deltaMove;
        if (glm::distance(next, point->pointStartPos) >= kDragLimit)
            continue;
        const float x = cam != nullptr ? cam->WorldToScreenPoint(next).x : 0.0f;
        if (!(x > 0.0f && x < screen.x))
            continue;
        t.SetPosition(next);
        if (ffd != nullptr)
            SetLatticeFromPoint(*ffd, j, next, point->offset);
    }
    ChangeDeformationPointColor(*point);
    tapPoint = curMousePoint;
}

}  // namespace Kelvara
