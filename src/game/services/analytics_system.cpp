#include "game/services/analytics_system.h"

#include <string>

#include "engine/base/clock.h"
#include "game/state/event_system.h"
#include "game/state/game_data.h"

namespace Kelvara {

namespace {

// The first keys of both reports; only "level_name" differs in what it counts.
void AddCommon(AnalyticsParams& p, const GameData& d, int levelNameNumber) {
    p.Add("level_number", d.RealLevelIndex);
    p.Add("level_name", "level_" + std::to_string(levelNameNumber));
    p.Add("level_count", d.LevelCount);
    p.Add("level_diff", "easy");
    p.Add("level_loop", d.LevelLoop);
    p.Add("level_random", 0);
    p.Add("level_type", "normal");
}

void Send(const char* name, const AnalyticsParams& params) {
    Analytics::GetInstance().ReportEvent(name, params);
    Analytics::GetInstance().SendEventsNow();
}

}  // namespace

AnalyticsParams AnalyticsSystem::LevelStartParams() {
    const GameData& d = GameData::Instance();
    AnalyticsParams p;
    AddCommon(p, d, d.RealLevelIndex);
    return p;
}

AnalyticsParams AnalyticsSystem::LevelFinishParams(bool result, float time) {
    const GameData& d = GameData::Instance();
    AnalyticsParams p;
    // The dashboards key the finish by the list position, the start by the level number.
    AddCommon(p, d, d.LevelIndex);
    p.Add("result", result ? "win" : "lose");
    p.Add("time", static_cast<int32_t>(time));  // toward zero: 9.99 s is 9
    p.Add("progress", result ? 100 : 0);
    return p;
}

void AnalyticsSystem::LevelStart() {
    Send("level_start", LevelStartParams());
    started = true;
    levelTime = 0;
}

void AnalyticsSystem::LevelEnd(bool result) {
    // The timer keeps running: the reload that follows makes a fresh behaviour.
    Send("level_finish", LevelFinishParams(result, levelTime));
}

void AnalyticsSystem::Update() {
    if (started)
        levelTime += Time::DeltaTime();
}

void AnalyticsSystem::OnEnable() {
    auto& bus = EventSystem::Instance().AnalyticsEvents;
    bus.LevelStarted.Subscribe(this, &AnalyticsSystem::LevelStart);
    bus.LevelEnd.Subscribe(this, &AnalyticsSystem::LevelEnd);
}

void AnalyticsSystem::OnDisable() {
    auto& bus = EventSystem::Instance().AnalyticsEvents;
    bus.LevelStarted.Unsubscribe(this, &AnalyticsSystem::LevelStart);
    bus.LevelEnd.Unsubscribe(this, &AnalyticsSystem::LevelEnd);
}

}  // namespace Kelvara
