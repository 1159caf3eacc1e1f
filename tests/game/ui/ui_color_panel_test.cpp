// The colour row of the painting step and the paint progress bar, through the bus and the
// pointer.

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/random.h"
#include "game/assembly/template_builders.h"
#include "game/data/paint_goal.h"
#include "ui_game_fixture.h"

namespace Kelvara::UiGameTest {
namespace {

// SetUp fills the prefab lists and subscribes to ChangeMeshColor, a test then calls Build, and
// each colour that is published lands in picks_. The base SetUp runs first and the base TearDown
// last, so what is added here lives inside that span.
class ColorPanelTest : public UiGameFixture {
protected:
    // Five colour templates, button index = place, and the tapping hand.
    void MakeTemplates(int n = 5) {
        RegisterUiTemplateBuilders();
        TemplateBuilders builders = CurrentTemplateBuilders();
        for (int i = 0; i < n; ++i) {
            auto t = SceneObject::CreateTemplate("PaintColorButtonT" + std::to_string(i));
            // Both colours depend on i, so no two buttons share one: button 3 gets a red of 0.3
            // and a darker red of 0.15. A press that published another button's colours would
            // show.
            Json::Value entry = {{"buttonIndex", i},
                                 {"color", {0.1 * i, 0.5, 0.5, 1}},
                                 {"darkerColor", {0.05 * i, 0.3, 0.3, 1}}};
            std::string error;
            ASSERT_TRUE(builders["paintColorButton"](*t, entry, error)) << error;
            // The prefab list gets a plain pointer while templates_ keeps ownership. get() has to
            // come before the move on the next line, which leaves t null.
            prefabs.painColorButtonPrefabs.push_back(t.get());
            templates_.push_back(std::move(t));
        }
        hand_ = SceneObject::CreateTemplate("TappingHand");
        std::string error;
        ASSERT_TRUE(builders["tappingHand"](*hand_, Json::Value::object(), error)) << error;
        prefabs.tappingHandPrefab = hand_.get();
    }
    void SetUp() override {
        UiGameFixture::SetUp();
        MakeTemplates();
        // The bus is a singleton and outlives the fixture, and the handler writes to picks_
        // through this, so TearDown has to take it off again under the same key.
        EventSystem::Instance().GameStepsEvents.ChangeMeshColor.SubscribeKey(
            this, [this](Rgba c, Rgba d, int i) { picks_.emplace_back(c, d, i); });
    }
    void TearDown() override {
        EventSystem::Instance().GameStepsEvents.ChangeMeshColor.UnsubscribeKey(this);
        UiGameFixture::TearDown();
    }
    void ShowRow(int target, bool fromReset = false) {
        EventSystem::Instance().GameStepsEvents.ColorPickPanelChangeState.Publish(true, target,
                                                                                  fromReset);
    }
    void HideRow() {
        EventSystem::Instance().GameStepsEvents.ColorPickPanelChangeState.Publish(false, 0, false);
    }
    // Indices in list order, not sorted, so a test can compare the order of the buttons as well as
    // the choice.
    std::vector<int> Row() const {
        std::vector<int> out;
        for (const PaintColorButton* b : ui->mainScreen->colorPickButtons)
            out.push_back(b->buttonIndex);
        return out;
    }

