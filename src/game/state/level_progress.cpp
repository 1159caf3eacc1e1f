/*
 * Moves the shared level index, saves it, and then asks for a restart over the bus. The save has
 * to come first, because the start-up after the reload reads the index, coins and counters from
 * the settings store and overwrites what GameData holds. Both directions wrap at the ends of the
 * slot range, but only going forward touches the counters.
 */
#include "game/state/level_progress.h"

#include <array>
#include <cstddef>

#include "engine/base/settings.h"
#include "game/state/event_system.h"
#include "game/state/game_data.h"
#include "game/state/settings_keys.h"

namespace Kelvara::LevelProgress {

void AdvanceLevel() {
    GameData& data = GameData::Instance();
    // Published before LevelIndex moves, so handlers still see the slot that was just finished.
    EventSystem::Instance().AnalyticsEvents.LevelEnd.Publish(true);
    // All of it in one write: a page closed in between never finds the level moved on without
    // the coins earned in it.
    std::array<Settings::Entry, 6> changes;
    size_t count = 0;
    if (data.LevelIndex == 0)
        changes[count++] = {SettingsKeys::Tutorial, 1};
    if (data.LevelIndex == 1)
        changes[count++] = {SettingsKeys::TutorialLevel2, 1};
    data.LevelIndex += 1;
    // Leaving slot 30 with LevelLoop at 2 gives slot 0 and loop 3, while RealLevelIndex keeps
    // growing, say from 93 to 94.
    if (data.LevelIndex > kLastSlot) {
        data.LevelIndex = 0;
        data.LevelLoop = CountOneMore(data.LevelLoop);
        changes[count++] = {SettingsKeys::LevelLoop, data.LevelLoop};
    }
    data.RealLevelIndex = CountOneMore(data.RealLevelIndex);
    changes[count++] = {SettingsKeys::Level, data.LevelIndex};
    changes[count++] = {SettingsKeys::Coins, data.Coins};
    changes[count++] = {SettingsKeys::RealLevelIndex, data.RealLevelIndex};
    Settings::SetInts({changes.data(), count});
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
