#pragma once
// kelvara --check-content: how a designer learns that an edit broke a level. Loads the assets
// (the shipped ones, or $KELVARA_ASSETS) as the game does, then lets the built-in player play
// every level slot once, good play, headless, each in a child process of its own with a
// temporary data folder (the player's stored data is never touched). Exit 0 when every level
// ends with every task done; otherwise 1, with one line on stderr per failing level naming it
// and the step where it stopped:
//   "check-content: level 4 (id 5): stopped at step 2 (painting) after 240 s of play"

namespace Kelvara {

int RunContentCheck();

}  // namespace Kelvara