    std::vector<std::unique_ptr<SceneObject>> templates_;
    std::unique_ptr<SceneObject> hand_;
    std::vector<std::tuple<Rgba, Rgba, int>> picks_;
};

TEST_F(ColorPanelTest, TheRowIsTheTargetAndTwoDecoysNeverTheLastTemplate) {
    Build();
    std::set<std::vector<int>> orders;
    // One target from the middle, and the last template, which may be a target though not a decoy.
    for (int target : {2, 4}) {
        std::set<int> decoys;
        // Fixed seeds make the draws repeatable, and 60 of them per target give the allowed decoys
        // their chance to turn up.
        for (uint32_t seed = 1; seed <= 60; ++seed) {
            Random::InitState(seed);
            // Showing appends to the list, so it is emptied here to leave just this round's three.
            ui->mainScreen->colorPickButtons.clear();
            ShowRow(target);
            std::vector<int> row = Row();
            ASSERT_EQ(row.size(), 3u);
            orders.insert(row);
            EXPECT_EQ(std::count(row.begin(), row.end(), target), 1);
            std::set<int> distinct(row.begin(), row.end());
            EXPECT_EQ(distinct.size(), 3u);
            for (int b : row)
                if (b != target) {
                    EXPECT_NE(b, 4) << "the last template is never a decoy";
                    decoys.insert(b);
                }
        }
        // What remains after taking out the target and template 4: for target 2 that is 0, 1 and
        // 3; for target 4 both are the same one, so 0 to 3 remain.
        const std::set<int> expected =
            target == 2 ? std::set<int>{0, 1, 3} : std::set<int>{0, 1, 2, 3};
        EXPECT_EQ(decoys, expected);
    }
    // Shuffled: the target is not always first.
    EXPECT_GT(orders.size(), 6u);
    RunSeconds(0.4f);
    EXPECT_TRUE(Named("ColorPickPanel").IsActiveSelf());
    EXPECT_FALSE(Named("ColorPickPanelDesigner").IsActiveSelf());
}

TEST_F(ColorPanelTest, APressPublishesTheButtonsColoursAndIndex) {
    Build();
    // The level start brings up the main screen, so that its buttons can be pressed. The task
    // panel opens a second later, so at 0.4 seconds it is not yet in the way.
    EventSystem::Instance().MainEvents.ShowLevelStartTutorial.Publish();
    ShowRow(1);
    RunSeconds(0.4f);
    // Refers to the button itself, not to the slot in the list, so it stays valid when the second
    // ShowRow makes the list grow. After the shuffle it may be a decoy, so the expected values are
    // read from it.
    const PaintColorButton& b = *ui->mainScreen->colorPickButtons[0];
    EXPECT_EQ(b.curButtonImage->color, b.curColor);
    ASSERT_TRUE(Click("PaintColorButton" + std::to_string(b.buttonIndex)));
    ASSERT_EQ(picks_.size(), 1u);
    EXPECT_EQ(std::get<0>(picks_[0]), b.curColor);
    EXPECT_EQ(std::get<1>(picks_[0]), b.darkerColor);
    EXPECT_EQ(std::get<2>(picks_[0]), b.buttonIndex);
    // A second painting step adds three more, and the first ones get one more handler each.
    ShowRow(1);
    RunSeconds(0.4f);
    EXPECT_EQ(ui->mainScreen->colorPickButtons.size(), 6u);
    EXPECT_EQ(b.curButton->onClick.GetListenerCount(), 2u);
}

TEST_F(ColorPanelTest, TheFirstLevelTapsOnTheRightColourUntilTheRowHides) {
    Build();
    GameData::Instance().LevelIndex = 0;
    ShowRow(3);
    ASSERT_NE(ui->handColorTapHint, nullptr);
    ASSERT_NE(ui->tappingHandCircle, nullptr);
    // The hand hangs under the button it points at, so the parent tells which colour it advises.
    Transform* button = ui->handColorTapHint->GetTransform().GetParent();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetGameObject().GetComponent<PaintColorButton>()->buttonIndex, 3);
    EXPECT_EQ(ui->tappingHandCircle->GetTransform().GetParent(), button);
    RunSeconds(0.3f);
    EXPECT_GT(ui->handColorTapHint->GetTransform().GetLocalScale().x, 1.1f);

