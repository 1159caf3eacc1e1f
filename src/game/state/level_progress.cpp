/*
 * Changes the slot in GameData, stores it and asks for a restart; the new level itself is spawned
 * only after the reload, when start-up reads the stored slot.
 */
#include "game/state/level_progress.h"

#include "engine/base/settings.h"
#include "game/state/event_system.h"
#include "game/state/game_data.h"
#include "game/state/settings_keys.h"

namespace Kelvara::LevelProgress {

void AdvanceLevel() {
    GameData& data = GameData::Instance();
    // Published before the index moves, so handlers still see the finished level.
    EventSystem::Instance().AnalyticsEvents.LevelEnd.Publish(true);
    if (data.LevelIndex == 0)
        Settings::SetInt(SettingsKeys::Tutorial, 1);
    if (data.LevelIndex == 1)
        Settings::SetInt(SettingsKeys::TutorialLevel2, 1);
    data.LevelIndex += 1;
    // From slot 30 the sum is 31, which becomes 0, and a LevelLoop of 0 grows to 1.
    if (data.LevelIndex > kLastSlot) {
        data.LevelIndex = 0;
        data.LevelLoop = CountOneMore(data.LevelLoop);
        Settings::SetInt(SettingsKeys::LevelLoop, data.LevelLoop);
    }
    Settings::SetInt(SettingsKeys::Level, data.LevelIndex);
    Settings::SetInt(SettingsKeys::Coins, data.Coins);
    data.RealLevelIndex = CountOneMore(data.RealLevelIndex);
    Settings::SetInt(SettingsKeys::RealLevelIndex, data.RealLevelIndex);
    EventSystem::Instance().MainEvents.RestartGame.Publish();
}

void LevelBack() {
    GameData& data = GameData::Instance();
    data.LevelIndex -= 1;
    if (data.LevelIndex < 0)
        data.LevelIndex = kLastSlot;
    Settings::SetInt(SettingsKeys::Level, data.LevelIndex);
    EventSystem::Instance().MainEvents.RestartGame.Publish();
}

}  // namespace Kelvara::LevelProgress
