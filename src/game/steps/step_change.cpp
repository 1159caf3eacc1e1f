// The step change: the player pressed the step-done button. Scores the step that ends, hands
// the head's mesh on to the next face view and sets up the next step, by the type of the step
// that ends.

#include <string>

#include "engine/geom/material.h"
#include "engine/geom/mesh.h"
#include "engine/geom/mesh_deform.h"
#include "engine/geom/paint.h"
#include "engine/physics/physics.h"
#include "engine/runtime/app.h"
#include "engine/tween/tween.h"
#include "game/data/level.h"
#include "game/data/spray.h"
#include "game/head/face.h"
#include "game/state/event_system.h"
#include "game/state/game_data.h"
#include "game/steps/step_controller.h"
#include "game/steps/step_scores.h"

namespace Kelvara {

namespace {

// Gives -1 when no level is set, so the log lines built with it can be written in any state.
int LevelId() {
    const Level* level = GameData::Instance().CurrentLevel;
    return level != nullptr ? level->id : -1;
}

// The mesh a view shows now, with any change still waiting in its stack applied first.
std::shared_ptr<Mesh> TakeShownMesh(FaceView& view) {
    if (view.modObj != nullptr)
        view.modObj->Apply();
    // A view without a filter gives null. Both callers then skip the mesh hand-over but still go
    // on to the next step.
    return view.filter != nullptr ? view.filter->GetSharedMesh() : nullptr;
}

}  // namespace

// Checks the range as a signed int before the cast to size_t, so a negative index fails here
// instead of turning into a huge one. An empty slot counts as missing too. The callers ask before
// they change anything, which is what makes a null result leave the step playable. curFace must
// already be set.
FaceView* StepController::GetViewOrReport(int i, const char* what) {
    const auto& views = curFace->Views;
    if (i >= 0 && i < static_cast<int>(views.size()) && views[size_t(i)] != nullptr)
        return views[size_t(i)];
    Log::Write("steps: level " + std::to_string(LevelId()) + " has no face view " +
               std::to_string(i) + " (" + what + "); the step stays as it is");
    return nullptr;
}

// For a level of 4 steps, step 2 passes because 3 < 4, and step 3 fails. Callers run this before
// their first change, since a step half torn down could not be played on.
bool StepController::HasStepAfter(int i) {
    const Level* level = GameData::Instance().CurrentLevel;
    if (level != nullptr && i + 1 < static_cast<int>(level->steps.size()))
        return true;
    Log::Write("steps: level " + std::to_string(LevelId()) + " has no step after step " +
               std::to_string(i) + "; the step stays as it is");
    return false;
}

// Has no check of its own: CurrentLevel and the step at i + 1 must exist. Only the shared pointer
// moves here; curStep still names the ending step until the caller copies the new value into it.
void StepController::AdvanceSharedState(int i) {
    GameData& data = GameData::Instance();
    data.CurStep = &data.CurrentLevel->steps[size_t(i + 1)];
}

// Must run before a new step's hint is decided: ChangeFromSculpting tests hintShowed, and a flag
// left over from the sculpting hint would suppress the painting one.
void StepController::ClearFlags() {
    stepDoneButtonShowed = false;
    hintShowed = false;
}

void StepController::ChangeGameStep() {
    if (!started || curStep == nullptr) {
        Log::Write("steps: a step change before play started; ignored");
        return;
    }
    // The level finish has begun: a second press must not start it again.
    if (levelFinished_)
        return;
    // Read once, before the handlers move curStep, so that i keeps meaning the step that ends and
    // i + 1 the one that follows.
    const int i = curStep->index;
    switch (curStep->type) {
        case StepType::fromBoxToSphere:
            ChangeFromBoxToSphere(i);
            break;
        case StepType::sculpting:
            ChangeFromSculpting(i);
            break;
        case StepType::painting:
            ChangeFromPainting(i);
            break;
        case StepType::placeItems:
            ChangeFromPlaceItems(i);
            break;
    }
}

// Both views and the following step are looked up before the first event goes out, so an early
// return leaves the lump as it was. This step type gets no score.
void StepController::ChangeFromBoxToSphere(int i) {
    GameData& data = GameData::Instance();
    if (!HasStepAfter(i))
        return;
    FaceView* box = GetViewOrReport(i, "the lump");
    // The second lookup runs only if the first succeeded. A failure therefore logs one line, and a
    // null next covers both cases.
    FaceView* next = box != nullptr ? GetViewOrReport(i + 1, "the head to sculpt") : nullptr;
    if (next == nullptr)
        return;
    auto& steps = EventSystem::Instance().GameStepsEvents;
    steps.StepDoneButtonChangeState.Publish(false, false);
    steps.HitLblChangeState.Publish(false, std::string());

    std::shared_ptr<Mesh> mesh = TakeShownMesh(*box);
    box->GetGameObject().SetActive(false);
    if (mesh == nullptr)
        Log::Write("steps: the lump's face view has no mesh to hand on");
    if (mesh != nullptr && next->filter != nullptr)
        next->filter->SetMesh(mesh);
    if (mesh != nullptr && next->modObj != nullptr) {
        // The stack's source and working mesh both become the lump's result, so later deformation
        // starts from the shape the player made. MeshUpdated follows once both are in place.
        next->modObj->SetSourceMesh(mesh);
        next->modObj->SetWorkingMesh(mesh);
        next->modObj->MeshUpdated();
    }

    if (next->ffd3X3X3 == nullptr && !next->deformationPoints.empty())
        Log::Write("steps: the head to sculpt has points but no lattice; the points stay hidden");
    for (FaceDeformationPoint* p : next->deformationPoints) {
        if (p == nullptr || next->ffd3X3X3 == nullptr)
            continue;
        Transform& t = p->GetTransform();
        t.SetPosition(next->ffd3X3X3->GetControlPointWorld(p->index));
        const Vec3 at = t.GetPosition();
        // Halves the distance to the world's z axis and keeps the depth. A control point at (0.8,
        // -0.4, 1.2) puts the handle at (0.4, -0.2, 1.2) with offset (0.4, -0.2, 0), so handle
        // plus offset gives the control point back. Changing the 0.5 breaks that: the offset
        // equals the shift only at one half.
        t.SetPosition(Vec3(at.x - 0.5f * at.x, at.y - 0.5f * at.y, at.z));
        const Vec3 halved = t.GetPosition();
        p->offset = Vec3(halved.x, halved.y, 0);
        p->GetGameObject().SetActive(true);
    }
    next->GetGameObject().SetActive(true);

    AdvanceSharedState(i);
    curStep = data.CurStep;
    ClearFlags();
    // A sculpting step after the lump gets its full set-up (targets, outline, active points,
    // tutor); without it the step could never be scored.
    if (curStep->type == StepType::sculpting)
        InitSculpting();
}

void StepController::ChangeFromSculpting(int i) {
    GameData& data = GameData::Instance();
    if (!HasStepAfter(i))
        return;
    FaceView* sculpted = GetViewOrReport(i, "the sculpted head");
    FaceView* next = sculpted != nullptr ? GetViewOrReport(i + 1, "the head to paint") : nullptr;
    if (next == nullptr)
        return;
    // This reference keeps naming the sculpting step after AdvanceSharedState has moved the shared
    // pointer on.
    Step& ending = *curStep;
    auto& bus = EventSystem::Instance();
    bus.GameStepsEvents.StepDoneButtonChangeState.Publish(false, true);
    if (data.IsGameDesigner)
        bus.UiEvents.TurnOnOffSavePointsButton.Publish(false);
    firstItemPlaced = false;
    // Scored while the points are still as the player left them. ActivePoints is dereferenced here
    // and again for the rings below, so it must be set by now.
    ending.score = StepScores::Sculpting(*data.ActivePoints);

    std::shared_ptr<Mesh> mesh = TakeShownMesh(*sculpted);
    sculpted->GetGameObject().SetActive(false);
    if (mesh != nullptr && next->filter != nullptr)
        next->filter->SetMesh(mesh);
    // Filter and collider get the same mesh, so the head that is drawn and the head that rays can
    // hit keep one shape.
    if (mesh != nullptr && next->meshCol != nullptr)
        next->meshCol->SetMesh(mesh);
    next->GetGameObject().SetActive(true);

    AdvanceSharedState(i);
    ClearFlags();

    // The target rings stay in the world, outside the view just hidden: they go with the step.
    for (FaceDeformationPoint* p : *data.ActivePoints) {
        if (p != nullptr && p->targetRing != nullptr)
            p->targetRing->SetActive(false);
    }
    if (curContour != nullptr) {
        SceneObject* contour = curContour;
        // The contour goes with this step: nothing may point at it once it is destroyed.
        curContour = nullptr;
        if (auto* rend = contour->GetComponent<MeshRenderer>()) {
            // Fades from the material's present alpha to 0 in 0.3 seconds. The callbacks hold
            // plain pointers to the renderer and the contour, so the object has to outlive the
            // fade; that is why it is destroyed only on completion.
            Tweens::To(
                rend, [rend] { return rend->GetMaterial().GetColor().a; },
                [rend](float a) {
                    // The colour is read back on each update and only its alpha replaced, which
                    // leaves the tint alone.
                    Rgba c = rend->GetMaterial().GetColor();
                    c.a = a;
                    rend->GetMaterial().SetColor(c);
                },
                0.0f, 0.3f)
                .OnComplete([contour] {
                    contour->SetActive(false);
                    Destroy(*contour);
                });
        } else {
            contour->SetActive(false);
            Destroy(*contour);
        }
    }

    // Has to come before the colour panel is asked for: ShowColorPickPanel sends curStep's
    // targetIndex, which would otherwise be the sculpting step's.
    curStep = data.CurStep;
    ShowColorPickPanel(true, false);
    // A step's index is its place in the level, so the view at the new step's index is `next`.
    curFace->CurView = next;
    if (next->painCounter != nullptr && next->filter != nullptr)
        next->painCounter->SetMaskMesh(next->filter->GetMesh());
    if (!hintShowed && data.needShowHints)
        ShowHintWithDelay(0.5f);
}

// The painted head stays in use, since the items go on the same view. Hence no view lookup and no
// mesh hand-over, only the check for a following step.
void StepController::ChangeFromPainting(int i) {
    GameData& data = GameData::Instance();
    if (!HasStepAfter(i))
        return;
    Step& ending = *curStep;
    colorChoosed = false;
    ShowPaintProgressBar(false);
    ClearFlags();
    if (ending.spray != nullptr) {
        Destroy(ending.spray->GetGameObject());
        // The step record outlives the can, so its pointer is cleared along with the object.
        ending.spray = nullptr;
    }
    auto& bus = EventSystem::Instance();
    bus.GameStepsEvents.StepDoneButtonChangeState.Publish(false, true);
    bus.GameStepsEvents.HitLblChangeState.Publish(false, std::string());
    bus.SoundEvents.StopSpraySound.Publish();
    ending.score = StepScores::Painting(ending, lastPaintFillAmount);

    AdvanceSharedState(i);
    curStep = data.CurStep;
    // Turns the head back to zero rotation over half a second; the items are spawned without
    // waiting for it.
    if (curFace->CurView != nullptr)
        DORotate(curFace->CurView->GetTransform(), Vec3(0, 0, 0), 0.5f);
    SpawnPlaceAbles(curStep->placeAbleType);
    if (data.needShowHints)
        ShowHintWithDelay(0.5f);
    canMovePlaceables = true;
}

void StepController::ChangeFromPlaceItems(int i) {
    GameData& data = GameData::Instance();
    auto& bus = EventSystem::Instance();
    Step& ending = *curStep;
    bus.GameStepsEvents.StepDoneButtonChangeState.Publish(false, true);
    firstItemPlaced = false;
    HidePlaceableChoices();
    ending.score = StepScores::PlaceItems(ending);

    // Tested here rather than through HasStepAfter, because running out of steps is the normal end
    // of a level and not worth a log line. With 5 steps and i = 4, 5 < 5 is false and the finish
    // starts.
    const bool hasNext =
        data.CurrentLevel != nullptr && i + 1 < static_cast<int>(data.CurrentLevel->steps.size());
    if (!hasNext) {
        canMovePlaceables = false;
        // Set before the event is published, so a step change requested by one of its handlers is
        // already ignored. The score is stored by then, and curStep stays on the last step.
        levelFinished_ = true;
        bus.MainEvents.StartFinishActions.Publish();
        return;
    }
    // Done before SpawnPlaceAbles brings in the next step's items, so that it deals with the ones
    // already there.
    FreezePlacedItems();
    ClearFlags();
    bus.GameStepsEvents.StepDoneButtonChangeState.Publish(false, true);
    bus.GameStepsEvents.HitLblChangeState.Publish(false, std::string());
    AdvanceSharedState(i);
    curStep = data.CurStep;
    SpawnPlaceAbles(curStep->placeAbleType);
    // Whether or not hints are on: the label itself shows only when they are.
    ShowHintWithDelay(0.5f);
    canMovePlaceables = true;
}

}  // namespace Kelvara
