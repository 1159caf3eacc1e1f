// Handlers of the colour row, the paint progress bar, the tutorial hands and the end of level.
// They are wired now so the subscription table is complete; their bodies come with those panels.

#include "game/ui/ui_manager.h"

namespace Kelvara {

// Spawns, shows and hides the row of colour buttons (with the first level's tapping hand).
void UIManager::ColorPickPanelChangeState(bool, int, bool) {}

// Publishes the pressed button's colours and index.
void UIManager::ColorPickButtonClicked(PaintColorButton&) {}

// Fades the paint progress bar in or out.
void UIManager::PaintProgressBarChangeState(bool) {}

// Sets the paint progress fill and its percentage label.
void UIManager::UpdateProgressBar(float) {}

// Shows the sliding hand from a start point to a destination, or fades it out.
void UIManager::HandTutorChangeState(bool, Vec3, Vec3) {}

// Shows or hides the looping hand while spraying.
void UIManager::InfinityHandStateChange(bool) {}

}  // namespace Kelvara
