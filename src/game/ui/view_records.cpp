/*
 * Hands the reference fields of the UI records to a RefVisitor, one call per field, with the
 * field's own name as the key. The visits go one level deep: a record reports its pointer to
 * another record, and that record's own VisitRefs reports what lies inside it. No pointer is
 * tested first, so a visitor also meets fields still at their null default. A new reference field
 * needs its line here as well as its declaration, or visitors never see it.
 */
#include "game/ui/view_records.h"

#include <string>

namespace Kelvara {

void OptionsToggleButton::VisitRefs(RefVisitor& v) {
    v("crossImage", crossImage);
    v("button", button);
}

void MainScreen::VisitRefs(RefVisitor& v) {
    v("mainScreenCanvasGroup", mainScreenCanvasGroup);
    v("step1Lbl", step1Lbl);
    v("stepDoneButton", stepDoneButton);
    v("stepDoneButtonCanvasGroup", stepDoneButtonCanvasGroup);
    v("stepLblCanvasGroup", stepLblCanvasGroup);
    v("colorPickPanelCanvasGroup", colorPickPanelCanvasGroup);
    // The one list here: the whole vector goes under a single key, and it may be empty.
    v("colorPickButtons", colorPickButtons);
    v("progressBarCanvasRenderer", progressBarCanvasRenderer);
    v("progressBar", progressBar);
    v("progressBarLbl", progressBarLbl);
    v("progressBarGoalMark", progressBarGoalMark);
    v("handImage", handImage);
    v("stepResetButton", stepResetButton);
    v("stepResetCanvasGroup", stepResetCanvasGroup);
    v("taskButton", taskButton);
    v("taskButtonCanvasGroup", taskButtonCanvasGroup);
    v("taskPanel", taskPanel);
    v("soundsButton", soundsButton);
    v("vibrationsButton", vibrationsButton);
    v("handInfinityHint", handInfinityHint);
    v("colorPickPanelDesignerCanvasGroup", colorPickPanelDesignerCanvasGroup);
    v("colorPickPanelDesignerButtonParent", colorPickPanelDesignerButtonParent);
    v("levelLbl", levelLbl);
}

void TaskPanel::VisitRefs(RefVisitor& v) {
    v("taskImage", taskImage);
    v("taskPanelCanvasGroup", taskPanelCanvasGroup);
    v("taskPanelRect", taskPanelRect);
    v("taskPanelOkButton", taskPanelOkButton);
}

void LevelCompleteScreen::VisitRefs(RefVisitor& v) {
    v("levelCompleteCanvasGroup", levelCompleteCanvasGroup);
    v("continueButton", continueButton);
}

// pbarGradient is left out because it is held by value and refers to no other object.
void LevelCompleteProgressBar::VisitRefs(RefVisitor& v) {
    v("levelCompletePBarCanvasGroup", levelCompletePBarCanvasGroup);
    v("levelCompleteBar", levelCompleteBar);
    v("percentLbl", percentLbl);
}

void TaskResultIcon::VisitRefs(RefVisitor& v) {
    v("crossImage", crossImage);
    v("okImage", okImage);
}

void LevelTasksResultsPanel::VisitRefs(RefVisitor& v) {
    v("levelTaskResultPanelCanvasGroup", levelTaskResultPanelCanvasGroup);
    v("sculptingResultIcon", sculptingResultIcon);
    v("paintingResultIcon", paintingResultIcon);
    v("eyesResultIcon", eyesResultIcon);
    v("nosesResultIcon", nosesResultIcon);
    v("mouthesResultIcon", mouthesResultIcon);
    v("earsResultIcon", earsResultIcon);
}

void CoinsPanel::VisitRefs(RefVisitor& v) {
    // This override replaces the base one, so without this call the inherited canvasGroup would go
    // unreported.
    UiContainer::VisitRefs(v);
    v("coinsImage", coinsImage);
    v("coinsLbl", coinsLbl);
}

// The index and the two colours are plain values, so only the pointers are visited.
void PaintColorButton::VisitRefs(RefVisitor& v) {
    v("curButton", curButton);
    v("curButtonImage", curButtonImage);
}

}  // namespace Kelvara
