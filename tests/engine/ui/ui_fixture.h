#pragma once
// A scene with one canvas, and helpers to build UI objects and press the pointer.

#include <string>

#include "engine/base/input.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"

namespace Kelvara::UiTest {

struct CanvasScene {
    Scene scene;
    SceneObject* canvas = nullptr;

    explicit CanvasScene(int w = 1080, int h = 1920) {
        canvas = &scene.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<RectTransform>();
        Resize(w, h);
    }
    void Resize(int w, int h) {
        UiScreen::SetSize(w, h);
        LayoutUi(scene, w, h);
    }
    // A fixed-size box at an anchor point of the parent.
    SceneObject& Box(const std::string& name, SceneObject* parent, Vec2 anchor, Vec2 pivot,
                     Vec2 size, Vec2 pos) {
        SceneObject& o = scene.CreateObject(name, &(parent ? parent : canvas)->GetTransform());
        o.AddComponent<RectTransform>().SetAnchored(anchor, pivot, size, pos);
        return o;
    }
    Button& ButtonAt(const std::string& name, Vec2 centre, Vec2 size = {200, 200},
                     SceneObject* parent = nullptr) {
        SceneObject& o = Box(name, parent, {0, 0}, {0.5f, 0.5f}, size, centre);
        o.AddComponent<Image>();
        return o.AddComponent<Button>();
    }
    // One frame of pointer events, then the UI's click step.
    void Down(Vec2 p) {
        Frame([&] { Input::FeedPointerDown(p); });
    }
    void Up(Vec2 p) {
        Frame([&] { Input::FeedPointerUp(p); });
    }
    void Tap(Vec2 p) {
        Frame([&] {
            Input::FeedPointerDown(p);
            Input::FeedPointerUp(p);
        });
    }
    template <class F>
    void Frame(F&& feed) {
        feed();
        Input::BeginFrame();
        UiInput::ProcessClicks(scene);
    }
    ~CanvasScene() {
        UiInput::Reset();
        Input::Reset();
    }
};

}  // namespace Kelvara::UiTest
