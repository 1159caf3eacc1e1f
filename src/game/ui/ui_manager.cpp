/*
 * Connects the interface to the event bus and to its buttons, and carries out the main screen's
 * part of the work. Bus events come in through the subscriptions and mostly end in FadeIn or
 * FadeOut on a canvas group; clicks go the other way and become published events, level changes or
 * stored settings. GameData is the shared state behind the labels and toggles. OnEnable must find
 * mainScreen set, and OnDisable takes back the same wiring. Update only watches for the press that
 * ends the tapping hand.
 */
#include "game/ui/ui_manager.h"

#include <string>

#include "engine/base/assert.h"
#include "engine/base/input.h"
#include "engine/base/settings.h"
#include "engine/ui/ui_tween.h"
#include "game/state/event_system.h"
#include "game/state/game_data.h"
#include "game/state/level_progress.h"
#include "game/state/settings_keys.h"

namespace Kelvara {

namespace {

// A scene may leave out a button (the developer buttons in a player layout): nothing to wire.
void AddClick(Button* button, UIManager* ui, void (UIManager::*handler)()) {
    if (button != nullptr)
        button->onClick.AddListener(ui, handler);
}
void RemoveClick(Button* button, UIManager* ui, void (UIManager::*handler)()) {
    if (button != nullptr)
        button->onClick.RemoveListener(ui, handler);
}

// Turns a missing toggle into a null button, which AddClick and RemoveClick skip.
Button* ToggleButtonOf(const OptionsToggleButton* toggle) {
    return toggle != nullptr ? toggle->button : nullptr;
}

}  // namespace

void UIManager::OnEnable() {
    EventSystem& bus = EventSystem::Instance();
    // The main screen and its taskPanel are dereferenced below without a test, so both must be in
    // place by now. The single buttons may be null, because AddClick checks them.
    KELVARA_ASSERT(mainScreen != nullptr, "UIManager needs its main screen before it is enabled");
    MainScreen& ms = *mainScreen;
    // Coin sources are pointers to icon transforms, so entries from an earlier run must not be
    // carried over.
    transformsForCoins = std::vector<Transform*>();
    // Bus handlers are recorded in subscriptions and dropped together later, but clicks are not:
    // every AddClick here needs a matching RemoveClick with the same handler in OnDisable.
    AddClick(restartButton, this, &UIManager::RestartButtonClicked);
    AddClick(ms.stepDoneButton, this, &UIManager::StepDoneClicked);
    subscriptions.Add(bus.GameStepsEvents.StepDoneButtonChangeState, this,
                      &UIManager::GameStepButtonStateChange);
    subscriptions.Add(bus.GameStepsEvents.HitLblChangeState, this, &UIManager::HintLblStateChange);
    subscriptions.Add(bus.GameStepsEvents.ColorPickPanelChangeState, this,
                      &UIManager::ColorPickPanelChangeState);
    // The level-complete screen is optional; without it a null button is passed and nothing is
    // wired.
    AddClick(levelCompleteScreen ? levelCompleteScreen->continueButton : nullptr, this,
             &UIManager::ContinueButtonClicked);
    subscriptions.Add(bus.UiEvents.ShowLevelCompleteScreen, this,
                      &UIManager::ShowLevelCompleteScreen);
    AddClick(savePointButton, this, &UIManager::SavePoints);
    subscriptions.Add(bus.GameStepsEvents.PaintProgressBarChangeState, this,
                      &UIManager::PaintProgressBarChangeState);
    subscriptions.Add(bus.GameStepsEvents.UpdateProgressBar, this, &UIManager::UpdateProgressBar);
    subscriptions.Add(bus.GameStepsEvents.HandTutorStateChange, this,
                      &UIManager::HandTutorChangeState);
    AddClick(ms.stepResetButton, this, &UIManager::StepResetClicked);
    AddClick(ms.taskButton, this, &UIManager::TaskButtonClicked);
    AddClick(ms.taskPanel->taskPanelOkButton, this, &UIManager::TaskPanelOkButtonClicked);
    subscriptions.Add(bus.MainEvents.ShowLevelStartTutorial, this,
                      &UIManager::InitTaskPanelAndButton);
    subscriptions.Add(bus.UiEvents.LevelCompleteProgressBarStateChange, this,
                      &UIManager::LevelCompleteProgressBarChangeState);
    subscriptions.Add(bus.UiEvents.UpdateLevelCompleteProgressBar, this,
                      &UIManager::LevelCompleteProgressBarChangeValue);
    subscriptions.Add(bus.UiEvents.LevelCompleteTaskPanelStateChange, this,
                      &UIManager::LevelCompleteTaskPanelStateChange);
    subscriptions.Add(bus.UiEvents.CoinsPanelStateChange, this, &UIManager::CoinsPanelStateChange);
    subscriptions.Add(bus.UiEvents.LevelCompleteTaskStepUpdate, this, &UIManager::TaskStepUpdate);
    AddClick(nextLvlButton, this, &UIManager::NextLevelClicked);
    AddClick(ToggleButtonOf(ms.soundsButton), this, &UIManager::ToggleSounds);
    AddClick(ToggleButtonOf(ms.vibrationsButton), this, &UIManager::ToggleVibrations);
    subscriptions.Add(bus.UiEvents.ShowCoinsEffectsAtEndOfLevel, this, &UIManager::CoinsEffect);
    subscriptions.Add(bus.UiEvents.HideMainScreen, this, &UIManager::HideMainScreen);
    subscriptions.Add(bus.UiEvents.InfinityHandStateChange, this,
                      &UIManager::InfinityHandStateChange);
    subscriptions.Add(bus.UiEvents.TurnOnOffSavePointsButton, this,
                      &UIManager::TurnOffOnSavePointsButton);
    AddClick(backButton, this, &UIManager::BackButtonClicked);
}

void UIManager::OnDisable() {
    // One call covers everything added through subscriptions; what follows deals only with the
    // buttons.
    subscriptions.RemoveAll();
    MainScreen& ms = *mainScreen;
    RemoveClick(restartButton, this, &UIManager::RestartButtonClicked);
    RemoveClick(ms.stepDoneButton, this, &UIManager::StepDoneClicked);
    RemoveClick(levelCompleteScreen ? levelCompleteScreen->continueButton : nullptr, this,
                &UIManager::ContinueButtonClicked);
    RemoveClick(savePointButton, this, &UIManager::SavePoints);
    RemoveClick(ms.stepResetButton, this, &UIManager::StepResetClicked);
    RemoveClick(ms.taskButton, this, &UIManager::TaskButtonClicked);
    RemoveClick(ms.taskPanel->taskPanelOkButton, this, &UIManager::TaskPanelOkButtonClicked);
    RemoveClick(nextLvlButton, this, &UIManager::NextLevelClicked);
    RemoveClick(ToggleButtonOf(ms.soundsButton), this, &UIManager::ToggleSounds);
    RemoveClick(ToggleButtonOf(ms.vibrationsButton), this, &UIManager::ToggleVibrations);
    RemoveClick(backButton, this, &UIManager::BackButtonClicked);
    // The colour buttons got their handlers when they were spawned.
    for (PaintColorButton* b : ms.colorPickButtons)
        if (b != nullptr && b->curButton != nullptr)
            b->curButton->onClick.RemoveListeners(this);
}

// Only the authored references are named here. Run-time fields such as curHand are left out, and
// RemapReferences resets them instead.
void UIManager::VisitRefs(RefVisitor& v) {
    v("restartButton", restartButton);
    v("savePointButton", savePointButton);
    v("mainScreen", mainScreen);
    v("levelCompleteScreen", levelCompleteScreen);
    v("levelCompleteProgressBar", levelCompleteProgressBar);
    v("levelTasksResultsPanel", levelTasksResultsPanel);
    v("coinsPanel", coinsPanel);
    v("nextLvlButton", nextLvlButton);
    v("backButton", backButton);
}

void UIManager::RemapReferences(const CloneMap& map) {
    Component::RemapReferences(map);
    // Run-time hints belong to the live UI, never to a copy of it.
    transformsForCoins.clear();
    // The handles are dropped without Kill or Destroy, because the sequence and the hand objects
    // they refer to still belong to the live UI.
    tutorHandSeq = TweenSequence();
    handColorTapHint = nullptr;
    tappingHandCircle = nullptr;
    curHand = nullptr;
    handOnTaskPanelShowing = false;
}

// ---- Fades ----------------------------------------------------------------------------------

void UIManager::FadeIn(CanvasGroup& group, SceneObject& obj, float duration) {
    // Alpha is zeroed before activation so the object does not flash at its old opacity. A group
    // that is already partly visible therefore starts again from 0.
    group.alpha = 0;
    obj.SetActive(true);
    DOFade(group, 1, duration);
}

void UIManager::FadeOut(CanvasGroup& group, SceneObject& obj, float duration) {
    // The callback runs after this function has returned and carries the object's address, so the
    // object has to exist until the tween completes or is killed.
    SceneObject* target = &obj;
    DOFade(group, 0, duration).OnComplete([target] { target->SetActive(false); });
}

// ---- Main screen ----------------------------------------------------------------------------

void UIManager::SetToggleCross(OptionsToggleButton* toggle, int value) {
    // The cross means "off" and shows for every value except 1, which matches the test in the two
    // toggle handlers.
    if (toggle != nullptr && toggle->crossImage != nullptr)
        toggle->crossImage->GetGameObject().SetActive(value != 1);
}

void UIManager::ShowMainScreen() {
    GameData& data = GameData::Instance();
    // This only turns the button on; for other players its state is left as it was.
    if (data.IsGameDesigner)
        TurnOffOnSavePointsButton(true);
    if (mainScreen->levelLbl != nullptr)
        mainScreen->levelLbl->text = "Level " + std::to_string(data.RealLevelIndex);
    FadeIn(*mainScreen->mainScreenCanvasGroup, mainScreen->GetGameObject(), kFadeSeconds);
    // The crosses are set from GameData on each show, so they are right before the first click on
    // a toggle.
    SetToggleCross(mainScreen->soundsButton, data.Sounds);
    SetToggleCross(mainScreen->vibrationsButton, data.Vibrations);
}

void UIManager::HideMainScreen() {
    FadeOut(*mainScreen->mainScreenCanvasGroup, mainScreen->GetGameObject(), kFadeSeconds);
}

void UIManager::GameStepButtonStateChange(bool show, bool instant) {
    // An instant change is a fade of zero length, so activation and deactivation still go through
    // FadeIn and FadeOut.
    const float d = instant ? 0.0f : kFadeSeconds;
    SceneObject& done = mainScreen->stepDoneButton->GetGameObject();
    SceneObject& reset = mainScreen->stepResetButton->GetGameObject();
    if (show) {
        FadeIn(*mainScreen->stepDoneButtonCanvasGroup, done, d);
        FadeIn(*mainScreen->stepResetCanvasGroup, reset, d);
    } else {
        FadeOut(*mainScreen->stepDoneButtonCanvasGroup, done, d);
        FadeOut(*mainScreen->stepResetCanvasGroup, reset, d);
    }
}

void UIManager::HintLblStateChange(bool show, const std::optional<std::string>& message) {
    // With hints off both directions are ignored, and the text is not updated either.
    if (!GameData::Instance().needShowHints)
        return;
    SceneObject& label = mainScreen->step1Lbl->GetGameObject();
    if (show) {
        // Only a missing text keeps the old one: an empty text is a blank label.
        if (message.has_value())
            mainScreen->step1Lbl->text = *message;
        FadeIn(*mainScreen->stepLblCanvasGroup, label, kFadeSeconds);
    } else {
        FadeOut(*mainScreen->stepLblCanvasGroup, label, kFadeSeconds);
    }
}

void UIManager::StepDoneClicked() {
    EventSystem::Instance().VibrationEvents.VibrateSelection.Publish();
    // The click only asks for the next step; this class does not change the step itself.
    EventSystem::Instance().GameStepsEvents.ChangeGameStep.Publish();
}

void UIManager::StepResetClicked() {
    EventSystem::Instance().VibrationEvents.VibrateSelection.Publish();
    EventSystem::Instance().GameStepsEvents.StepReset.Publish();
}

void UIManager::ToggleSounds() {
    GameData& data = GameData::Instance();
    // 1 becomes 0 and anything else becomes 1, so an unexpected value such as 2, shown as off,
    // turns on at the first press.
    data.Sounds = data.Sounds != 1 ? 1 : 0;
    Settings::SetInt(SettingsKeys::Sounds, data.Sounds);
    SetToggleCross(mainScreen->soundsButton, data.Sounds);
    // Published last, when GameData, the stored setting and the cross already agree, so a listener
    // that reads any of them sees the new state.
    EventSystem::Instance().SoundEvents.CheckContinousSounds.Publish(data.Sounds == 1);
}

void UIManager::ToggleVibrations() {
    GameData& data = GameData::Instance();
    // The same flip as for sounds, but no event goes out; the new value is left in GameData and in
    // the stored settings.
    data.Vibrations = data.Vibrations != 1 ? 1 : 0;
    Settings::SetInt(SettingsKeys::Vibrations, data.Vibrations);
    SetToggleCross(mainScreen->vibrationsButton, data.Vibrations);
}

// ---- Level navigation and designer buttons --------------------------------------------------

void UIManager::ContinueButtonClicked() {
    LevelProgress::AdvanceLevel();
}

void UIManager::NextLevelClicked() {
    // Same action as the continue button, so a change to how levels advance belongs in
    // AdvanceLevel, not in one of the handlers.
    LevelProgress::AdvanceLevel();
}

void UIManager::BackButtonClicked() {
    LevelProgress::LevelBack();
}

void UIManager::RestartButtonClicked() {
    // Wipes the whole settings store, including the sound and vibration choices, not just level
    // progress. It comes before the event so that whoever handles the restart finds the store
    // already empty.
    Settings::DeleteAll();
    EventSystem::Instance().MainEvents.RestartGame.Publish();
}

void UIManager::SavePoints() {
    EventSystem::Instance().UiEvents.SaveFacePoints.Publish();
}

void UIManager::TurnOffOnSavePointsButton(bool show) {
    // Switches at once, without the usual fade, and does nothing in a layout that has no such
    // button.
    if (savePointButton != nullptr)
        savePointButton->GetGameObject().SetActive(show);
}

// Fade for any container; its canvasGroup must be set, since it is dereferenced without a test.
void UIManager::UiContainerStateChange(UiContainer& obj, bool show) {
    if (show)
        FadeIn(*obj.canvasGroup, obj.GetGameObject(), kFadeSeconds);
    else
        FadeOut(*obj.canvasGroup, obj.GetGameObject(), kFadeSeconds);
}

// ---- Per frame ------------------------------------------------------------------------------

// The tapping hand on the task button goes at the next press, wherever it lands.
void UIManager::Update() {
    // The flag is tested first, so input is read only while the hand is showing, and it is cleared
    // so that one press removes the hand once.
    if (handOnTaskPanelShowing && Input::GetMouseButtonDown()) {
        handOnTaskPanelShowing = false;
        RemoveTappingHand();
    }
}

void UIManager::RemoveTappingHand() {
    if (handColorTapHint != nullptr) {
        // The tweens are killed before the object is destroyed, so none is left writing to a dead
        // transform. Clearing the pointer makes a second call harmless.
        Tweens::Kill(&handColorTapHint->GetTransform());
        Destroy(handColorTapHint->GetGameObject());
        handColorTapHint = nullptr;
    }
    // The circle is tested apart from the hand, so either one can be missing and the other is
    // still removed.
    if (tappingHandCircle != nullptr) {
        Tweens::Kill(&tappingHandCircle->GetTransform());
        Destroy(tappingHandCircle->GetGameObject());
        tappingHandCircle = nullptr;
    }
}

}  // namespace Kelvara
