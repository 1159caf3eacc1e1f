/*
 * Checks where UI boxes land on the screen and what they put into the draw list. Most tests build
 * a small tree under the fixture's canvas, change anchors, transforms, groups or the screen size,
 * and compare the outcome with numbers worked out by hand. Screen rects are in pixels with y
 * pointing up, while sizes and anchored positions are in reference pixels of a 1080x1920 canvas.
 * The canvas walk test uses a bare scene, and the icon names need no scene.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/internal/ui_walk.h"
#include "engine/ui/ui.h"
#include "ui_fixture.h"

namespace Kelvara {
namespace {

using UiTest::CanvasScene;

// A mismatch is reported at a line in here, not at the caller's, so a caller that loops needs a
// SCOPED_TRACE to tell which case failed.
void ExpectRect(const ScreenRect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.x, x, 0.01f);
    EXPECT_NEAR(r.y, y, 0.01f);
    EXPECT_NEAR(r.width, w, 0.01f);
    EXPECT_NEAR(r.height, h, 0.01f);
}

// The anchor is a fraction of the parent, the pivot a fraction of the box itself, and pos leads
// from the one to the other. For the top-right case at 1080x1920 the pivot is at (1080 - 20, 1920
// - 40) = (1060, 1880), and the lower left corner at (1060 - 300, 1880 - 120) = (760, 1760).
struct AnchorCase {
    const char* what;
    Vec2 anchor, pivot, size, pos;
    ScreenRect at1080, at540;  // 1080x1920 and 540x960 (scale 0.5)
};

TEST(RectTransform, AnchorsAndPivotsGiveTheScreenRect) {
    const AnchorCase cases[] = {
        {"centre",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {200, 100},
         {0, 0},
         {440, 910, 200, 100},
         {220, 455, 100, 50}},
        {"top-right corner, pivot top-right",
         {1, 1},
         {1, 1},
         {300, 120},
         {-20, -40},
         {760, 1760, 300, 120},
         {380, 880, 150, 60}},
        {"bottom-left, pivot bottom-left",
         {0, 0},
         {0, 0},
         {100, 100},
         {10, 20},
         {10, 20, 100, 100},
         {5, 10, 50, 50}},
        {"top centre, pivot bottom",
         {0.5f, 1},
         {0.5f, 0},
         {400, 80},
         {0, -200},
         {340, 1720, 400, 80},
         {170, 860, 200, 40}},
    };
    for (const AnchorCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The box is added after the constructor's layout and read with no LayoutUi in between, so
        // its rect has to be right without waiting for the next layout.
        CanvasScene ui;
        auto& rt =
            *ui.Box("b", nullptr, c.anchor, c.pivot, c.size, c.pos).GetComponent<RectTransform>();
        ExpectRect(rt.GetScreenRect(), c.at1080.x, c.at1080.y, c.at1080.width, c.at1080.height);
        ui.Resize(540, 960);
        ExpectRect(rt.GetScreenRect(), c.at540.x, c.at540.y, c.at540.width, c.at540.height);
        // A resize changes the pixels but not the anchored position, which stays in reference
        // units.
        EXPECT_NEAR(rt.GetAnchoredPosition().x, c.pos.x, 1e-3f);
        EXPECT_NEAR(rt.GetAnchoredPosition().y, c.pos.y, 1e-3f);
    }
}

TEST(RectTransform, StretchAndNestedAnchorsFollowAWiderScreen) {
    // 1920x1080: scale = min(1920/1080, 1080/1920) = 0.5625, canvas 3413.3 x 1920 reference.
    CanvasScene ui(1920, 1080);
    SceneObject& panel = ui.scene.CreateObject("panel", &ui.canvas->GetTransform());
    // Insets of 100 at the sides and 200 at top and bottom are scaled too: the panel starts at
    // (56.25, 112.5) and measures 1807.5 x 855 pixels.
    panel.AddComponent<RectTransform>().SetStretched(100, 200, 100, 200);
    auto& child =
        *ui.Box("c", &panel, {1, 0}, {1, 0}, {50, 50}, {0, 0}).GetComponent<RectTransform>();
    float s = 0.5625f;
    ExpectRect(panel.GetComponent<RectTransform>()->GetScreenRect(), 100 * s, 200 * s,
               1920 - 200 * s, 1080 - 400 * s);
    // The child hangs on the panel's lower right corner, not the canvas's: 1920 - 56.25 - 28.125 =
    // 1835.625 is its left edge.
    ExpectRect(child.GetScreenRect(), 1920 - 100 * s - 50 * s, 200 * s, 50 * s, 50 * s);
    // A tall phone keeps the width: the same stretch reaches further up.
    ui.Resize(1080, 2340);
    ExpectRect(panel.GetComponent<RectTransform>()->GetScreenRect(), 100, 200, 880, 1940);
}

TEST(RectTransform, TransformScaleAndRotationApplyToTheCorners) {
    CanvasScene ui;
    SceneObject& b = ui.Box("b", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100}, {0, 0});
    b.GetTransform().SetLocalScale(Vec3(2, 2, 1));
    // Scaling works about the pivot, here the middle (540, 960), so doubling 200x100 moves the
    // left edge to 540 - 200 = 340 and the bottom to 960 - 100 = 860.
    ExpectRect(b.GetComponent<RectTransform>()->GetScreenRect(), 340, 860, 400, 200);
    // Back to scale 1, so that the next rect shows the rotation alone.
    b.GetTransform().SetLocalScale(Vec3(1, 1, 1));
    b.GetTransform().SetLocalEulerAngles(Vec3(0, 0, 90));
    // The rect is the upright box around the turned corners: a quarter turn swaps 200x100 into
    // 100x200 about the same middle.
    ExpectRect(b.GetComponent<RectTransform>()->GetScreenRect(), 490, 860, 100, 200);
}

TEST(RectTransform, WorldPositionIsTheScreenPixelOfThePivot) {
    // The hint hand and the coins move UI objects by world position.
    CanvasScene ui(540, 960);
    SceneObject& b = ui.Box("b", nullptr, {0, 0}, {0.5f, 0.5f}, {100, 100}, {200, 400});
    Vec3 w = b.GetTransform().GetPosition();
    // At scale 0.5 the anchored (200, 400) is the pixel (100, 200).
    EXPECT_NEAR(w.x, 100, 1e-3f);
    EXPECT_NEAR(w.y, 200, 1e-3f);
    b.GetTransform().SetPosition(Vec3(270, 480, 0));
    Vec2 a = b.GetComponent<RectTransform>()->GetAnchoredPosition();
    // The way back divides by the scale: pixel (270, 480) / 0.5 = (540, 960), measured from the
    // lower left anchor.
    EXPECT_NEAR(a.x, 540, 1e-3f);
    EXPECT_NEAR(a.y, 960, 1e-3f);
}

TEST(RectTransform, InstantiatedUnderAnotherParentKeepsItsAnchoredPosition) {
    CanvasScene ui;
    auto tmpl = SceneObject::CreateTemplate("item");
    tmpl->AddComponent<RectTransform>().SetAnchored({1, 1}, {0.5f, 0.5f}, {80, 80}, {-50, -60});
    SceneObject& parent = ui.Box("p", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 300}, {0, 0});
    SceneObject& clone = ui.scene.Instantiate(*tmpl, &parent.GetTransform());
    // The clone joins the tree after the fixture's own layout, so the layout is run again before
    // its place is read.
    LayoutUi(ui.scene, 1080, 1920);
    auto& rt = *clone.GetComponent<RectTransform>();
    EXPECT_NEAR(rt.GetAnchoredPosition().x, -50, 1e-3f);
    // Parent's top-right is (740, 1110); minus (50, 60) is the centre.
    Vec2 c = rt.GetScreenRect().GetCenter();
    EXPECT_NEAR(c.x, 690, 1e-3f);
    EXPECT_NEAR(c.y, 1050, 1e-3f);
}

TEST(CanvasGroup, AlphaMultipliesDownTheTree) {
    CanvasScene ui;
    SceneObject& a = ui.Box("a", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 10}, {0, 0});
    SceneObject& b = ui.Box("b", &a, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 10}, {0, 0});
    SceneObject& c = ui.Box("c", &b, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 10}, {0, 0});
    a.AddComponent<CanvasGroup>().alpha = 0.5f;
    c.AddComponent<CanvasGroup>().alpha = 0.4f;
    // b has no group of its own and takes the 0.5 of a; c multiplies its 0.4 on top, giving 0.2.
    EXPECT_FLOAT_EQ(GetEffectiveAlpha(b), 0.5f);
    EXPECT_FLOAT_EQ(GetEffectiveAlpha(c), 0.2f);
    c.AddComponent<Image>().color = Rgba(1, 0, 0, 0.5f);
    UiDrawList list;
    BuildUiDrawList(ui.scene, 1080, 1920, list);
    ASSERT_EQ(list.items.size(), 1u);
    // The image's own alpha counts as well: 0.2 * 0.5 = 0.1. The boxes a and b have no image and
    // add no item.
    EXPECT_FLOAT_EQ(list.items[0].color.a, 0.1f);
    a.GetComponent<CanvasGroup>()->interactable = false;
    // Switching off the group at the top is enough to block c, whose own group is left as it was.
    EXPECT_FALSE(IsInteractableInHierarchy(c));
}

TEST(Image, FillAmountClampsAndReachesTheDrawList) {
    CanvasScene ui;
    Image& img =
        ui.Box("bar", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 10}, {0, 0}).AddComponent<Image>();
    img.type = ImageType::Filled;
    img.fillMethod = FillMethod::Radial360;
    img.fillOrigin = FillOrigin::Top;
    // NaN compares false with everything, so a plain min/max clamp can let it through; the setter
    // has to turn it into 0.
    for (auto [in, out] : {std::pair{0.3f, 0.3f}, {-1.0f, 0.0f}, {7.0f, 1.0f}, {NAN, 0.0f}}) {
        img.SetFillAmount(in);
        EXPECT_FLOAT_EQ(img.GetFillAmount(), out);
    }
    img.SetFillAmount(0.25f);
    UiDrawList list;
    BuildUiDrawList(ui.scene, 1080, 1920, list);
    ASSERT_EQ(list.items.size(), 1u);
    EXPECT_EQ(list.items[0].fill, UiFill::Radial360);
    EXPECT_FLOAT_EQ(list.items[0].fillAmount, 0.25f);
    EXPECT_EQ(list.items[0].fillOrigin, FillOrigin::Top);
}

TEST(UiDrawList, ItemsComeInCanvasAndHierarchyOrderWithShadows) {
    CanvasScene ui;
    SceneObject& back = ui.Box("back", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 300}, {0, 0});
    back.AddComponent<Image>().sprite = Sprite::MakePanel("panel", 40);
    SceneObject& icon = ui.Box("icon", &back, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {0, 0});
    icon.AddComponent<Image>().sprite = Sprite::MakeIcon(UiIcon::Coin);
    // A second canvas sorted below the first draws first.
    SceneObject& under = ui.scene.CreateObject("Under");
    under.AddComponent<Canvas>().sortOrder = -1;
    SceneObject& bg = ui.scene.CreateObject("bg", &under.GetTransform());
    bg.AddComponent<RectTransform>().SetStretched();
    bg.AddComponent<Image>().sprite = Sprite::MakeCircle("c");

    UiDrawList list;
    // The fixture laid the scene out at 1080x1920, so the corners and radius below show that the
    // size passed here decides.
    BuildUiDrawList(ui.scene, 540, 960, list);
    ASSERT_EQ(list.items.size(), 4u);
    // The lower canvas gives its circle first; then come the panel's shadow, the panel itself and
    // its child icon, each drawn over the ones before.
    EXPECT_EQ(list.items[0].kind, UiDrawKind::Circle);
    EXPECT_EQ(list.items[1].kind, UiDrawKind::Shadow);
    EXPECT_EQ(list.items[2].kind, UiDrawKind::Rect);
    EXPECT_FLOAT_EQ(list.items[2].radius, 20);  // 40 reference pixels at scale 0.5
    EXPECT_EQ(list.items[3].kind, UiDrawKind::Icon);
    EXPECT_EQ(list.items[3].icon, UiIcon::Coin);
    EXPECT_NEAR(list.items[0].corners[2].x, 540, 1e-3f);
    EXPECT_NEAR(list.items[0].corners[2].y, 960, 1e-3f);

    // Warm: a second build of the same scene reuses the storage.
    const UiDrawItem* data = list.items.data();
    BuildUiDrawList(ui.scene, 540, 960, list);
    EXPECT_EQ(list.items.data(), data);

    // Hiding the panel takes its shadow and its child icon along, which leaves the circle of the
    // other canvas.
    back.SetActive(false);
    BuildUiDrawList(ui.scene, 540, 960, list);
    EXPECT_EQ(list.items.size(), 1u);
}

// The canvases found in one frame are kept for the next: whatever changes in between (an
// order, a canvas made, hidden or destroyed) still shows, and ties keep the scene's order.
TEST(UiWalk, TheCanvasesFollowTheSceneFromFrameToFrame) {
    Scene scene;
    auto canvas = [&](const char* name, int order) -> Canvas& {
        Canvas& c = scene.CreateObject(name).AddComponent<Canvas>();
        c.sortOrder = order;
        return c;
    };
    Canvas& a = canvas("A", 0);
    Canvas& b = canvas("B", 0);
    // Each call stands for one frame's walk and joins the canvas names in drawing order.
    auto names = [&] {
        std::string out;
        for (Canvas* c : UiWalk::CollectCanvases(scene))
            out += c->GetGameObject().GetName();
        return out;
    };
    EXPECT_EQ(names(), "AB");
    // The field is written directly, with no call that could tell the walk, so the order has to be
    // checked afresh each time.
    a.sortOrder = 5;
    EXPECT_EQ(names(), "BA");
    // Back at a tie, A must lead again. Sorting the kept "BA" with a stable sort would leave it as
    // it is, so ties have to go by the scene.
    a.sortOrder = 0;
    EXPECT_EQ(names(), "AB");
    Canvas& c = canvas("C", -1);
    EXPECT_EQ(names(), "CAB");
    b.GetGameObject().SetActive(false);
    EXPECT_EQ(names(), "CA");
    scene.Destroy(c.GetGameObject());
    // A destroyed canvas drops out at once, before the flush; after the flush the kept list must
    // not reach for it either.
    EXPECT_EQ(names(), "A");
    scene.FlushDestroyed(0);
    EXPECT_EQ(names(), "A");
    scene.TearDown();
}

TEST(Sprite, IconNamesRoundTrip) {
    // Count ends the enum, so a new icon placed before it is covered here. Two icons sharing a
    // name would fail, since a name can lead back to one of them only.
    for (int i = 0; i < int(UiIcon::Count); ++i) {
        auto icon = UiIcon(i);
        EXPECT_EQ(UiIconFromName(UiIconName(icon)), icon) << UiIconName(icon);
    }
    EXPECT_EQ(UiIconFromName("no_such_icon"), std::nullopt);
}

}  // namespace
}  // namespace Kelvara