    HideRow();
    // Hand and circle go within the publish itself: no frame has run yet.
    EXPECT_EQ(ui->handColorTapHint, nullptr);
    EXPECT_EQ(ui->tappingHandCircle, nullptr);
    RunSeconds(0.4f);
    EXPECT_FALSE(Named("ColorPickPanel").IsActiveSelf());
    // A reset shows the same three again: nothing spawned, no hand.
    ShowRow(3, true);
    RunSeconds(0.4f);
    EXPECT_TRUE(Named("ColorPickPanel").IsActiveSelf());
    EXPECT_EQ(ui->mainScreen->colorPickButtons.size(), 3u);
    EXPECT_EQ(ui->handColorTapHint, nullptr);
}

TEST_F(ColorPanelTest, NoTappingHandAfterTheFirstLevelOrWithHintsOff) {
    Build();
    GameData::Instance().LevelIndex = 1;
    ShowRow(3);
    EXPECT_EQ(ui->handColorTapHint, nullptr);
    // The first level again, so only the hint setting can keep the hand away.
    GameData::Instance().LevelIndex = 0;
    GameData::Instance().needShowHints = false;
    ShowRow(3);
    EXPECT_EQ(ui->handColorTapHint, nullptr);
}

TEST_F(ColorPanelTest, TheDesignerGetsEveryTemplateInOrder) {
    GameData::Instance().IsGameDesigner = true;
    Build();
    ShowRow(0);
    EXPECT_EQ(Row(), (std::vector<int>{0, 1, 2, 3, 4}));
    RunSeconds(0.4f);
    EXPECT_TRUE(Named("ColorPickPanelDesigner").IsActiveSelf());
    EXPECT_FALSE(Named("ColorPickPanel").IsActiveSelf());
    ShowRow(0, true);  // a reset does nothing here
    EXPECT_EQ(Row().size(), 5u);
    HideRow();
    RunSeconds(0.4f);
    EXPECT_FALSE(Named("ColorPickPanelDesigner").IsActiveSelf());
}

TEST_F(ColorPanelTest, TheBarFillsAndItsLabelRoundsHalvesToEven) {
    Build();
    EventSystem& bus = EventSystem::Instance();
    bus.GameStepsEvents.PaintProgressBarChangeState.Publish(true);
    RunSeconds(0.4f);
    EXPECT_TRUE(Named("ProgressBarPanel").IsActiveSelf());
    struct Case {
        float value;
        const char* label;
    };
    // The label is the value times 100, rounded, with ties going to the even neighbour: 12.5 gives
    // 12, 13.5 gives 14, 0.5 gives 0 and 1.5 gives 2. 0.334 is no tie and gives 33.
    for (const Case c :
         {Case{0, "0%"}, Case{1, "100%"}, Case{0.5f, "50%"}, Case{0.125f, "12%"},
          Case{0.135f, "14%"}, Case{0.005f, "0%"}, Case{0.015f, "2%"}, Case{0.334f, "33%"}}) {
        bus.GameStepsEvents.UpdateProgressBar.Publish(c.value);
        EXPECT_EQ(ui->mainScreen->progressBarLbl->text, c.label) << c.value;
        EXPECT_FLOAT_EQ(ui->mainScreen->progressBar->GetFillAmount(), c.value);
    }
    bus.GameStepsEvents.PaintProgressBarChangeState.Publish(false);
    RunSeconds(0.4f);
    EXPECT_FALSE(Named("ProgressBarPanel").IsActiveSelf());
    // It keeps its last value while hidden.
    EXPECT_EQ(ui->mainScreen->progressBarLbl->text, "33%");
}

// A painting task needs more than 90% of the head: the bar shows where that is, over the fill,
// so a player sees how far there is to go.
TEST_F(ColorPanelTest, TheBarMarksTheShareATaskNeeds) {
    Build();
    EventSystem::Instance().MainEvents.ShowLevelStartTutorial.Publish();
    EventSystem::Instance().GameStepsEvents.PaintProgressBarChangeState.Publish(true);
    RunSeconds(0.4f);
    RectTransform& fill = *Named("progressBar").GetComponent<RectTransform>();
    RectTransform& mark = *Named("progressBarGoalMark").GetComponent<RectTransform>();
    // Both rects are brought up to date before they are read, so bar and mark are measured in the
    // same layout.
    fill.RefreshAnchors();
    mark.RefreshAnchors();
    const ScreenRect bar = fill.GetScreenRect(), at = mark.GetScreenRect();
    // Measured at the mark's centre, hence half its width: the centre lies at kPaintTaskShare of
    // the bar's width from its left end, to within half a unit.
    EXPECT_NEAR(at.x + 0.5f * at.width, bar.x + kPaintTaskShare * bar.width, 0.5f);
    // Taller than the bar, so the fill passing under it does not hide it.
    EXPECT_LT(at.y, bar.y);
    EXPECT_GT(at.y + at.height, bar.y + bar.height);
    EXPECT_TRUE(Named("progressBarGoalMark").IsActiveInHierarchy());
}

}  // namespace
}  // namespace Kelvara::UiGameTest
