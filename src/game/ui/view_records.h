#pragma once
// The view records of the UI: plain components that name the parts of a screen or panel for
// UIManager. They hold references only; what they show is set by UIManager. Every pointer
// points into the record's own UI tree and follows it when the tree is cloned.
//
// Section index: containers, main screen, task panel, end of level, spawned UI pieces.

#include <vector>

#include "engine/base/math.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"

namespace Kelvara {

class PaintColorButton;
class TaskPanel;
class InfinityHandHint;
class OptionsToggleButton;

// ---- Containers -----------------------------------------------------------------------------

// A panel that fades as a whole. Init is there for panels that prepare themselves; nothing calls
// it in the present wiring.
class UiContainer : public Behaviour {
public:
    CanvasGroup* canvasGroup = nullptr;

    virtual void Init() {}
    void VisitRefs(RefVisitor& v) override { v("canvasGroup", canvasGroup); }

protected:
    UiContainer() = default;
    UiContainer(const UiContainer&) = default;
};

// ---- Main screen ----------------------------------------------------------------------------

// A sound or vibration toggle: the cross shows while the option is off.
class OptionsToggleButton : public ComponentT<OptionsToggleButton> {
public:
    Image* crossImage = nullptr;
    Button* button = nullptr;

    void VisitRefs(RefVisitor& v) override;
};

// The looping hand shown while the player sprays.
class InfinityHandHint : public ComponentT<InfinityHandHint> {
public:
    CanvasGroup* canvasGroup = nullptr;

    void VisitRefs(RefVisitor& v) override { v("canvasGroup", canvasGroup); }
};

// The in-level screen. The task panel is referenced from here but lives beside the screen, so
// that it stays visible while the screen fades out under it.
class MainScreen : public ComponentT<MainScreen> {
public:
    CanvasGroup* mainScreenCanvasGroup = nullptr;
    Text* step1Lbl = nullptr;
    Button* stepDoneButton = nullptr;
    CanvasGroup* stepDoneButtonCanvasGroup = nullptr;
    CanvasGroup* stepLblCanvasGroup = nullptr;
    CanvasGroup* colorPickPanelCanvasGroup = nullptr;
    std::vector<PaintColorButton*> colorPickButtons;
    CanvasGroup* progressBarCanvasRenderer = nullptr;
    Image* progressBar = nullptr;
    Text* progressBarLbl = nullptr;
    Image* progressBarGoalMark = nullptr;  // on the bar where the task's share is reached
    Image* handImage = nullptr;
    Button* stepResetButton = nullptr;
    CanvasGroup* stepResetCanvasGroup = nullptr;
    Button* taskButton = nullptr;
    CanvasGroup* taskButtonCanvasGroup = nullptr;
    TaskPanel* taskPanel = nullptr;
    OptionsToggleButton* soundsButton = nullptr;
    OptionsToggleButton* vibrationsButton = nullptr;
    InfinityHandHint* handInfinityHint = nullptr;
    CanvasGroup* colorPickPanelDesignerCanvasGroup = nullptr;
    Transform* colorPickPanelDesignerButtonParent = nullptr;
    Text* levelLbl = nullptr;

    void VisitRefs(RefVisitor& v) override;
};

// ---- Task panel -----------------------------------------------------------------------------

class TaskPanel : public ComponentT<TaskPanel> {
public:
    Image* taskImage = nullptr;
    CanvasGroup* taskPanelCanvasGroup = nullptr;
    RectTransform* taskPanelRect = nullptr;
    Button* taskPanelOkButton = nullptr;

    void VisitRefs(RefVisitor& v) override;
};

// ---- End of level ---------------------------------------------------------------------------

class LevelCompleteScreen : public ComponentT<LevelCompleteScreen> {
public:
    CanvasGroup* levelCompleteCanvasGroup = nullptr;
    Button* continueButton = nullptr;

    void VisitRefs(RefVisitor& v) override;
};

class LevelCompleteProgressBar : public ComponentT<LevelCompleteProgressBar> {
public:
    ColorGradient pbarGradient;
    CanvasGroup* levelCompletePBarCanvasGroup = nullptr;
    Image* levelCompleteBar = nullptr;
    Text* percentLbl = nullptr;

    void VisitRefs(RefVisitor& v) override;
};

// One task of the results panel: a tick for a done task, a cross for a failed one.
class TaskResultIcon : public ComponentT<TaskResultIcon> {
public:
    Image* crossImage = nullptr;
    Image* okImage = nullptr;

    void VisitRefs(RefVisitor& v) override;
};

class LevelTasksResultsPanel : public ComponentT<LevelTasksResultsPanel> {
public:
    CanvasGroup* levelTaskResultPanelCanvasGroup = nullptr;
    TaskResultIcon* sculptingResultIcon = nullptr;
    TaskResultIcon* paintingResultIcon = nullptr;
    TaskResultIcon* eyesResultIcon = nullptr;
    TaskResultIcon* nosesResultIcon = nullptr;
    TaskResultIcon* mouthesResultIcon = nullptr;
    TaskResultIcon* earsResultIcon = nullptr;

    void VisitRefs(RefVisitor& v) override;
};

class CoinsPanel : public ComponentT<CoinsPanel, UiContainer> {
public:
    Image* coinsImage = nullptr;
    Text* coinsLbl = nullptr;

    void Init() override {}
    void VisitRefs(RefVisitor& v) override;
};

// ---- Spawned UI pieces (templates) ----------------------------------------------------------

// The tapping-hand hint: a hand picture with the circle that pulses under it.
class TappingHand : public ComponentT<TappingHand> {
public:
    Image* circle = nullptr;

    void VisitRefs(RefVisitor& v) override { v("circle", circle); }
};

// One colour button of the paint row.
class PaintColorButton : public ComponentT<PaintColorButton> {
public:
    int buttonIndex = 0;
    Button* curButton = nullptr;
    Rgba curColor{1, 1, 1, 1};
    Rgba darkerColor{1, 1, 1, 1};
    Image* curButtonImage = nullptr;

    void VisitRefs(RefVisitor& v) override;
};

// A reward coin flying into the counter.
class FlyingCoin : public ComponentT<FlyingCoin> {
public:
    Image* coinImage = nullptr;

    void VisitRefs(RefVisitor& v) override { v("coinImage", coinImage); }
};

}  // namespace Kelvara
