// Laying out the row of feature choices of a place-items step.

#include "game/steps/step_controller.h"

namespace Kelvara {

void StepController::SpawnPlaceAbles(PlaceableType) {
    // Comes next: the three choices (every template in designer mode) rising into their slots.
}

}  // namespace Kelvara
