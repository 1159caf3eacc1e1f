#pragma once
// The event bus: eight buses of typed events, one process-wide instance. Behaviours never hold
// each other; they publish here and subscribe their handlers when enabled (removing exactly
// those when disabled), because the bus outlives every scene.
//
//   EventSystem::Instance().GameStepsEvents.ChangeGameStep.Subscribe(this,
//                                                                  &StepController::ChangeGameStep);
//
// Nobody caches a bus record: go through Instance() every time.

#include <optional>
#include <string>

#include "engine/base/math.h"
#include "game/state/signal.h"

namespace Kelvara {

class Step;
class TweenSequence;
class UiContainer;

class MainEventBus {
public:
    Signal<> GameInitialized{"MainEvents.GameInitialized"};
    Signal<> OnUpdate{"MainEvents.OnUpdate"};
    Signal<> OnFixedUpdate{"MainEvents.OnFixedUpdate"};
    Signal<> Unsubscribe{"MainEvents.Unsubscribe"};
    Signal<> GameStarted{"MainEvents.GameStarted"};
    Signal<> RestartGame{"MainEvents.RestartGame"};
    Signal<> Win{"MainEvents.Win"};
    Signal<> ShowLevelStartTutorial{"MainEvents.ShowLevelStartTutorial"};
    Signal<> StartFinishActions{"MainEvents.StartFinishActions"};
};

// Collision and trigger notifications are per object, not on the bus.
class CollisionEventBus {};

class PlayerEventBus {
public:
    Signal<> Loose{"PlayerEvents.Loose"};
};

class UiEventBus {
public:
    Signal<> ShowLevelCompleteScreen{"UiEvents.ShowLevelCompleteScreen"};
    Signal<> ShowLoseScreen{"UiEvents.ShowLoseScreen"};
    Signal<int> UpdateCoinsLbl{"UiEvents.UpdateCoinsLbl"};
    Signal<> SaveFacePoints{"UiEvents.SaveFacePoints"};
    // (bool show)
    Signal<bool> LevelCompleteProgressBarStateChange{
        "UiEvents.LevelCompleteProgressBarStateChange"};
    // (TweenSequence& finishSeq, float value, float duration, float score)
    Signal<TweenSequence&, float, float, float> UpdateLevelCompleteProgressBar{
        "UiEvents.UpdateLevelCompleteProgressBar"};
    // (bool show)
    Signal<bool> CoinsPanelStateChange{"UiEvents.CoinsPanelStateChange"};
    // (bool show)
    Signal<bool> LevelCompleteTaskPanelStateChange{"UiEvents.LevelCompleteTaskPanelStateChange"};
    // (UiContainer& obj, bool show)
    Signal<UiContainer&, bool> UiContainerStateChange{"UiEvents.UiContainerStateChange"};
    // (TweenSequence& finishSeq, bool stepComplete, const Step& curStep)
    Signal<TweenSequence&, bool, const Step&> LevelCompleteTaskStepUpdate{
        "UiEvents.LevelCompleteTaskStepUpdate"};
    Signal<> ShowCoinsEffectsAtEndOfLevel{"UiEvents.ShowCoinsEffectsAtEndOfLevel"};
    Signal<> HideMainScreen{"UiEvents.HideMainScreen"};
    // (bool show)
    Signal<bool> InfinityHandStateChange{"UiEvents.InfinityHandStateChange"};
    // (bool show)
    Signal<bool> TurnOnOffSavePointsButton{"UiEvents.TurnOnOffSavePointsButton"};
};

class AnalyticsEventBus {
public:
    Signal<> LevelStarted{"AnalyticsEvents.LevelStarted"};
    // (bool result)
    Signal<bool> LevelEnd{"AnalyticsEvents.LevelEnd"};
    Signal<int> LevelFailed{"AnalyticsEvents.LevelFailed"};
    Signal<int> LevelRetry{"AnalyticsEvents.LevelRetry"};
    Signal<int> LevelComplete{"AnalyticsEvents.LevelComplete"};
};

class GameStepsEventBus {
public:
    Signal<> ChangeGameStep{"GameStepsEvents.ChangeGameStep"};
    // (bool show, bool instant)
    Signal<bool, bool> StepDoneButtonChangeState{"GameStepsEvents.StepDoneButtonChangeState"};
    // (bool show, message): no message (nullopt) keeps the label's text, an empty one blanks it
    Signal<bool, const std::optional<std::string>&> HitLblChangeState{
        "GameStepsEvents.HitLblChangeState"};
    // (bool show, int targetIndex, bool fromReset)
    Signal<bool, int, bool> ColorPickPanelChangeState{"GameStepsEvents.ColorPickPanelChangeState"};
    // (Rgba curColor, Rgba darkerColor, int buttonIndex)
    Signal<Rgba, Rgba, int> ChangeMeshColor{"GameStepsEvents.ChangeMeshColor"};
    // (int level)
    Signal<int> LoadTargetPoints{"GameStepsEvents.LoadTargetPoints"};
    // (bool show)
    Signal<bool> PaintProgressBarChangeState{"GameStepsEvents.PaintProgressBarChangeState"};
    // (float value)
    Signal<float> UpdateProgressBar{"GameStepsEvents.UpdateProgressBar"};
    // (bool show, Vec3 startPos, Vec3 destPos), screen positions
    Signal<bool, Vec3, Vec3> HandTutorStateChange{"GameStepsEvents.HandTutorStateChange"};
    Signal<> StepReset{"GameStepsEvents.StepReset"};
};

class VibrationsEventBus {
public:
    Signal<> VibrateSelection{"VibrationEvents.VibrateSelection"};
    Signal<> ContinousVibrate{"VibrationEvents.ContinousVibrate"};
};

class SoundsEventBus {
public:
    Signal<> PlaySculptingPointMagnetSound{"SoundEvents.PlaySculptingPointMagnetSound"};
    Signal<> PlayPutSound{"SoundEvents.PlayPutSound"};
    Signal<> PlayTakeSound{"SoundEvents.PlayTakeSound"};
    Signal<> PlaySpraySound{"SoundEvents.PlaySpraySound"};
    Signal<> StopSpraySound{"SoundEvents.StopSpraySound"};
    // (bool enable)
    Signal<bool> CheckContinousSounds{"SoundEvents.CheckContinousSounds"};
};

// Created on first use, never destroyed or cleared: it lives across every scene reload.
// Main thread only.
class EventSystem {
public:
    static EventSystem& Instance();

    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

    // Created in this order.
    MainEventBus MainEvents;
    CollisionEventBus CollisionEvents;
    PlayerEventBus PlayerEvents;
    UiEventBus UiEvents;
    AnalyticsEventBus AnalyticsEvents;
    GameStepsEventBus GameStepsEvents;
    VibrationsEventBus VibrationEvents;
    SoundsEventBus SoundEvents;

private:
    EventSystem() = default;
};

}  // namespace Kelvara
