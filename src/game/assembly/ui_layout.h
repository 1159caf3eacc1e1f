#pragma once
// The game's UI tree: a screen canvas with the main screen, the task panel, the end-of-level
// panels and the developer buttons, laid out for a 1080x1920 portrait phone, with UIManager on
// the canvas and every reference set. Object names are the field names that refer to them
// (stepDoneButton, taskPanelOkButton, levelLbl...): scripts click buttons by those names.

namespace Kelvara {

class Scene;
class UIManager;

struct UiLayoutOptions {
    // The restart, back and next-level buttons are for level designers; players never see them.
    bool designerButtons = false;
};

// Builds the tree outside the scene, then adds it, so UIManager is enabled (and subscribes)
// with every reference in place. Call once per scene assembly.
UIManager& BuildUi(Scene& scene, const UiLayoutOptions& options = {});

// The catalogue builders of the UI templates (the tapping hand). Register before the content is
// first loaded.
void RegisterUiTemplateBuilders();

}  // namespace Kelvara
