// The place-items step: picking a feature, dropping it on the face, and what the step change
// does with the items.

#include "game/steps/step_controller.h"

namespace Kelvara {

void StepController::PlaceItemsControls() {
    // Comes next: picking, dragging, snapping onto the face and flying back to the slot.
}

void StepController::HidePlaceableChoices() {
    // Comes next: every backing tile hidden, every choice not on the face hidden.
}

void StepController::FreezePlacedItems() {
    // Comes next: placed items lose their pick collider; their after-place colliders go on
    // the placed-item layer.
}

}  // namespace Kelvara
