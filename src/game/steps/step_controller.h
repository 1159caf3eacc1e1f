#pragma once
// StepController: plays the steps of the current level. It starts when the player has closed
// the level's first task panel (MainEvents.GameStarted), runs the controls of the current
// step's type every frame, and on GameStepsEvents.ChangeGameStep scores the finished step,
// hands the head's mesh on to the next face view, sets up the next step and, after the last
// one, starts the level finish.
//
// One file per concern: step_controller.cpp (subscriptions, start, per-frame dispatch, the
// shared delayed requests), step_change.cpp (the step change), step_scores.h (the scores),
// box_to_sphere.cpp, sculpting.cpp, painting.cpp, placeable_spawning.cpp, place_items.cpp,
// step_reset.cpp (the step types).
//
// Ownership: the controller points at the level's records (GameData's), the face views and the
// objects it made (contour, spray can); all of them belong to the scene or to the content and
// die with the scene, as the controller does. The delayed requests are tweens targeted at the
// controller, so they die with it too.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/base/math.h"
#include "engine/geom/material.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween.h"
#include "game/data/placeable_type.h"
#include "game/state/subscriptions.h"
#include "game/steps/spray_box.h"

namespace Kelvara {

class Step;
class Face;
class FaceView;
class FaceDeformationPoint;
class PlayceableView;
class Placeable;
class Camera;
class Spray;

class StepController : public ComponentT<StepController, Behaviour> {
public:
    // Fields in declaration order. Screen positions are pointer pixels from the bottom left.
    Material hintTransparentMaterial;  // authored: see-through copies of the feature hints
    Step* curStep = nullptr;           // always GameData.CurStep after a start or step change
    Face* curFace = nullptr;           // GameData.CurFace
    bool started = false;
    Camera* cam = nullptr;
    bool stepDoneButtonShowed = false;
    bool hintShowed = false;
    Vec3 tapPoint{0, 0, 0};       // at the press, then at the previous frame of a drag
    Vec3 curMousePoint{0, 0, 0};  // this frame
    float deltaY = 0;             // this frame's vertical drag, as a fraction of the screen
    Vec3 deltaMove{0, 0, 0};
    RaycastHit _hit;
    uint32_t deformPointsMask = 0;
    Ref<FaceDeformationPoint> curDeformPoint;
    Ref<SceneObject> curContour;
    bool colorChoosed = false;
    int touchedPoints = 0;
    bool sculptTutorHandShowed = false;  // a sliding tutorial hand is on screen, in any step
    Vec3 screenBoundsMax{0, 0, 0};
    Vec3 screenBoundsMin{0, 0, 0};
    uint32_t placeAbleItemMask = 0;
    Ref<PlayceableView> curPlaceable;
    uint32_t faceMask = 0;
    bool canMovePlaceables = false;
    uint32_t placedMask = 0;
    float lastPaintFillAmount = 0;
    float placeItemsYOffset = 200;
    Ref<PlayceableView> hintEyes;
    Ref<PlayceableView> hintNose;
    Ref<PlayceableView> hintMouth;
    bool firstItemPlaced = false;
    bool infinityHandShowing = false;
    std::vector<FaceDeformationPoint*> curPoints;
    // The spray can's room over the head, taken when the can is made (see spray_box.h).
    SprayBox sprayBox;
    bool hasSprayBox = false;

    // The box-to-sphere limits of the spherify percentage, and the drag gain per screen.
    static constexpr float kSpherifyMin = -50.0f;
    static constexpr float kSpherifyMax = 170.0f;
    static constexpr float kSpherifyPerScreen = 200.0f;
    // The scale a sculpting point is shown at; the others shrink from it while one is held.
    static constexpr float kSculptPointScale = 0.3f;
    // The depth at which the spray can's box is measured from the camera.
    static constexpr float kScreenBoundsDepth = -3.63f;

    // Lifecycle.
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // Handlers, subscribed in this order.
    void StartLogic();
    void ChangeGameStep();
    void ChoseColorToPaint(Rgba curColor, Rgba darkerColor, int buttonIndex);
    void ResetStep();

    // Shared operations of the step controls.
    void ShowStepDoneButtonWithDelay(float delay);
    // The hint text is the one of the step current when the wait ends.
    void ShowHintWithDelay(float delay);
    void ShowColorPickPanel(bool show, bool fromReset);
    void ShowPaintProgressBar(bool show);

    // The controls of each step type, run by Update.
    void BoxToSphereControls();
    void SculptingControls();
    void PaintControls();
    void PlaceItemsControls();

    // Set-ups the step change and the start call into.
    void InitSculpting();
    // The first level's hand over the lump, from the start of the box step to the first press.
    void ShowBoxTutorHand();
    // Puts a new can in front of the head's centre and takes its room over the head.
    void PlaceSprayOverHead(Spray& spray);
    // Recolours the point and its target marker by their distance, which it returns.
    float ChangeDeformationPointColor(FaceDeformationPoint& point);
    // The snap: the point slides onto its target, then its lattice points jump after it.
    void MovePointToTargetPos(FaceDeformationPoint& point);
    void SpawnPlaceAbles(PlaceableType type);
    // The place-items parts of the step change that work on the feature items.
    void HidePlaceableChoices();
    void FreezePlacedItems();

    // True once the last step has started the level finish; nothing else of the play runs.
    bool IsLevelFinished() const { return levelFinished_; }

private:
    // The step reset, by the type of the step being reset.
    void ResetSculpting();
    void ResetPainting();
    void ResetPlaceItems();
    void ChangeFromBoxToSphere(int i);
    void ChangeFromSculpting(int i);
    void ChangeFromPainting(int i);
    void ChangeFromPlaceItems(int i);
    // False, with one log line naming the level, when the level has no step after `i`.
    bool HasStepAfter(int i);
    // GameData.CurStep = the step after `i` (checked with HasStepAfter).
    void AdvanceSharedState(int i);
    void ClearFlags();
    // The face view at `i`, or none with one log line naming the level.
    FaceView* GetViewOrReport(int i, const char* what);
    // Where the sculpting outline goes: over the head, at the depth of its points.
    Vec3 ContourPosition(const FaceView& view) const;

    // Feature items: creation and registration, the slots, the place-items stages.
    Placeable* AddPlaceable(PlaceableType type, int index, std::optional<int> browIndex);
    void PutInSlot(Placeable& item, int slot);
    bool PlaceItemsDesignerKeys(bool shift);  // false: this frame's handling ends
    void PickPlaceable();
    void OnPlaceablePicked(PlayceableView* picked);
    void MakeHintGhost(PlayceableView& held);
    void DragPlaceable(PlayceableView& held);
    void PutEarsOnSides(PlayceableView& held, float y);
    void ReturnEarParts(PlayceableView& held);
    void DropPlaceable(PlayceableView& held);
    void PlaceOnFace(PlayceableView& held, const RaycastHit& hit);

    Subscriptions subscriptions;
    bool levelFinished_ = false;
    bool reportedMissingBoxView_ = false;
    // The ear parts' way back beside their item (left, right): one tween each at a time, so
    // a drag off the head does not start a new one every frame.
    Tween earReturns_[2];
};

}  // namespace Kelvara
