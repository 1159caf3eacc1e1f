// The step reset: undoes the player's work on the current step.

#include "game/steps/step_controller.h"

namespace Kelvara {

void StepController::ResetStep() {
    // Comes next: points back to their start, paint wiped, features back in their slots.
}

}  // namespace Kelvara
