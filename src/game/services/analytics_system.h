#pragma once
// AnalyticsSystem: reports "level_start" when a level starts and "level_finish" when it is left
// by the continue button, each built from the shared counters, and asks the service to send at
// once. It also times the level in scaled frame time, from its start until the scene reloads.

#include "engine/base/analytics.h"
#include "engine/scene/scene.h"

namespace Kelvara {

class AnalyticsSystem : public ComponentT<AnalyticsSystem, Behaviour> {
public:
    float levelTime = 0;  // seconds of frame time since the last level start
    bool started = false;

    void LevelStart();
    void LevelEnd(bool result);

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // The two reports' parameters, in the order the back end expects.
    static AnalyticsParams LevelStartParams();
    static AnalyticsParams LevelFinishParams(bool result, float levelTime);
};

}  // namespace Kelvara
