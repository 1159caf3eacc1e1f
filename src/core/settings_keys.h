/*
 * Gives each stored setting a named constant and pairs it with an integer default in one table, so
 * code can use a single key or walk them all.
 */
#pragma once
// The nine stored settings keys, in the order start-up reads them, with their defaults.

#include <array>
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

struct KeyDefault {
    std::string_view key;
    int value;
};
// The size is fixed at 9: a tenth entry won't compile, while a dropped one would leave an empty
// key with value 0.
inline constexpr std::array<KeyDefault, 9> kAll{{
    {Level, 0},
    {Coins, 0},
    {Sounds, 1},
    {Vibrations, 1},
    {Tutorial, 0},
    {TutorialLevel2, 0},
    {RealLevelIndex, 1},
    {LevelCount, 0},
    {LevelLoop, 0},
}};

}  // namespace Kelvara::SettingsKeys
