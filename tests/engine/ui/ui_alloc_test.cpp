// A warm frame of the UI (layout, clicks, draw list with labels) allocates nothing.

#include <gtest/gtest.h>

#include "alloc_counter.h"
#include "engine/ui/ui_text.h"
#include "ui_fixture.h"

namespace Kelvara {
namespace {

TEST(UiFrame, WarmFrameAllocatesNothing) {
    UiTest::CanvasScene ui;
    for (int i = 0; i < 20; ++i) {
        Button& b = ui.ButtonAt("b" + std::to_string(i), {100.0f + 40 * i, 300});
        b.GetGameObject().GetComponent<Image>()->sprite = Sprite::MakePanel("p", 30);
        SceneObject& lbl =
            ui.Box("l", &b.GetGameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {180, 60}, {0, 0});
        lbl.AddComponent<Text>().text = "<color=green>x</color> 250";
    }
    SceneObject& second = ui.scene.CreateObject("Top");
    second.AddComponent<Canvas>().sortOrder = 2;
    // Lives outside the lambda so that its storage carries over from frame to frame; a list made
    // inside would have to allocate again on each call.
    UiDrawList list;
    auto frame = [&] {
        ui.Frame([] { Input::FeedPointerMove({500, 500}); });
        BuildUiDrawList(ui.scene, 1080, 1920, list);
        (void)UiInput::IsPointerOverUi(ui.scene, {100, 300});
    };
    frame();
    frame();
    // Setup and the two warm-up frames have already allocated, so only the difference across the
    // third frame counts. The check for items below shows that this frame really had something to
    // draw.
    long before = AllocCounter::Count();
    frame();
    EXPECT_EQ(AllocCounter::Count() - before, 0);
    EXPECT_FALSE(list.items.empty());
}

}  // namespace
}  // namespace Kelvara
