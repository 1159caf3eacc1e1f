// The colour row of the painting step, the paint progress bar and the looping spray hand.

#include <cmath>
#include <string>
#include <vector>

#include "engine/base/random.h"
#include "engine/runtime/app.h"
#include "engine/ui/ui_tween.h"
#include "game/data/list_extensions.h"
#include "game/data/prefabs.h"
#include "game/state/event_system.h"
#include "game/state/game_data.h"
#include "game/ui/ui_manager.h"

namespace Kelvara {

namespace {

constexpr float kRowSpacing = 250;  // centre to centre of two colour buttons
constexpr float kTapHandPulseSeconds = 0.6f;

// The row orders its buttons left to right in spawn order, centred on the panel; a row too
// wide for the panel is squeezed to fit.
void LayOutRow(Transform& parent, float width) {
    // Only direct children with a RectTransform count, so anything hung on a button itself, such
    // as the tapping hand, takes no place in the row.
    std::vector<RectTransform*> buttons;
    for (Transform* child : parent.GetChildren())
        if (auto* rect = child->GetGameObject().GetComponent<RectTransform>())
            buttons.push_back(rect);
    const float n = static_cast<float>(buttons.size());
    // Three buttons need 750: in a width of 600 the spacing becomes 200 and each button shrinks to
    // 0.8, so the gaps keep their proportions. The n > 0 test guards the division for an empty
    // row.
    const float spacing = n * kRowSpacing > width && n > 0 ? width / n : kRowSpacing;
    const float scale = spacing / kRowSpacing;
    for (size_t k = 0; k < buttons.size(); ++k) {
        // Subtracting half of n - 1 puts the middle of the row at 0: three buttons at full spacing
        // stand at -250, 0 and 250.
        buttons[k]->SetAnchoredPosition({(static_cast<float>(k) - 0.5f * (n - 1)) * spacing, 0});
        buttons[k]->GetTransform().SetLocalScale(Vec3(scale, scale, 1));
    }
}

// Without a RectTransform the width falls back to 750, just enough for three buttons at full size.
float WidthOf(const Transform& t) {
    const auto* rect = t.GetGameObject().GetComponent<RectTransform>();
    return rect != nullptr ? rect->GetRectSize().x : 3 * kRowSpacing;
}

}  // namespace

// Returns null for a template without the record, after destroying the copy, so callers must test
// the result. A good button also joins colorPickButtons, the list WireColorButtons walks; until
// that call it has no click handler from here.
PaintColorButton* UIManager::SpawnColorButton(const SceneObject& prefab, Transform& parent) {
    SceneObject& obj = Instantiate(prefab, &parent);
    auto* button = obj.GetComponent<PaintColorButton>();
    if (button == nullptr) {
        Log::Write("ui: colour button template \"" + prefab.GetName() +
                   "\" has no PaintColorButton record; left out of the row");
        Destroy(obj);
        return nullptr;
    }
    // Scripts find a colour button by its index.
    obj.SetName("PaintColorButton" + std::to_string(button->buttonIndex));
    mainScreen->colorPickButtons.push_back(button);
    return button;
}

void UIManager::WireColorButtons() {
    for (PaintColorButton* b : mainScreen->colorPickButtons) {
        if (b == nullptr)
            continue;
        // Every show adds one more handler to the buttons already there, as the row always has.
        if (b->curButton != nullptr)
            b->curButton->onClick.AddListener([this, b] { ColorPickButtonClicked(*b); }, this);
        // The image takes the same curColor that a click publishes, so the button shows the colour
        // the player will get.
        if (b->curButtonImage != nullptr)
            b->curButtonImage->color = b->curColor;
    }
}

// Call it after LayOutRow has picked the spot: the hand is a child of the target button and
// follows its position and scale. It is kept in handColorTapHint, the member the task button's
// hint uses too.
void UIManager::ShowColorTapHint(PaintColorButton& target) {
    const GameData& data = GameData::Instance();
    if (data.Prefabs == nullptr || data.Prefabs->tappingHandPrefab == nullptr) {
        Log::Write("ui: the catalogue has no tapping hand; the colour hint is left out");
        return;
    }
    Transform& buttonTransform = target.GetTransform();
    SceneObject& handObj = Instantiate(*data.Prefabs->tappingHandPrefab, &buttonTransform);
    handObj.GetTransform().SetLocalPosition(Vec3(0, 0, 0));
    handColorTapHint = handObj.GetComponent<TappingHand>();
    if (handColorTapHint == nullptr) {
        Log::Write("ui: the tapping hand template has no TappingHand record; hint left out");
        Destroy(handObj);
        return;
    }
    tappingHandCircle = handColorTapHint->circle;
    // Moved from the hand to the button, so the circle shrinks by its own tween and is not also
    // scaled by the hand's pulse.
    if (tappingHandCircle != nullptr)
        tappingHandCircle->GetTransform().SetParent(&buttonTransform);
    DOScale(handObj.GetTransform(), Vec3(1.4f), kTapHandPulseSeconds).SetLoops(-1, LoopType::Yoyo);
    if (tappingHandCircle != nullptr)
        DOScale(tappingHandCircle->GetTransform(), Vec3(0.4f), kTapHandPulseSeconds)
            .SetLoops(-1, LoopType::Yoyo);
}

void UIManager::ColorPickPanelChangeState(bool show, int targetIndex, bool fromReset) {
    GameData& data = GameData::Instance();
    MainScreen& ms = *mainScreen;
    SceneObject& panel = ms.colorPickPanelCanvasGroup->GetGameObject();
    SceneObject& designerPanel = ms.colorPickPanelDesignerCanvasGroup->GetGameObject();
    if (!show) {
        if (data.IsGameDesigner) {
            FadeOut(*ms.colorPickPanelDesignerCanvasGroup, designerPanel, kFadeSeconds);
            return;
        }
        // The colour hint is only made on level index 0, so only there is a hand taken away.
        if (data.LevelIndex == 0)
            RemoveTappingHand();
        FadeOut(*ms.colorPickPanelCanvasGroup, panel, kFadeSeconds);
        return;
    }
    // The buttons of the earlier show are still in the row after a reset. Going on from here would
    // spawn a second set and, for the player, draw new decoys.
    if (fromReset) {
        if (!data.IsGameDesigner)
            FadeIn(*ms.colorPickPanelCanvasGroup, panel, kFadeSeconds);
        return;
    }
    // Without a catalogue the empty list makes n 0, and the player's row then ends at the target
    // check below instead of reading a null pointer.
    const std::vector<const SceneObject*> none;
    const auto& templates = data.Prefabs != nullptr ? data.Prefabs->painColorButtonPrefabs : none;
    const int n = static_cast<int>(templates.size());

    // A designer gets every non-null template in catalogue order, with no draw, no shuffle and no
    // hint.
    if (data.IsGameDesigner) {
        Transform& parent = *ms.colorPickPanelDesignerButtonParent;
        for (const SceneObject* t : templates)
            if (t != nullptr)
                SpawnColorButton(*t, parent);
        LayOutRow(parent, WidthOf(parent));
        WireColorButtons();
        FadeIn(*ms.colorPickPanelDesignerCanvasGroup, designerPanel, kFadeSeconds);
        return;
    }

    // The level data guarantees two decoys (checked when the levels load); say so if not.
    std::vector<int> pool;
    // The loop ends one short of n, so the last template can be the target but is not drawn as a
    // decoy: with n 5 and target 2 the pool is 0, 1, 3.
    for (int place = 0; place + 1 < n; ++place)
        if (place != targetIndex)
            pool.push_back(place);
    // This also protects the two draws and the indexing of templates below. With n 4 and target 1
    // the pool is 0, 2 and passes; with n 3 and target 1 it is just 0 and the row is refused.
    if (targetIndex < 0 || targetIndex >= n || pool.size() < 2) {
        Log::Write("ui: colour target " + std::to_string(targetIndex) + " with " +
                   std::to_string(n) + " colour buttons leaves no row of three; row not shown");
        return;
    }
    // The target goes in first so that it is sure to be in the row; the shuffle afterwards hides
    // its place.
    std::vector<int> choice{targetIndex};
    for (int k = 0; k < 2; ++k) {
        const int at = Random::Range(0, static_cast<int>(pool.size()));
        choice.push_back(pool[size_t(at)]);
        // Taking the drawn entry out keeps the second draw from repeating the first decoy.
        pool.erase(pool.begin() + at);
    }
    IListExtensions::Shuffle(choice);

    Transform& parent = panel.GetTransform();
    PaintColorButton* target = nullptr;
    for (int place : choice) {
        const SceneObject* t = templates[size_t(place)];
        PaintColorButton* b = t != nullptr ? SpawnColorButton(*t, parent) : nullptr;
        // Remembered by template index, since after the shuffle its position in the row says
        // nothing about which button is right.
        if (b != nullptr && place == targetIndex)
            target = b;
    }
    LayOutRow(parent, WidthOf(parent));
    if (target != nullptr && data.LevelIndex == 0 && data.needShowHints)
        ShowColorTapHint(*target);
    WireColorButtons();
    FadeIn(*ms.colorPickPanelCanvasGroup, panel, kFadeSeconds);
}

// A click only publishes the choice; neither the row nor the step is changed here.
void UIManager::ColorPickButtonClicked(PaintColorButton& curButton) {
    EventSystem::Instance().GameStepsEvents.ChangeMeshColor.Publish(
        curButton.curColor, curButton.darkerColor, curButton.buttonIndex);
}

void UIManager::PaintProgressBarChangeState(bool show) {
    CanvasGroup& group = *mainScreen->progressBarCanvasRenderer;
    if (show)
        FadeIn(group, group.GetGameObject(), kFadeSeconds);
    else
        FadeOut(group, group.GetGameObject(), kFadeSeconds);
}

// A share of 0.125 gives 12.5 and reads "12%", while 0.375 gives 37.5 and reads "38%".
std::string UIManager::PercentLabel(float value) {
    // The hundredfold in float, as the bar gets it; nearbyint in the default rounding mode sends
    // halves to the even neighbour. A NaN share shows as nothing painted.
    const float percent = std::isnan(value) ? 0.0f : std::nearbyint(value * 100.0f);
    // The value is already whole; the cast keeps to_string from printing a float's six decimals.
    return std::to_string(static_cast<long long>(percent)) + "%";
}

// The bar gets the unrounded share, so it can move while the label stays on the same percentage.
void UIManager::UpdateProgressBar(float value) {
    mainScreen->progressBar->SetFillAmount(value);
    mainScreen->progressBarLbl->text = PercentLabel(value);
}

}  // namespace Kelvara
