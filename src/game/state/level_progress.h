#pragma once
// Moving between level slots 0..30. Both end by publishing MainEvents.RestartGame, as their
// own last action, so the scene reloads on the new slot.

#include <limits>

namespace Kelvara::LevelProgress {

inline constexpr int kLastSlot = 30;

// One more on a stored counter (level number, loops, starts): at the top of its range it stays
// there instead of wrapping negative.
inline int CountOneMore(int value) {
    return value < std::numeric_limits<int>::max() ? value + 1 : value;
}

// Coins won on top of a balance: at the top of the range the balance stays there.
inline int AddCoins(int balance, int won) {
    return balance <= std::numeric_limits<int>::max() - won ? balance + won
                                                            : std::numeric_limits<int>::max();
}

// The continue and next-level buttons: reports the level's end, marks the first two tutorials
// done when leaving their slots, moves to the next slot (after 30 back to 0, counting a loop),
// and stores "Level", "Coins" and the grown "RealLevelIndex".
void AdvanceLevel();

// The back button: the previous slot (before 0 back to 30), stored under "Level". The level
// number, the loop count and the tutorials are left alone.
void LevelBack();

}  // namespace Kelvara::LevelProgress
