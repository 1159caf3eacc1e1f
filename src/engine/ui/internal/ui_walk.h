#pragma once
// The UI toolkit's shared walk over the canvases in draw order (layout, drawing and hit
// testing all see the same order). Internal to src/engine/ui/.

#include <vector>

#include "engine/scene/scene.h"
#include "engine/ui/ui.h"

namespace Kelvara::UiWalk {

// What holds for an object given its parents.
struct NodeState {
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};

// The rect of an object in its local space, relative to its pivot, reference pixels.
struct LocalRect {
    Vec2 min{0, 0};
    Vec2 size{0, 0};
};
LocalRect GetLocalRect(const SceneObject& obj);
// The rect's corners through a local-to-world matrix (screen pixels): bottom-left, top-left,
// top-right, bottom-right.
void GetCorners(const Mat4& localToWorld, Vec2 min, Vec2 max, Vec2 out[4]);

// The raycast targets of the last walk, in draw order.
struct HitEntry {
    SceneObject* obj = nullptr;
    Vec2 corners[4];
};
// Lays out and collects the raycast targets (reused storage).
const std::vector<HitEntry>& BuildHitList(Scene& scene, int screenW, int screenH);
// The topmost entry containing the point, or nullptr.
SceneObject* HitTest(const std::vector<HitEntry>& hits, Vec2 point);
bool QuadContains(const Vec2 c[4], Vec2 p);
// The nearest button on the object or above it, up to its canvas; nullptr if none.
Button* FindButtonFor(SceneObject& obj);

// Every active top-level canvas, sorted by sortOrder (ties in scene order). Reused storage.
const std::vector<Canvas*>& CollectCanvases(Scene& scene);

// Visits every active object below (and including) each canvas in draw order, after laying it
// out for the screen: visit(SceneObject&, const NodeState&).
template <class Visit>
void VisitNode(SceneObject& obj, NodeState state, Visit& visit) {
    if (!obj.IsActiveSelf() || obj.IsDestroyed())
        return;
    for (const auto& c : obj.GetAllComponents()) {
        if (auto* g = ComponentAs<CanvasGroup>(c.get())) {
            state.alpha *= g->alpha;
            state.interactable = state.interactable && g->interactable;
            state.blocksRaycasts = state.blocksRaycasts && g->blocksRaycasts;
        } else if (auto* r = ComponentAs<RectTransform>(c.get())) {
            r->RefreshAnchors();
        }
    }
    visit(obj, state);
    for (Transform* child : obj.GetTransform().GetChildren())
        VisitNode(child->GetGameObject(), state, visit);
}

template <class Visit>
void Walk(Scene& scene, int screenW, int screenH, Visit&& visit) {
    UiScreen::SetSize(screenW, screenH);
    for (Canvas* canvas : CollectCanvases(scene)) {
        canvas->ApplyScreen(screenW, screenH);
        SceneObject& root = canvas->GetGameObject();
        // Groups above the canvas still count.
        NodeState state;
        for (Transform* t = root.GetTransform().GetParent(); t != nullptr; t = t->GetParent()) {
            if (auto* g = t->GetGameObject().GetComponent<CanvasGroup>()) {
                state.alpha *= g->alpha;
                state.interactable = state.interactable && g->interactable;
                state.blocksRaycasts = state.blocksRaycasts && g->blocksRaycasts;
            }
        }
        VisitNode(root, state, visit);
    }
}

}  // namespace Kelvara::UiWalk
