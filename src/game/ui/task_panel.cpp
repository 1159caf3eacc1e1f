// The task panel: the level's task picture, opened big one second after the level starts and
// again from the task button; its first close flies the camera to the table and starts play.

#include <array>

#include "engine/runtime/app.h"
#include "engine/scene/camera.h"
#include "engine/ui/ui_tween.h"
#include "game/data/level.h"
#include "game/data/prefabs.h"
#include "game/head/face.h"
#include "game/state/event_system.h"
#include "game/state/game_data.h"
#include "game/ui/task_sprite_source.h"
#include "game/ui/ui_manager.h"

namespace Kelvara {

namespace {

constexpr float kLookAtSeconds = 3.0f;
constexpr float kPathSeconds = 3.0f;
constexpr float kLevelRotationSeconds = 0.5f;
const std::array<Vec3, 2> kFlightPath{Vec3(-3.21f, -0.4f, -18.37f), Vec3(0, -0.4f, -6.83f)};
const Vec3 kTapHandOffset{0, -50, 0};
constexpr float kTapHandPulseSeconds = 0.6f;

}  // namespace

void UIManager::InitTaskPanelAndButton() {
    ShowMainScreen();
    GameData& data = GameData::Instance();
    if (data.CurrentLevel != nullptr) {
        // The level's target head drawn by the renderer (a plain named circle in headless runs).
        std::shared_ptr<Sprite> sprite = MakeLevelTaskSprite(*data.CurrentLevel, data.Prefabs);
        if (Image* buttonImage = mainScreen->taskButton->GetComponent<Image>())
            buttonImage->sprite = sprite;
        if (mainScreen->taskPanel->taskImage != nullptr)
            mainScreen->taskPanel->taskImage->sprite = sprite;
    }
    // Targeted at the UI so that the wait dies with it.
    Tweens::Sequence().SetTarget(this).AppendInterval(kTaskPanelDelay).AppendCallback([this] {
        ShowTaskPanel();
    });
}

void UIManager::TaskButtonClicked() {
    EventSystem::Instance().VibrationEvents.VibrateSelection.Publish();
    ShowTaskPanel();
}

void UIManager::ShowTaskPanel() {
    TaskPanel& panel = *mainScreen->taskPanel;
    GameData::Instance().TaskPanelShowingNow = true;
    DOFade(*mainScreen->mainScreenCanvasGroup, 0, kTaskPanelSeconds);
    SceneObject* taskButtonHolder = &mainScreen->taskButtonCanvasGroup->GetGameObject();
    DOFade(*mainScreen->taskButtonCanvasGroup, 0, kTaskPanelSeconds).OnComplete([taskButtonHolder] {
        taskButtonHolder->SetActive(false);
    });
    FadeIn(*panel.taskPanelCanvasGroup, panel.GetGameObject(), kTaskPanelSeconds);
    DOScale(panel.taskPanelRect->GetTransform(), kTaskPanelOpenScale, kTaskPanelSeconds);
    DOAnchorPosX(*panel.taskPanelRect, 0, kTaskPanelSeconds);
    DOAnchorPosY(*panel.taskPanelRect, 0, kTaskPanelSeconds);
}

void UIManager::TaskPanelOkButtonClicked() {
    GameData& data = GameData::Instance();
    data.TaskPanelShowingNow = false;
    if (!data.GameStarted) {
        data.GameStarted = true;
        FlyCameraToTable();
    }
    EventSystem::Instance().VibrationEvents.VibrateSelection.Publish();

    TaskPanel& panel = *mainScreen->taskPanel;
    DOFade(*mainScreen->mainScreenCanvasGroup, 1, kTaskPanelSeconds);
    DOScale(panel.taskPanelRect->GetTransform(), 1.0f, kTaskPanelSeconds);
    DOFade(*panel.taskPanelCanvasGroup, 0, kTaskPanelSeconds);
    // Back onto the task button, wherever the layout has it now (a notch can bring it down).
    Vec2 closed = kTaskPanelClosedPos;
    if (const auto* holder =
            mainScreen->taskButtonCanvasGroup->GetGameObject().GetComponent<RectTransform>())
        closed = holder->GetAnchoredPosition();
    DOAnchorPosX(*panel.taskPanelRect, closed.x, kTaskPanelSeconds);
    DOAnchorPosY(*panel.taskPanelRect, closed.y, kTaskPanelSeconds).OnComplete([this] {
        mainScreen->taskPanel->GetGameObject().SetActive(false);
        CanvasGroup& group = *mainScreen->taskButtonCanvasGroup;
        group.GetGameObject().SetActive(true);
        // From wherever the group's alpha stands: it is not reset first.
        DOFade(group, 1, kTaskPanelSeconds);
    });
}

// The opening flight: turn towards the head while travelling a curve down to the table, then
// level the camera; play starts when it is level.
void UIManager::FlyCameraToTable() {
    GameData& data = GameData::Instance();
    Face* face = data.GetCurFace();
    if (data.Cam == nullptr || face == nullptr || face->Views.empty() ||
        face->Views[0] == nullptr) {
        // Nothing to fly or to look at: play still starts after the flight's length.
        Log::Write(
            "ui: the opening camera flight needs the camera rig and the level's first "
            "face view; starting play without it");
        Tweens::Sequence()
            .SetTarget(this)
            .AppendInterval(kPathSeconds + kLevelRotationSeconds)
            .AppendCallback([this] { OnCameraFlightDone(); });
        return;
    }
    Transform& cam = data.Cam->GetTransform();
    const Vec3 facePos = face->Views[0]->GetTransform().GetPosition();
    DOLookAt(cam, facePos, kLookAtSeconds);
    Transform* camPtr = &cam;
    DOPath(cam, kFlightPath, kPathSeconds).OnComplete([this, camPtr] {
        DORotate(*camPtr, Vec3(0, 0, 0), kLevelRotationSeconds).OnComplete([this] {
            OnCameraFlightDone();
        });
    });
}

void UIManager::OnCameraFlightDone() {
    EventSystem::Instance().MainEvents.GameStarted.Publish();
    const GameData& data = GameData::Instance();
    if (data.LevelIndex == 1 && data.needShowHintsLevel2)
        ShowTaskButtonTappingHand();
}

// Second level: a hand taps on the task button until the next press anywhere.
void UIManager::ShowTaskButtonTappingHand() {
    const GameData& data = GameData::Instance();
    Transform& buttonTransform = mainScreen->taskButton->GetTransform();
    Scene* scene = buttonTransform.GetGameObject().GetScene();
    if (data.Prefabs == nullptr || data.Prefabs->tappingHandPrefab == nullptr || scene == nullptr) {
        Log::Write("ui: the catalogue has no tapping hand; the task button hint is left out");
        return;
    }
    SceneObject& handObj = scene->Instantiate(*data.Prefabs->tappingHandPrefab, &buttonTransform);
    handObj.GetTransform().SetLocalPosition(kTapHandOffset);
    handColorTapHint = handObj.GetComponent<TappingHand>();
    if (handColorTapHint == nullptr) {
        Log::Write("ui: the tapping hand template has no TappingHand record; hint left out");
        scene->Destroy(handObj);
        return;
    }
    tappingHandCircle = handColorTapHint->circle;
    DOScale(handObj.GetTransform(), Vec3(1.4f), kTapHandPulseSeconds).SetLoops(-1, LoopType::Yoyo);
    if (tappingHandCircle != nullptr) {
        // Beside the hand, so the circle does not follow the hand's pulse.
        Transform& circle = tappingHandCircle->GetTransform();
        circle.SetParent(&buttonTransform);
        DOScale(circle, Vec3(0.4f), kTapHandPulseSeconds).SetLoops(-1, LoopType::Yoyo);
    }
    handOnTaskPanelShowing = true;
}

}  // namespace Kelvara
