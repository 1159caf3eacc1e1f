// The painting step: the colour choice and the spray can's controls.

#include "game/steps/step_controller.h"

namespace Kelvara {

void StepController::ChoseColorToPaint(Rgba, Rgba, int) {
    // Comes next: the first pick of the step makes the spray can in the picked colour.
}

void StepController::PaintControls() {
    // Comes next: moving the can, turning the head and measuring the painted share.
}

}  // namespace Kelvara
