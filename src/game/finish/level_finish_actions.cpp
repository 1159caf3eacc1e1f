#include "game/finish/level_finish_actions.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/base/screen.h"
#include "engine/geom/mesh.h"
#include "engine/physics/physics.h"
#include "engine/scene/camera.h"
#include "engine/tween/tween.h"
#include "game/data/prefabs.h"
#include "game/finish/character.h"
#include "game/finish/finish_framing.h"
#include "game/finish/part_animator.h"
#include "game/head/face.h"
#include "game/head/placeable_view.h"
#include "game/state/event_system.h"
#include "game/state/game_data.h"

namespace Kelvara {

namespace {

// Keeps the feature where it is on the face while it becomes part of the head's tree, so it
// turns and bobs with the head.
void AttachToView(PlayceableView* feature, FaceView& view) {
    if (feature != nullptr)
        feature->GetTransform().SetParent(&view.GetTransform(), true);
}

// Null when there is no current face or the face has no current view; both spawn paths check for
// it.
FaceView* CurrentView() {
    Face* face = GameData::Instance().GetCurFace();
    return face != nullptr ? face->CurView : nullptr;
}

}  // namespace

// The mask has to be ready before the event can arrive, because SpawnCharacter's casts use it to
// look for the head alone.
void LevelFinishActions::OnEnable() {
    faceMask = Layers::GetMask({"Face"});
    EventSystem::Instance().MainEvents.StartFinishActions.Subscribe(
        this, &LevelFinishActions::StartFinishActions);
}

void LevelFinishActions::OnDisable() {
    EventSystem::Instance().MainEvents.StartFinishActions.Unsubscribe(
        this, &LevelFinishActions::StartFinishActions);
}

// The painting limit is exclusive: a score of exactly 0.19f does not count, while 0.01 is enough
// for another step type.
bool LevelFinishActions::IsStepComplete(const Step& step) {
    return step.type == StepType::painting ? step.score > 0.19f : step.score > 0;
}

// Despite its name, extentY is half the height. For a box from -1 to 1 in x and y it is 1, so the
// upper casts start at y = 0.5, the lower ones at about -0.92, and x is 1.5 or -1.5. The order of
// the four results matters, since SpawnCharacter pairs them by index with directions and limbs.
std::array<Vec3, 4> LevelFinishActions::SideCastOrigins(Vec3 min, Vec3 max, float z) {
    const float extentY = (max.y - min.y) * 0.5f;
    const float upper = max.y - extentY / 2;
    const float lower = min.y + extentY / 12;
    return {Vec3(max.x + kCastStandOff, upper, z), Vec3(max.x + kCastStandOff, lower, z),
            Vec3(min.x - kCastStandOff, upper, z), Vec3(min.x - kCastStandOff, lower, z)};
}

// Without a mesh both corners become the view's position, a box of no size, so callers still get
// usable numbers.
void LevelFinishActions::WorldBounds(FaceView& view, bool recalculate, Vec3& min, Vec3& max) {
    const Mesh* mesh = view.filter != nullptr ? view.filter->GetMesh() : nullptr;
    if (mesh == nullptr) {
        min = max = view.GetTransform().GetPosition();
        return;
    }
    // Measured again beside the mesh, not stored in it: storing marks the mesh changed, and the
    // paint surface and collider's tree built from it would be built again for nothing.
    const Bounds bounds =
        recalculate ? Bounds::FromPoints(mesh->GetPositions()) : mesh->GetBounds();
    // The mesh's bounds are its own; the head stands where its view stands, not at the origin.
    const Transform& t = view.GetTransform();
    // The transform can swap the corners along an axis, for example after a half turn or with a
    // negative scale, so the smaller and larger values are sorted out again per axis.
    const Vec3 a = t.TransformPoint(bounds.GetMin());
    const Vec3 b = t.TransformPoint(bounds.GetMax());
    min = glm::min(a, b);
    max = glm::max(a, b);
}

void LevelFinishActions::StartFinishActions() {
    GameData& data = GameData::Instance();
    const Level* level = data.CurrentLevel;
    if (level == nullptr) {
        Log::Write("finish: the level finish started without a level; nothing to show");
        return;
    }
    // One show per level: a second start would build a second body on the same head.
    if (started) {
        Log::Write("finish: the level finish is already running; the second start is ignored");
        return;
    }
    started = true;
    auto& ui = EventSystem::Instance().UiEvents;

    TweenSequence show = Tweens::Sequence().SetTarget(this);
    ui.HideMainScreen.Publish();
    if (level->isCelebrity) {
        // Where the close-up starts from: the camera is already on its way when it is framed.
        const Vec3 rigStart = data.Cam ? data.Cam->GetTransform().GetLocalPosition() : Vec3(0);
        SpawnCelebCharacter();
        // Once the hair has dropped onto the head: it starts high above it.
        Tweens::Sequence()
            .SetTarget(this)
            .AppendInterval(kHairSeconds)
            .AppendCallback([this, rigStart] { FrameCharacter(rigStart); });
    } else {
        SpawnCharacter();
        FrameCharacter(data.Cam ? data.Cam->GetTransform().GetLocalPosition() : Vec3(0));
    }

    show.AppendInterval(kStartPause);
    if (!level->isCelebrity) {
        Transform* pivot = data.Cam ? data.Cam->GetTransform().GetParent() : nullptr;
        if (pivot != nullptr) {
            show.Append(DORotate(*pivot, Vec3(0, 360, 0), kTurnSeconds, RotateMode::WorldAxisAdd));
        } else {
            // Nothing to turn: the results keep their times all the same.
            Log::Write("finish: the camera rig has no pivot to turn about; the turn is skipped");
            show.AppendInterval(kTurnSeconds);
        }
    }
    show.AppendCallback([] {
        auto& bus = EventSystem::Instance().UiEvents;
        bus.LevelCompleteTaskPanelStateChange.Publish(true);
        bus.CoinsPanelStateChange.Publish(true);
    });
    show.AppendInterval(kMarksPause);
    for (const Step& step : level->steps)
        ui.LevelCompleteTaskStepUpdate.Publish(show, IsStepComplete(step), step);
    show.AppendCallback(
        [] { EventSystem::Instance().UiEvents.ShowCoinsEffectsAtEndOfLevel.Publish(); });
    show.AppendInterval(kCoinsToScreen);
    show.AppendCallback([] { EventSystem::Instance().UiEvents.ShowLevelCompleteScreen.Publish(); });
    show.Play();
}

// Casts from both sides onto the head to learn where the limbs touch it, then hangs the head on
// the new body's armature. It needs a current level, which StartFinishActions has checked.
void LevelFinishActions::SpawnCharacter() {
    GameData& data = GameData::Instance();
    const Level& level = *data.CurrentLevel;
    FaceView* view = CurrentView();
    if (view == nullptr) {
        Log::Write("finish: level " + std::to_string(level.id) +
                   " has no current face view; no character is made");
        return;
    }
    // The features join the head before the head joins the armature, so they travel with it. They
    // stay attached even when no body is made further down.
    AttachToView(view->eyes, *view);
    if (level.haveNose)
        AttachToView(view->nose, *view);
    AttachToView(view->mouth, *view);
    if (level.haveEars)
        AttachToView(view->ears, *view);

    Vec3 min, max;
    // The box is measured from the present vertices, because the casts start just 0.5 outside it
    // and an outdated box could put a start inside the head.
    WorldBounds(*view, true, min, max);
    const float z = (min.z + max.z) * 0.5f;
    const std::array<Vec3, 4> origins = SideCastOrigins(min, max, z);
    const std::array<Vec3, 4> directions = {Vec3(-1, 0, 0), Vec3(-1, 0, 0), Vec3(1, 0, 0),
                                            Vec3(1, 0, 0)};
    std::array<Vec3, 4> points{};
    int found = 0;
    // Hits are packed in the order found, so points matches the limbs by index only when all four
    // casts hit. If the second cast missed, the third hit would land in points[1]; the count check
    // below turns such a case away.
    for (size_t i = 0; i < origins.size(); ++i) {
        RaycastHit hit;
        if (Physics::SphereCast(origins[i], kCastRadius, directions[i], hit, kCastDistance,
                                faceMask))
            points[size_t(found++)] = hit.point;
    }
    // A side that misses the head leaves a limb with nowhere to go: no body at all then.
    if (found < 4)
        return;

    const SceneObject* prefab = data.Prefabs != nullptr ? data.Prefabs->characterPrefab : nullptr;
    if (prefab == nullptr) {
        Log::Write("finish: there is no character template; the head stays on the table");
        return;
    }
    SceneObject& obj = Instantiate(*prefab);
    Character* body = obj.GetComponent<Character>();
    if (body == nullptr || body->armature == nullptr || body->leftArm == nullptr ||
        body->rightArm == nullptr || body->leftLeg == nullptr || body->rightLeg == nullptr) {
        Log::Write("finish: the character template lacks its rig; the head stays on the table");
        // The copy is already in the scene by now, so it has to be removed again.
        Destroy(obj);
        return;
    }
    body->SetBodyColor(data.CurrentColor);
    // The switch name is built from the enum's number: a value of 2 turns on "Emotion2".
    const int n = static_cast<int>(level.emotionType);
    if (body->anim != nullptr)
        body->anim->SetBool("Emotion" + std::to_string(n), true);
    // The points are world positions in cast order: +x upper, +x lower, -x upper, -x lower. The
    // body's left is thus the +x side.
    body->leftArm->GetTransform().SetPosition(points[0]);
    body->leftLeg->GetTransform().SetPosition(points[1]);
    body->rightArm->GetTransform().SetPosition(points[2]);
    body->rightLeg->GetTransform().SetPosition(points[3]);
    // Keeping the world pose leaves the head where the casts met it, so the limbs still touch its
    // surface.
    view->GetTransform().SetParent(&body->armature->GetTransform(), true);

    // The table's target is an absolute height: with the lower left point at y = 2 it moves to
    // -2.26.
    if (SceneObject* table = data.Table.Get()) {
        DOMoveY(table->GetTransform(), points[3].y - kTableDrop, kTableSeconds);
        table->SetActive(true);
    }
    characterMade = true;
    emotion = level.emotionType;
    character = &obj;
}

void LevelFinishActions::FrameCharacter(Vec3 rigStart) {
    GameData& data = GameData::Instance();
    const SceneObject* obj = character.Get();
    Transform* rig = data.Cam ? &data.Cam->GetTransform() : nullptr;
    const Transform* pivot = rig != nullptr ? rig->GetParent() : nullptr;
    const Camera* cam = Camera::Main();
    if (obj == nullptr || pivot == nullptr || cam == nullptr)
        return;
    if (const Character* body = obj->GetComponent<Character>()) {
        const Vec3 to = FramedCameraPosition(
            MeasureCharacter({obj}, {body->leftArm, body->rightArm}, *pivot), rigStart,
            cam->fieldOfView, Camera::GetScreenSize(), Screen::GetSafeInsets());
        // Done within the pause before the turn, so the turn circles at the new distance.
        DOLocalMove(*rig, to, kFrameSeconds);
        return;
    }
    // A celebrity: the close-up it moves the camera by is kept when the body fits it, and
    // backed off from when it does not. Added to that move, as the head may stand apart.
    const CelebCharacter* celeb = obj->GetComponent<CelebCharacter>();
    FaceView* view = CurrentView();
    if (celeb == nullptr)
        return;
    const Vec3 closeUp = rigStart + (celeb->hair != nullptr ? celeb->camOffset : Vec3(0));
    const FinishFraming reach =
        MeasureCharacter({obj, view != nullptr ? &view->GetGameObject() : nullptr}, {}, *pivot);
    const Vec3 to = FramedCameraPosition(reach, closeUp, cam->fieldOfView, Camera::GetScreenSize(),
                                         Screen::GetSafeInsets());
    if (glm::length(to - closeUp) > 1e-4f)
        DOBlendableMoveBy(*rig, to - closeUp, celeb->camMoveTime);
}

// Stands a whole body under the head, measured from the mesh's stored bounds. No emotion is
// switched on here, so emotion stays empty.
void LevelFinishActions::SpawnCelebCharacter() {
    GameData& data = GameData::Instance();
    const Level& level = *data.CurrentLevel;
    FaceView* view = CurrentView();
    if (view == nullptr || level.celebChar == nullptr) {
        Log::Write("finish: celebrity level " + std::to_string(level.id) +
                   " has no face view or no celebrity; no character is made");
        return;
    }
    Vec3 min, max;
    WorldBounds(*view, false, min, max);
    SceneObject& obj = Instantiate(*level.celebChar);
    CelebCharacter* celeb = obj.GetComponent<CelebCharacter>();
    if (celeb == nullptr) {
        Log::Write("finish: the celebrity template \"" + level.celebCharName +
                   "\" is not a celebrity; it is left out");
        Destroy(obj);
        return;
    }
    // With the head's bottom at y = 1 and a charHeight of 3, the body's origin goes to y = -2.
    const float feetY = min.y - celeb->charHeight;
    obj.GetTransform().SetPosition(Vec3(0, feetY, celeb->zOffset));
    characterMade = true;
    character = &obj;
    // The body stands where the table is: the table goes down out of its way, as it does for
    // the regular character.
    if (SceneObject* table = data.Table.Get()) {
        DOMoveY(table->GetTransform(), feetY - kTableDrop, kTableSeconds);
        table->SetActive(true);
    }
    // Without hair the method ends here: the body stands and is recorded, but the features, the
    // head's parent and the camera are left as they were.
    if (celeb->hair == nullptr)
        return;

    DOMoveY(celeb->hair->GetTransform(), max.y + celeb->hairYOffset, kHairSeconds);
    // All four features are attached without asking haveNose or haveEars; AttachToView skips a
    // null one.
    AttachToView(view->eyes, *view);
    AttachToView(view->nose, *view);
    AttachToView(view->mouth, *view);
    AttachToView(view->ears, *view);
    if (celeb->headParent != nullptr)
        view->GetTransform().SetParent(celeb->headParent, true);
    if (data.Cam)
        DOBlendableMoveBy(data.Cam->GetTransform(), celeb->camOffset, celeb->camMoveTime);
}

}  // namespace Kelvara
