/*
 * Moves UI tweens with hand-fed time steps and checks the values they leave, partway and after the
 * end. The fixture empties the shared tween list and makes the default ease linear, so half the
 * time means half the way. After starting tweens a test calls Update(0) once to begin them, then
 * Run to move them.
 */
#include <gtest/gtest.h>

#include "engine/ui/ui_tween.h"
#include "ui_fixture.h"

namespace Kelvara {
namespace {

class UiTween : public ::testing::Test {
protected:
    void SetUp() override {
        Tweens::Init(64, 8);
        Tweens::KillAll();
        // Read before it is overwritten, so TearDown can put it back.
        saved_ = Tweens::DefaultEase();
        Tweens::SetDefaultEase(Ease::Linear);
    }
    void TearDown() override {
        Tweens::KillAll();
        Tweens::SetDefaultEase(saved_);
    }
    // Tweens start on their first update and move from the next.
    void Run(float seconds) {
        // The added half rounds to the nearest step, so 0.1 seconds gives 10 updates even if the
        // product falls just short.
        for (int i = 0; i < int(seconds * 100 + 0.5f); ++i)
            Tweens::Update(0.01f);
    }
    UiTest::CanvasScene ui;
    Ease saved_ = Ease::Linear;
};

TEST_F(UiTween, FadesAndFillsReachTheirValuesOverTime) {
    SceneObject& o = ui.Box("panel", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {0, 0});
    auto& group = o.AddComponent<CanvasGroup>();
    auto& image = o.AddComponent<Image>();
    auto& text = o.AddComponent<Text>();
    group.alpha = 0;
    image.SetFillAmount(0);
    DOFade(group, 1, 0.3f);
    DOFillAmount(image, 0.8f, 0.4f);
    DOFade(text, 0.0f, 0.2f);
    DOColor(image, Rgba(0, 0, 1, 0.5f), 0.2f);
    Tweens::Update(0);
    Run(0.1f);
    // After 0.1 seconds the fill is a quarter done, 0.8 / 4 = 0.2, while the text's alpha and the
    // image's red are halfway down from 1.
    EXPECT_NEAR(group.alpha, 1.0f / 3, 0.02f);
    EXPECT_NEAR(image.GetFillAmount(), 0.2f, 0.02f);
    EXPECT_NEAR(text.color.a, 0.5f, 0.02f);
    EXPECT_NEAR(image.color.r, 0.5f, 0.02f);
    Run(0.4f);
    EXPECT_FLOAT_EQ(group.alpha, 1);
    EXPECT_FLOAT_EQ(image.GetFillAmount(), 0.8f);
    EXPECT_FLOAT_EQ(text.color.a, 0);
    EXPECT_EQ(image.color, Rgba(0, 0, 1, 0.5f));
}

TEST_F(UiTween, AnchoredMovesBelongToTheTransform) {
    SceneObject& o =
        ui.Box("taskPanel", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {420, 760});
    auto& rt = *o.GetComponent<RectTransform>();
    DOAnchorPosX(rt, 0, 0.2f);
    DOAnchorPosY(rt, 0, 0.2f);
    Tweens::Update(0);
    Run(0.1f);
    EXPECT_NEAR(rt.GetAnchoredPosition().x, 210, 1);
    EXPECT_NEAR(rt.GetAnchoredPosition().y, 380, 1);
    // Stopping the transform's tweens stops both axes where they stand.
    EXPECT_EQ(Tweens::Kill(&o.GetTransform()), 2);
    Vec2 held = rt.GetAnchoredPosition();
    Run(0.2f);
    EXPECT_EQ(rt.GetAnchoredPosition(), held);

    DOAnchorPos(rt, Vec2(-100, 50), 0.2f).SetEase(Ease::OutQuad);
    Tweens::Update(0);
    Run(0.3f);
    EXPECT_NEAR(rt.GetAnchoredPosition().x, -100, 1e-3f);
    EXPECT_NEAR(rt.GetAnchoredPosition().y, 50, 1e-3f);
}

}  // namespace
}  // namespace Kelvara
