/*
 * Presses a simulated pointer on small canvas scenes and checks which click listeners run, then
 * covers the listener list itself and the lookup of a button by name. CanvasScene feeds the
 * pointer events, begins an input frame and lets UiInput process clicks, so Down and Up take one
 * frame each while Tap puts both into one. Input and pressed-button state lives outside the scene,
 * and the CanvasScene destructor resets it so that a press cannot carry over into the next test.
 */
#include <gtest/gtest.h>

#include "engine/ui/ui.h"
#include "ui_fixture.h"

namespace Kelvara {
namespace {

using UiTest::CanvasScene;

struct Counter {
    int clicks = 0;
    void Clicked() { ++clicks; }
    // Adds 100 so that a call to the wrong handler shows up clearly against the single steps of
    // Clicked.
    void Other() { clicks += 100; }
};

TEST(UiInput, ClickFiresOnlyWhenDownAndUpAreOnTheSameButton) {
    CanvasScene ui;
    Counter a, b;
    ui.ButtonAt("a", {300, 300}).onClick.AddListener(&a, &Counter::Clicked);
    ui.ButtonAt("b", {700, 300}).onClick.AddListener(&b, &Counter::Clicked);

    ui.Tap({300, 300});  // down and up within one frame
    EXPECT_EQ(a.clicks, 1);

    ui.Down({300, 300});
    EXPECT_EQ(a.clicks, 1);  // nothing on the way down
    // The release is at another point but still within the 200 x 200 button, which spans 200 to
    // 400: the button has to match, not the position.
    ui.Up({310, 290});
    EXPECT_EQ(a.clicks, 2);

    ui.Down({300, 300});
    ui.Up({700, 300});  // released over another button
    ui.Down({540, 1500});
    ui.Up({300, 300});  // pressed on nothing
    ui.Down({300, 300});
    ui.Up({540, 1500});  // dragged off
    EXPECT_EQ(a.clicks, 2);
    EXPECT_EQ(b.clicks, 0);
}

TEST(UiInput, InactiveOrBlockedButtonsAreNotHit) {
    CanvasScene ui;
    Counter c;
    Button& btn = ui.ButtonAt("btn", {300, 300});
    btn.onClick.AddListener(&c, &Counter::Clicked);
    SceneObject& obj = btn.GetGameObject();

    obj.SetActive(false);
    ui.Tap({300, 300});
    obj.SetActive(true);
    auto& group = obj.AddComponent<CanvasGroup>();
    group.blocksRaycasts = false;
    ui.Tap({300, 300});
    // The same flag also takes the button out of the pointer-over-UI query, not just out of
    // clicks.
    EXPECT_FALSE(UiInput::IsPointerOverUi(ui.scene, {300, 300}));
    EXPECT_EQ(c.clicks, 0);

    // Alpha alone does not hide a button from the pointer; blocksRaycasts does.
    group.blocksRaycasts = true;
    group.alpha = 0;
    ui.Tap({300, 300});
    EXPECT_EQ(c.clicks, 1);

    // Deactivated between down and up: no click.
    group.alpha = 1;
    ui.Down({300, 300});
    // The press was valid when it began, so the button's state has to be looked at again on
    // release.
    obj.SetActive(false);
    ui.Up({300, 300});
    EXPECT_EQ(c.clicks, 1);
}

TEST(UiInput, TopmostTargetTakesThePressAndNonInteractableSwallowsIt) {
    CanvasScene ui;
    Counter below, cover;
    ui.ButtonAt("below", {300, 300}).onClick.AddListener(&below, &Counter::Clicked);
    Button& top = ui.ButtonAt("cover", {300, 300}, {400, 400});  // later sibling: on top
    top.onClick.AddListener(&cover, &Counter::Clicked);
    // The cover spans 100 to 500 and hides the whole lower button. It still takes the press while
    // disabled, so neither counter moves.
    top.interactable = false;
    ui.Tap({300, 300});
    EXPECT_EQ(below.clicks, 0);
    EXPECT_EQ(cover.clicks, 0);

    // An image that is not a raycast target lets the press through to the button below.
    SceneObject& coverObj = top.GetGameObject();
    // The object is fetched first because the reference top is no longer valid once its component
    // is removed.
    coverObj.RemoveComponent(top);
    coverObj.GetComponent<Image>()->raycastTarget = false;
    ui.Tap({300, 300});
    EXPECT_EQ(below.clicks, 1);
}

TEST(UiInput, ALabelOnAButtonPressesTheButton) {
    CanvasScene ui;
    Counter c;
    Button& btn = ui.ButtonAt("btn", {300, 300});
    btn.onClick.AddListener(&c, &Counter::Clicked);
    // The label lies over the tap point as a child of the button, so a tap there must still reach
    // the Button on its parent.
    SceneObject& lbl =
        ui.Box("lbl", &btn.GetGameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {150, 60}, {0, 0});
    lbl.AddComponent<Text>().text = "OK";
    ui.Tap({300, 300});
    EXPECT_EQ(c.clicks, 1);
}

TEST(UiInput, RotatedButtonIsHitInsideItsTurnedRect) {
    CanvasScene ui;
    Counter c;
    Button& btn = ui.ButtonAt("btn", {540, 960}, {400, 40});
    btn.onClick.AddListener(&c, &Counter::Clicked);
    // Turned by 90 degrees, the 400 x 40 bar covers x 520 to 560 and y 760 to 1160. The second tap
    // at y 1120 is therefore inside, though it lies outside the unrotated bar.
    btn.GetGameObject().GetTransform().SetLocalEulerAngles(Vec3(0, 0, 90));
    ui.Tap({700, 960});  // inside the unrotated bar only
    EXPECT_EQ(c.clicks, 0);
    ui.Tap({540, 1120});
    EXPECT_EQ(c.clicks, 1);
}

TEST(ButtonClickedEvent, ListenersRemovedByTheirPairStopFiring) {
    ButtonClickedEvent ev;
    Counter x, y;
    ev.AddListener(&x, &Counter::Clicked);
    ev.AddListener(&x, &Counter::Other);
    ev.AddListener(&y, &Counter::Clicked);
    int calls = 0;
    int id = ev.AddListener([&] { ++calls; });
    // The second argument ties the callable to y, so that RemoveListeners can find it although it
    // is no member function.
    ev.AddListener([&] { calls += 10; }, &y);

    ev.RemoveListener(&x, &Counter::Other);  // same target, other handler stays
    ev.RemoveListener(&y, &Counter::Other);  // never added: nothing happens
    ev.Invoke();
    EXPECT_EQ(x.clicks, 1);
    EXPECT_EQ(y.clicks, 1);
    // One from the listener with an id and ten from the one tied to y.
    EXPECT_EQ(calls, 11);

    ev.RemoveListener(id);
    ev.RemoveListeners(&y);  // both of y's, the pair and the callable
    ev.Invoke();
    EXPECT_EQ(x.clicks, 2);
    EXPECT_EQ(y.clicks, 1);
    EXPECT_EQ(calls, 11);
}

TEST(ButtonClickedEvent, AHandlerRemovingListenersRunsOverTheListAsItStood) {
    ButtonClickedEvent ev;
    Counter later;
    int first = 0;
    ev.AddListener([&] {
        ++first;
        // The running lambda removes itself too, so Invoke has to keep it alive until it returns.
        // The first Invoke still reaches the later listener; the second finds an empty list.
        ev.RemoveAllListeners();
    });
    ev.AddListener(&later, &Counter::Clicked);
    ev.Invoke();
    ev.Invoke();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(later.clicks, 1);
}

TEST(Button, ACloneStartsWithoutTheOriginalsListeners) {
    CanvasScene ui;
    Counter c;
    Button& btn = ui.ButtonAt("btn", {300, 300});
    btn.onClick.AddListener(&c, &Counter::Clicked);
    SceneObject& copy = ui.scene.Instantiate(btn.GetGameObject(), &ui.canvas->GetTransform());
    EXPECT_EQ(copy.GetComponent<Button>()->onClick.GetListenerCount(), 0u);
}

TEST(UiInput, DestroyedPressedButtonIsForgotten) {
    CanvasScene ui;
    Counter c;
    Button& btn = ui.ButtonAt("btn", {300, 300});
    btn.onClick.AddListener(&c, &Counter::Clicked);
    ui.Down({300, 300});
    EXPECT_EQ(UiInput::GetPressedButton(), &btn);
    ui.scene.Destroy(btn.GetGameObject());
    // Destroy alone may leave the object pending, so the flush comes before the check. After it
    // btn must not be used, and UiInput must not keep its pointer for the Up that follows.
    ui.scene.FlushDestroyed(0);
    EXPECT_EQ(UiInput::GetPressedButton(), nullptr);
    ui.Up({300, 300});
    EXPECT_EQ(c.clicks, 0);
}

TEST(UiQuery, FindButtonScreenCentreIgnoresHiddenButtons) {
    CanvasScene ui(540, 960);
    Button& btn = ui.ButtonAt("stepDoneButton", {300, 400});
    auto centre = UiQuery::FindButtonScreenCentre(ui.scene, "stepDoneButton");
    ASSERT_TRUE(centre.has_value());
    // 540 x 960 is half of the reference size, so the centre (300, 400) lands on pixel (150, 200).
    EXPECT_NEAR(centre->x, 150, 1e-3f);
    EXPECT_NEAR(centre->y, 200, 1e-3f);

    SceneObject& obj = btn.GetGameObject();
    auto& group = obj.AddComponent<CanvasGroup>();
    group.alpha = 0;  // faded out
    EXPECT_FALSE(UiQuery::FindButtonScreenCentre(ui.scene, "stepDoneButton"));
    // Each way of hiding is undone before the next, so every check has a single cause.
    group.alpha = 1;
    ui.canvas->SetActive(false);
    EXPECT_FALSE(UiQuery::FindButtonScreenCentre(ui.scene, "stepDoneButton"));
    ui.canvas->SetActive(true);
    // At scale 0.5 the button covers x -300 to -200, entirely left of the screen.
    btn.GetComponent<RectTransform>()->SetAnchoredPosition({-500, 400});  // off screen
    EXPECT_FALSE(UiQuery::FindButtonScreenCentre(ui.scene, "stepDoneButton"));
    EXPECT_FALSE(UiQuery::FindButtonScreenCentre(ui.scene, "noSuchButton"));
}

}  // namespace
}  // namespace Kelvara
