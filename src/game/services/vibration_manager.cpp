/*
 * Answers two bus events with light impacts while Vibrations is 1; Vibrate shares its vibrating
 * flag and delay with Update, which counts frame time and clears the way for the next pulse.
 */
#include "game/services/vibration_manager.h"

#include "engine/audio/haptics.h"
#include "engine/base/clock.h"
#include "game/state/event_system.h"
#include "game/state/game_data.h"

namespace Kelvara {

void VibrationManager::VibrateSelection() {
    if (GameData::Instance().Vibrations == 1)
        Haptics::LightImpact();
}

void VibrationManager::Vibrate() {
    if (GameData::Instance().Vibrations != 1 || vibrating)
        return;
    delay = 0;
    vibrating = true;
    Haptics::LightImpact();
}

void VibrationManager::Update() {
    // Switching vibrations off does not cut a running window short; it only stops new haptics.
    if (!vibrating)
        return;
    delay += Time::DeltaTime();
    // With frames of 0.06 s the sum goes 0.06, 0.12, 0.18, 0.24, so the window closes on the
    // fourth frame and the next request can pulse.
    if (delay > maxDelay) {
        delay = 0;
        vibrating = false;
    }
}

void VibrationManager::OnEnable() {
    auto& bus = EventSystem::Instance().VibrationEvents;
    bus.VibrateSelection.Subscribe(this, &VibrationManager::VibrateSelection);
    bus.ContinousVibrate.Subscribe(this, &VibrationManager::Vibrate);
}

void VibrationManager::OnDisable() {
    auto& bus = EventSystem::Instance().VibrationEvents;
    bus.VibrateSelection.Unsubscribe(this, &VibrationManager::VibrateSelection);
    bus.ContinousVibrate.Unsubscribe(this, &VibrationManager::Vibrate);
}

}  // namespace Kelvara
