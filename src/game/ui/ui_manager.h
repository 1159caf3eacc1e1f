#pragma once
// UIManager: the one behaviour that drives the whole on-screen interface. It turns bus events
// into fades, texts and animations, and button presses into events, stored settings and changes
// of GameData. It subscribes every handler when enabled and removes exactly those (by target and
// handler, buttons likewise) when disabled, because the bus outlives the scene.
//
// Fades: every panel shows and hides through its canvas group with the tweening service's
// default ease. Fade in: alpha 0, activate, tween to 1. Fade out: tween to 0, deactivate when
// that tween completes. A fade never stops a fade already running on the same group.
//
// Files: ui_manager.cpp (wiring, fades, main screen, buttons and toggles), task_panel.cpp (the
// task panel and the opening camera flight), color_pick_panel.cpp (the colour row and the paint
// bar), tutorial_hands.cpp (the sliding hand and the looping spray hand), ui_level_complete.cpp
// (the results panel, its marks and the level-complete screen), ui_coins.cpp (the coins).

#include <optional>
#include <string>
#include <vector>

#include "engine/scene/scene.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/state/subscriptions.h"
#include "game/ui/screen_bands.h"
#include "game/ui/view_records.h"

namespace Kelvara {

class Step;

class UIManager : public ComponentT<UIManager, Behaviour> {
public:
    // Authored references, in declaration order.
    Button* restartButton = nullptr;
    Button* savePointButton = nullptr;
    MainScreen* mainScreen = nullptr;
    LevelCompleteScreen* levelCompleteScreen = nullptr;
    LevelCompleteProgressBar* levelCompleteProgressBar = nullptr;
    LevelTasksResultsPanel* levelTasksResultsPanel = nullptr;
    CoinsPanel* coinsPanel = nullptr;
    Button* nextLvlButton = nullptr;
    Button* backButton = nullptr;
    // Where reward coins start; a new empty list every time the behaviour is enabled.
    std::vector<Transform*> transformsForCoins;
    TweenSequence tutorHandSeq;
    TappingHand* handColorTapHint = nullptr;
    Image* tappingHandCircle = nullptr;
    Ref<Image> curHand;  // the sliding hand on screen; it can be destroyed under us
    bool handOnTaskPanelShowing = false;

    static constexpr float kFadeSeconds = 0.3f;
    static constexpr float kTaskPanelSeconds = 0.2f;
    static constexpr float kTaskPanelDelay = 1.0f;
    static constexpr Vec2 kTaskPanelClosedPos = ScreenBands::kTaskButtonPos;
    static constexpr float kTaskPanelOpenScale = 5.0f;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void VisitRefs(RefVisitor& v) override;
    void RemapReferences(const CloneMap& map) override;

    // Fades of the convention above: `group` fades, `obj` is activated or deactivated.
    static void FadeIn(CanvasGroup& group, SceneObject& obj, float duration);
    static void FadeOut(CanvasGroup& group, SceneObject& obj, float duration);

    // Main screen and buttons.
    void ShowMainScreen();
    void HideMainScreen();
    void GameStepButtonStateChange(bool show, bool instant);
    // An empty message is how the bus carries "no text": the label keeps what it shows.
    void HintLblStateChange(bool show, const std::optional<std::string>& message);
    void StepDoneClicked();
    void StepResetClicked();
    void ToggleSounds();
    void ToggleVibrations();
    void ContinueButtonClicked();
    void NextLevelClicked();
    void BackButtonClicked();
    void RestartButtonClicked();
    void SavePoints();
    void TurnOffOnSavePointsButton(bool show);
    void UiContainerStateChange(UiContainer& obj, bool show);

    // Task panel.
    void InitTaskPanelAndButton();
    void TaskButtonClicked();
    void ShowTaskPanel();
    void TaskPanelOkButtonClicked();

    // Colour row and paint progress.
    void ColorPickPanelChangeState(bool show, int targetIndex, bool fromReset);
    void ColorPickButtonClicked(PaintColorButton& curButton);
    void PaintProgressBarChangeState(bool show);
    void UpdateProgressBar(float value);
    // The bar's label: the whole percent nearest to value x 100, halves to even ("12%" for
    // 0.125).
    static std::string PercentLabel(float value);

    // Tutorial hands.
    void HandTutorChangeState(bool show, Vec3 startPos, Vec3 destPos);
    void InfinityHandStateChange(bool show);

    // End of level.
    void ShowLevelCompleteScreen();
    void LevelCompleteProgressBarChangeState(bool show);
    void LevelCompleteProgressBarChangeValue(TweenSequence& finishSeq, float value, float duration,
                                             float score);
    void LevelCompleteTaskPanelStateChange(bool show);
    void TaskStepUpdate(TweenSequence& finishSeq, bool stepComplete, const Step& curStep);
    void CoinsPanelStateChange(bool show);
    void CoinsEffect();

private:
    void FlyCameraToTable();
    void OnCameraFlightDone();
    void ShowTaskButtonTappingHand();
    void RemoveTappingHand();
    // A colour button from its template under `parent`, named by its index and listed.
    PaintColorButton* SpawnColorButton(const SceneObject& prefab, Transform& parent);
    // Click handlers and face colours for every listed colour button.
    void WireColorButtons();
    void ShowColorTapHint(PaintColorButton& target);
    void SetToggleCross(OptionsToggleButton* toggle, int value);

    Subscriptions subscriptions;
};

}  // namespace Kelvara
