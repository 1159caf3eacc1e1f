// The sculpting step: its set-up and the dragging of the deformation points.

#include "game/steps/step_controller.h"

namespace Kelvara {

void StepController::InitSculpting() {
    // Comes next: the outline, the points on the lattice matched to their targets, the tutor.
}

void StepController::SculptingControls() {
    // Comes next: grabbing, dragging and snapping the deformation points.
}

}  // namespace Kelvara
