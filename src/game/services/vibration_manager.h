#pragma once
// VibrationManager: turns the vibration events into light haptics when vibrations are on.
// Selection haptics are never limited; continuous ones (spraying, arriving coins) open a 0.2 s
// hold-off window in which further requests are dropped, not queued, so a steady stream gives
// one haptic about every 0.2 s.

#include "engine/scene/scene.h"

namespace Kelvara {

class VibrationManager : public ComponentT<VibrationManager, Behaviour> {
public:
    bool vibrating = false;  // a continuous pulse is in its hold-off window
    float delay = 0;         // seconds since that pulse
    float maxDelay = 0.2f;   // length of the window

    void VibrateSelection();
    void Vibrate();

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
};

}  // namespace Kelvara
