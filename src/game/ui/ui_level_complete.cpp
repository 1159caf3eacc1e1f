// The end of level: the per-task results panel with the marks the finish sequence shows step by
// step, the level-complete screen, and the score bar (ready, though nothing publishes it yet).

#include <cstdio>

#include "engine/ui/ui_tween.h"
#include "game/data/level.h"
#include "game/head/face.h"
#include "game/head/placeable_view.h"
#include "game/state/event_system.h"
#include "game/state/game_data.h"
#include "game/ui/ui_manager.h"

namespace Kelvara {

namespace {

// Each TaskStepUpdate adds 0.2 s with the effects on and a 0.1 s gap, so four tasks take 1.2 s.
// kShakeSeconds equals kMarkSeconds, so a shake ends together with its mark; keep them in step
// when changing either.
constexpr float kMarkSeconds = 0.2f;
constexpr float kAfterMarkSeconds = 0.1f;
constexpr float kShakeSeconds = 0.2f;
constexpr float kBarAfterSeconds = 0.8f;

// The view is looked up when a callback runs: the head may have moved on to a body since.
FaceView* CurrentView() {
    Face* face = GameData::Instance().GetCurFace();
    return face != nullptr ? face->CurView : nullptr;
}

// Null means either no view or a view without that effect object; SetEffects treats both as
// nothing to switch.
SceneObject* EffectsOf(FaceView* view, bool green) {
    if (view == nullptr)
        return nullptr;
    return green ? view->greenEffects : view->redEffects;
}

void SetEffects(bool green, bool active) {
    if (SceneObject* e = EffectsOf(CurrentView(), green))
        e->SetActive(active);
}

// Sculpting and painting are decided by the step type alone. A placeItems step leaves the first
// switch and is decided by the feature it places. The box-to-sphere step has no icon, so
// MarkTaskIcon stops there: no mark, no shake and no coin source.
TaskResultIcon* IconFor(const LevelTasksResultsPanel& panel, const Step& step) {
    switch (step.type) {
        case StepType::fromBoxToSphere:
            return nullptr;
        case StepType::sculpting:
            return panel.sculptingResultIcon;
        case StepType::painting:
            return panel.paintingResultIcon;
        case StepType::placeItems:
            break;
    }
    switch (step.placeAbleType) {
        case PlaceableType::eyes:
            return panel.eyesResultIcon;
        case PlaceableType::nose:
            return panel.nosesResultIcon;
        case PlaceableType::mouth:
            return panel.mouthesResultIcon;
        case PlaceableType::ears:
            return panel.earsResultIcon;
    }
    return nullptr;
}

// Only a placeItems step has a feature on the head to shake; for the other steps the icon shakes
// alone.
PlayceableView* FeatureFor(FaceView* view, const Step& step) {
    if (view == nullptr || step.type != StepType::placeItems)
        return nullptr;
    return view->GetFeatureSlot(step.placeAbleType);
}

// A done task: its tick, a strong shake, and its icon joins the coin sources. A failed one: its
// cross and a weaker shake.
void MarkTaskIcon(UIManager& ui, const Step& step, bool done) {
    if (ui.levelTasksResultsPanel == nullptr)
        return;
    TaskResultIcon* icon = IconFor(*ui.levelTasksResultsPanel, step);
    if (icon == nullptr)
        return;
    // A layout may lack the mark image; the shake and the coin source below do not depend on it.
    Image* mark = done ? icon->okImage : icon->crossImage;
    if (mark != nullptr)
        mark->GetGameObject().SetActive(true);
    const float iconShake = done ? 0.2f : 0.1f;
    DOShakeScale(icon->GetTransform(), kShakeSeconds, Vec3(iconShake, iconShake, 0), 10, 90, true);
    if (PlayceableView* feature = FeatureFor(CurrentView(), step))
        DOShakeScale(feature->GetTransform(), kShakeSeconds, Vec3(done ? 0.5f : 0.2f), 10, 90,
                     true);
    // LaunchWave sends one coin per entry in each of its five waves, so three done tasks give 15
    // coins, worth 150 at 10 each. The push has to happen before CoinsEffect's waves run, or the
    // task gives no coins.
    if (done)
        ui.transformsForCoins.push_back(&icon->GetTransform());
}

}  // namespace

void UIManager::ShowLevelCompleteScreen() {
    if (levelCompleteScreen == nullptr || levelCompleteScreen->levelCompleteCanvasGroup == nullptr)
        return;
    CanvasGroup& group = *levelCompleteScreen->levelCompleteCanvasGroup;
    FadeIn(group, group.GetGameObject(), kFadeSeconds);
}

void UIManager::LevelCompleteProgressBarChangeState(bool show) {
    LevelCompleteProgressBar* bar = levelCompleteProgressBar;
    if (bar == nullptr || bar->levelCompletePBarCanvasGroup == nullptr)
        return;
    if (show) {
        if (bar->levelCompleteBar != nullptr)
            bar->levelCompleteBar->color = bar->pbarGradient.Evaluate(0);
        if (bar->percentLbl != nullptr)
            bar->percentLbl->text = "0%";
        FadeIn(*bar->levelCompletePBarCanvasGroup, bar->GetGameObject(), kFadeSeconds);
    } else {
        FadeOut(*bar->levelCompletePBarCanvasGroup, bar->GetGameObject(), kFadeSeconds);
    }
}

void UIManager::LevelCompleteProgressBarChangeValue(TweenSequence& finishSeq, float value,
                                                    float duration, float score) {
    LevelCompleteProgressBar* bar = levelCompleteProgressBar;
    if (bar == nullptr || bar->levelCompleteBar == nullptr)
        return;
    Image* fill = bar->levelCompleteBar;
    // The end of the sequence is read once, before anything is added, so the fill and the counter
    // start together. With 2 s queued and a duration of 0.5, both run from 2 to 2.5, and the
    // appended steps follow from there.
    const float at = finishSeq.Duration(true);
    // A score of exactly 0 takes the red branch.
    const bool green = score > 0;
    if (green) {
        const ColorGradient* gradient = &bar->pbarGradient;
        // The colour follows the fill actually reached on each update, so it stays matched to the
        // bar whatever the tween's ease.
        finishSeq.Insert(at, DOFillAmount(*fill, value, duration).OnUpdate([fill, gradient] {
            fill->color = gradient->Evaluate(fill->GetFillAmount());
        }));
        if (Text* label = bar->percentLbl) {
            // The start number is taken while the sequence is being built, not when the counter
            // begins to play. Both ends are cut to whole numbers: a fill of 0.25 and a value of
            // 0.75 count from 25 to 75.
            const int from = static_cast<int>(fill->GetFillAmount() * 100);
            const int to = static_cast<int>(value * 100);
            finishSeq.Insert(at, Tweens::Counter(label, from, to, duration, [label](int v) {
                                 char digits[16];
                                 std::snprintf(digits, sizeof digits, "%d", v);
                                 label->text = digits;
                             }));
        }
        // Appended rather than inserted, so the effects and the shake wait until the bar has
        // finished filling.
        finishSeq.AppendCallback([] { SetEffects(true, true); });
        finishSeq.Append(
            DOShakeScale(bar->GetTransform(), kShakeSeconds, Vec3(0.5f, 0.5f, 0), 10, 90, true));
    } else {
        // The red branch leaves the fill and the label as they are and does not use value or
        // duration; the effects and the shake start at once, at the old end of the sequence.
        finishSeq.InsertCallback(at, [] { SetEffects(false, true); });
        finishSeq.Insert(at, DOShakeScale(bar->GetTransform(), kShakeSeconds, Vec3(0.5f, 0.5f, 0),
                                          10, 90, true));
    }
    // Shared by both branches: the effects stay on for another 0.8 s after the last tween, then
    // the same colour that was switched on is switched off.
    finishSeq.AppendInterval(kBarAfterSeconds);
    finishSeq.AppendCallback([green] { SetEffects(green, false); });
}

void UIManager::LevelCompleteTaskPanelStateChange(bool show) {
    LevelTasksResultsPanel* panel = levelTasksResultsPanel;
    if (panel == nullptr || panel->levelTaskResultPanelCanvasGroup == nullptr)
        return;
    if (!show) {
        FadeOut(*panel->levelTaskResultPanelCanvasGroup, panel->GetGameObject(), kFadeSeconds);
        return;
    }
    const Level* level = GameData::Instance().CurrentLevel;
    FadeIn(*panel->levelTaskResultPanelCanvasGroup, panel->GetGameObject(), kFadeSeconds);
    // Only the nose and ears icons depend on the level; the other icons are left as they are. With
    // no current level both are hidden.
    if (panel->nosesResultIcon != nullptr)
        panel->nosesResultIcon->GetGameObject().SetActive(level != nullptr && level->haveNose);
    if (panel->earsResultIcon != nullptr)
        panel->earsResultIcon->GetGameObject().SetActive(level != nullptr && level->haveEars);
}

// Nothing is shown during this call; it only queues callbacks, which run when finishSeq plays.
// Calls made one after another for several steps therefore play in that order, each after the
// previous step's gap.
void UIManager::TaskStepUpdate(TweenSequence& finishSeq, bool stepComplete, const Step& curStep) {
    // The step records outlive the scene, so the callbacks may hold the record itself.
    const Step* step = &curStep;
    const bool done = stepComplete;
    // The outcome picks the colour here and again in the switch-off below, so both must use the
    // same flag. It is captured by value because the parameters are gone by the time the callbacks
    // run.
    finishSeq.AppendCallback([done] { SetEffects(done, true); });
    finishSeq.AppendCallback([this, step, done] { MarkTaskIcon(*this, *step, done); });
    finishSeq.AppendInterval(kMarkSeconds);
    // Runs 0.2 s after the mark appeared. The tick or cross itself is not hidden here and stays on
    // the panel.
    finishSeq.AppendCallback([done] {
        EventSystem::Instance().VibrationEvents.VibrateSelection.Publish();
        SetEffects(done, false);
    });
    finishSeq.AppendInterval(kAfterMarkSeconds);
}

}  // namespace Kelvara
