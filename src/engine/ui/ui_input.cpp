// Hit testing, clicks and the button query of the script driver.

#include "engine/base/input.h"
#include "engine/ui/internal/ui_walk.h"

namespace Kelvara {

namespace UiWalk {

// Collects targets in draw order, so the last entry is the topmost. The returned list is shared:
// the next call overwrites it, and its object pointers hold only while those objects live.
const std::vector<HitEntry>& BuildHitList(Scene& scene, int screenW, int screenH) {
    static std::vector<HitEntry> hits;
    hits.clear();
    Walk(scene, screenW, screenH, [&](SceneObject& obj, const NodeState& state) {
        if (!state.blocksRaycasts)
            return;
        const Image* image = obj.GetComponent<Image>();
        const Text* text = obj.GetComponent<Text>();
        bool target = (image != nullptr && image->enabled && image->raycastTarget) ||
                      (text != nullptr && text->enabled && text->raycastTarget);
        if (!target)
            return;
        HitEntry& e = hits.emplace_back();
        e.obj = &obj;
        LocalRect r = GetLocalRect(obj);
        GetCorners(obj.GetTransform().GetLocalToWorldMatrix(), r.min, r.min + r.size, e.corners);
    });
    return hits;
}

// A point is inside when it is on the same side of all four edges; a point on an edge counts as
// inside. For a 10x10 square at the origin, (5,5) gives -50 four times, while (15,5) gives both
// signs.
bool QuadContains(const Vec2 c[4], Vec2 p) {
    // Convex quad, either winding (a mirrored scale flips it).
    bool anyPos = false, anyNeg = false;
    float area = 0;
    for (int i = 0; i < 4; ++i) {
        Vec2 a = c[i], b = c[(i + 1) % 4];
        float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        anyPos = anyPos || cross > 0;
        anyNeg = anyNeg || cross < 0;
        area += a.x * b.y - b.x * a.y;
    }
    // With all corners on one spot every cross product is 0, which would match any point, so a
    // quad without area is refused.
    return area != 0 && !(anyPos && anyNeg);
}

SceneObject* HitTest(const std::vector<HitEntry>& hits, Vec2 point) {
    // Runs backwards so that what was drawn last, on top, is hit first.
    for (auto it = hits.rbegin(); it != hits.rend(); ++it)
        if (QuadContains(it->corners, point))
            return it->obj;
    return nullptr;
}

// Climbs from the hit object, so a click on a button's label counts for the button. The search
// ends at the canvas, whose own Button is still considered.
Button* FindButtonFor(SceneObject& obj) {
    for (Transform* t = &obj.GetTransform(); t != nullptr; t = t->GetParent()) {
        SceneObject& o = t->GetGameObject();
        if (auto* b = o.GetComponent<Button>())
            return b;
        if (o.GetComponent<Canvas>() != nullptr)
            break;
    }
    return nullptr;
}

}  // namespace UiWalk

void UiInput::ProcessClicks(Scene& scene) {
    bool down = Input::GetMouseButtonDown(), up = Input::GetMouseButtonUp();
    // Without a press or release no hit list is needed, but the layout must still be brought up to
    // date. The other path gets that from the walk in BuildHitList.
    if (!down && !up) {
        LayoutUi(scene, UiScreen::GetWidth(), UiScreen::GetHeight());
        return;
    }
    const auto& hits = UiWalk::BuildHitList(scene, UiScreen::GetWidth(), UiScreen::GetHeight());
    Vec2 pos = Input::GetMousePosition();
    SceneObject* hit = UiWalk::HitTest(hits, pos);
    Button* under = hit != nullptr ? UiWalk::FindButtonFor(*hit) : nullptr;
    // A tap that goes down and up within one frame is a press followed by a release.
    if (down)
        pressed_ = under;
    if (up) {
        Button* b = pressed_;
        // Cleared before the handlers run, so they already see no pressed button.
        pressed_ = nullptr;
        // Press and release must be on the same button: down on one and up on another clicks
        // neither. Whether it is interactable is decided at the release, not at the press.
        if (b != nullptr && b == under && !b->GetGameObject().IsDestroyed() &&
            b->IsInteractableNow())
            b->onClick.Invoke();
    }
}

void UiInput::ProcessClicks() {
    if (Scene* scene = Scene::Current())
        ProcessClicks(*scene);
}

// Any raycast target counts, not just buttons. Each call walks the canvases again and overwrites
// the shared hit list.
bool UiInput::IsPointerOverUi(Scene& scene, Vec2 screenPoint) {
    const auto& hits = UiWalk::BuildHitList(scene, UiScreen::GetWidth(), UiScreen::GetHeight());
    return UiWalk::HitTest(hits, screenPoint) != nullptr;
}

bool UiInput::IsPointerOverUi() {
    Scene* scene = Scene::Current();
    return scene != nullptr && IsPointerOverUi(*scene, Input::GetMousePosition());
}

std::optional<Vec2> UiQuery::FindButtonScreenCentre(Scene& scene, std::string_view name) {
    int w = UiScreen::GetWidth(), h = UiScreen::GetHeight();
    std::optional<Vec2> found;
    UiWalk::Walk(scene, w, h, [&](SceneObject& obj, const UiWalk::NodeState& state) {
        if (obj.GetName() != name || obj.GetComponent<Button>() == nullptr)
            return;
        // Passes over buttons that are practically invisible or that let clicks through. A button
        // that is merely not interactable is still found.
        if (state.alpha <= 0.001f || !state.blocksRaycasts)
            return;
        UiWalk::LocalRect r = UiWalk::GetLocalRect(obj);
        Vec2 c[4];
        UiWalk::GetCorners(obj.GetTransform().GetLocalToWorldMatrix(), r.min, r.min + r.size, c);
        // The mean of the corners is the centre for a rotated or mirrored rect too.
        Vec2 centre = (c[0] + c[1] + c[2] + c[3]) * 0.25f;
        if (centre.x < 0 || centre.y < 0 || centre.x > float(w) || centre.y > float(h))
            return;
        found = centre;  // later in draw order is on top
    });
    return found;
}

std::optional<Vec2> UiQuery::FindButtonScreenCentre(std::string_view name) {
    Scene* scene = Scene::Current();
    if (scene == nullptr)
        return std::nullopt;
    return FindButtonScreenCentre(*scene, name);
}

}  // namespace Kelvara
