// Handlers of the end of level. They are wired now so the subscription table is complete; their
// bodies come with those panels.

#include "game/ui/ui_manager.h"

namespace Kelvara {

// Fades in the level-complete screen with its continue button.
void UIManager::ShowLevelCompleteScreen() {}

// Shows or hides the level-complete score bar.
void UIManager::LevelCompleteProgressBarChangeState(bool) {}

// Appends the score bar's growth to the finish sequence.
void UIManager::LevelCompleteProgressBarChangeValue(TweenSequence&, float, float, float) {}

// Shows or hides the per-task results panel.
void UIManager::LevelCompleteTaskPanelStateChange(bool) {}

// Appends one task's mark (face effect, icon, vibration) to the finish sequence.
void UIManager::TaskStepUpdate(TweenSequence&, bool, const Step&) {}

// Shows or hides the coin counter.
void UIManager::CoinsPanelStateChange(bool) {}

// Flies the reward coins into the counter.
void UIManager::CoinsEffect() {}

}  // namespace Kelvara
