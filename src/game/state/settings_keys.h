#pragma once
// The nine stored settings keys, in the order start-up reads them.

#include <string_view>

namespace Kelvara::SettingsKeys {

inline constexpr std::string_view Level = "Level";
inline constexpr std::string_view Coins = "Coins";
inline constexpr std::string_view Sounds = "Sounds";
inline constexpr std::string_view Vibrations = "Vibrations";
inline constexpr std::string_view Tutorial = "Tutorial";
inline constexpr std::string_view TutorialLevel2 = "TutorialLevel2";
inline constexpr std::string_view RealLevelIndex = "RealLevelIndex";
inline constexpr std::string_view LevelCount = "LevelCount";
inline constexpr std::string_view LevelLoop = "LevelLoop";

}  // namespace Kelvara::SettingsKeys
