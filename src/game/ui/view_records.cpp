#include "game/ui/view_records.h"

#include <string>

namespace Kelvara {

void OptionsToggleButton::RemapReferences(const CloneMap& map) {
    map.Remap(crossImage);
    map.Remap(button);
}

void MainScreen::RemapReferences(const CloneMap& map) {
    map.Remap(mainScreenCanvasGroup);
    map.Remap(step1Lbl);
    map.Remap(stepDoneButton);
    map.Remap(stepDoneButtonCanvasGroup);
    map.Remap(stepLblCanvasGroup);
    map.Remap(colorPickPanelCanvasGroup);
    map.Remap(colorPickButtons);
    map.Remap(progressBarCanvasRenderer);
    map.Remap(progressBar);
    map.Remap(progressBarLbl);
    map.Remap(handImage);
    map.Remap(stepResetButton);
    map.Remap(stepResetCanvasGroup);
    map.Remap(taskButton);
    map.Remap(taskButtonCanvasGroup);
    map.Remap(taskPanel);
    map.Remap(soundsButton);
    map.Remap(vibrationsButton);
    map.Remap(handInfinityHint);
    map.Remap(colorPickPanelDesignerCanvasGroup);
    map.Remap(colorPickPanelDesignerButtonParent);
    map.Remap(levelLbl);
}

void TaskPanel::RemapReferences(const CloneMap& map) {
    map.Remap(taskImage);
    map.Remap(taskPanelCanvasGroup);
    map.Remap(taskPanelRect);
    map.Remap(taskPanelOkButton);
}

void LevelCompleteScreen::RemapReferences(const CloneMap& map) {
    map.Remap(levelCompleteCanvasGroup);
    map.Remap(continueButton);
}

void LevelCompleteProgressBar::RemapReferences(const CloneMap& map) {
    map.Remap(levelCompletePBarCanvasGroup);
    map.Remap(levelCompleteBar);
    map.Remap(percentLbl);
}

void TaskResultIcon::RemapReferences(const CloneMap& map) {
    map.Remap(crossImage);
    map.Remap(okImage);
}

void LevelTasksResultsPanel::RemapReferences(const CloneMap& map) {
    map.Remap(levelTaskResultPanelCanvasGroup);
    map.Remap(sculptingResultIcon);
    map.Remap(paintingResultIcon);
    map.Remap(eyesResultIcon);
    map.Remap(nosesResultIcon);
    map.Remap(mouthesResultIcon);
    map.Remap(earsResultIcon);
}

void CoinsPanel::RemapReferences(const CloneMap& map) {
    UiContainer::RemapReferences(map);
    map.Remap(coinsImage);
    map.Remap(coinsLbl);
}

void PaintColorButton::RemapReferences(const CloneMap& map) {
    map.Remap(curButton);
    map.Remap(curButtonImage);
}

}  // namespace Kelvara
