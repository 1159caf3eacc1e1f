// Rect transforms, canvases, canvas groups and the walk over the canvases.

#include <algorithm>
#include <cmath>

#include "engine/base/assert.h"
#include "engine/ui/internal/ui_walk.h"

namespace Kelvara {

namespace {

// Places anchored rects by writing their Transforms, scales canvases to the screen, folds canvas
// group settings up the parent chain and lists a scene's canvases. Rect sizes and anchor reference
// points are worked out from the parents on demand; a rect remembers only the last reference point
// it was placed against. Canvas sizes feed every rect below them, so a canvas must take the screen
// size before its rects are refreshed. The screen size and the canvas list are held in statics
// shared by all callers.
const Canvas* CanvasOf(const SceneObject& obj) {
    return obj.GetComponent<Canvas>();
}

// Size of the rect an object's anchors refer to: its parent's rect. A parent that is neither a
// canvas nor a rect passes its own parent's size through (centred on its origin).
Vec2 ParentSize(const SceneObject& obj) {
    const Transform* p = obj.GetTransform().GetParent();
    if (p == nullptr)
        return Vec2(Canvas::kReferenceWidth, Canvas::kReferenceHeight);
    const SceneObject& parent = p->GetGameObject();
    if (const Canvas* c = CanvasOf(parent))
        return c->GetSize();
    if (const auto* r = parent.GetComponent<RectTransform>())
        return r->GetRectSize();
    // Recursion ends at the first canvas or rect above, or at the root with the reference size.
    return ParentSize(parent);
}

// Unlike ParentSize, this looks at the direct parent only: a plain parent counts as centred,
// whatever lies above it.
Vec2 ParentPivot(const SceneObject& obj) {
    const Transform* p = obj.GetTransform().GetParent();
    if (p == nullptr)
        return Vec2(0.5f);
    const SceneObject& parent = p->GetGameObject();
    if (CanvasOf(parent) != nullptr)
        return Vec2(0.5f);
    if (const auto* r = parent.GetComponent<RectTransform>())
        return r->pivot;
    return Vec2(0.5f);
}

// Refreshes the anchors of the chain from the top down, so world values read now are right.
void RefreshChain(const SceneObject& obj) {
    if (const Transform* p = obj.GetTransform().GetParent())
        RefreshChain(p->GetGameObject());
    if (auto* r = obj.GetComponent<RectTransform>())
        r->RefreshAnchors();
}

}  // namespace

// ---- RectTransform ------------------------------------------------------------------------

Vec2 RectTransform::GetRectSize() const {
    const SceneObject& obj = GetGameObject();
    if (const Canvas* c = CanvasOf(obj))
        return c->GetSize();
    // With equal anchors the parent term vanishes and sizeDelta is the size. With anchors 0 and 1,
    // a 400 wide parent and a sizeDelta of -40 give 360.
    return ParentSize(obj) * (anchorMax - anchorMin) + sizeDelta;
}

// The point, in the parent's local space, that anchored positions count from. For a 400 wide
// parent with pivot 0.5, parentMin is -200; both anchors at 1 then give 200, the right edge.
Vec2 RectTransform::AnchorReference() const {
    const SceneObject& obj = GetGameObject();
    Vec2 size = ParentSize(obj);
    Vec2 parentMin = -ParentPivot(obj) * size;
    return parentMin + size * (anchorMin + (anchorMax - anchorMin) * pivot);
}

// Keeps the distance to the reference point when the parent's size or the anchors change: if the
// point moves from 200 to 300, a local x of 190 becomes 290. Adding only the difference preserves
// moves made directly on the Transform. The first call just records the point and leaves the
// position alone.
void RectTransform::RefreshAnchors() {
    if (CanvasOf(GetGameObject()) != nullptr)
        return;  // the canvas places itself
    Vec2 ref = AnchorReference();
    if (!haveReference_) {
        haveReference_ = true;
        lastReference_ = ref;
        return;
    }
    if (ref == lastReference_)
        return;
    Transform& t = GetTransform();
    Vec3 p = t.GetLocalPosition();
    t.SetLocalPosition(Vec3(Vec2(p) + ref - lastReference_, p.z));
    lastReference_ = ref;
}

Vec2 RectTransform::GetAnchoredPosition() const {
    // A refresh shifts position and reference alike, so it matters most on the first read, when no
    // reference is recorded yet. This getter can therefore move the Transform.
    const_cast<RectTransform*>(this)->RefreshAnchors();
    return Vec2(GetTransform().GetLocalPosition()) - lastReference_;
}

void RectTransform::SetAnchoredPosition(Vec2 p) {
    // The new reference is stored along with the position; otherwise the next refresh would add
    // the difference a second time.
    Vec2 ref = AnchorReference();
    haveReference_ = true;
    lastReference_ = ref;
    Transform& t = GetTransform();
    t.SetLocalPosition(Vec3(ref + p, t.GetLocalPosition().z));
}

void RectTransform::SetAnchoredPositionX(float x) {
    SetAnchoredPosition(Vec2(x, GetAnchoredPosition().y));
}

void RectTransform::SetAnchoredPositionY(float y) {
    SetAnchoredPosition(Vec2(GetAnchoredPosition().x, y));
}

void RectTransform::SetAnchored(Vec2 anchor, Vec2 newPivot, Vec2 size, Vec2 anchoredPosition) {
    anchorMin = anchorMax = anchor;
    pivot = newPivot;
    sizeDelta = size;
    // Must come last: the reference point depends on the anchors and pivot set above.
    SetAnchoredPosition(anchoredPosition);
}

// Margins are measured inwards from the parent's edges. With left 10, right 30, pivot 0.5 and a
// 400 wide parent, the width is 360 and the anchored x is 10 - 20 = -10, so the rect spans -190 to
// 170.
void RectTransform::SetStretched(float left, float bottom, float right, float top) {
    anchorMin = Vec2(0, 0);
    anchorMax = Vec2(1, 1);
    sizeDelta = Vec2(-(left + right), -(bottom + top));
    // The pivot's offset from the stretched span's reference point.
    SetAnchoredPosition(Vec2(left - (left + right) * pivot.x, bottom - (bottom + top) * pivot.y));
}

void RectTransform::GetWorldCorners(Vec2 out[4]) const {
    RefreshChain(GetGameObject());
    UiWalk::LocalRect r = UiWalk::GetLocalRect(GetGameObject());
    UiWalk::GetCorners(GetTransform().GetLocalToWorldMatrix(), r.min, r.min + r.size, out);
}

ScreenRect RectTransform::GetScreenRect() const {
    Vec2 c[4];
    GetWorldCorners(c);
    // Rotation or negative scale can put any corner at an extreme, so all four are compared.
    Vec2 lo = glm::min(glm::min(c[0], c[1]), glm::min(c[2], c[3]));
    Vec2 hi = glm::max(glm::max(c[0], c[1]), glm::max(c[2], c[3]));
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

// ---- Canvas -------------------------------------------------------------------------------

float Canvas::ScaleFactorFor(int screenW, int screenH) {
    if (screenW <= 0 || screenH <= 0)
        return 1.0f;
    // The smaller ratio lets the whole reference area fit. A screen twice the reference width and
    // three times its height gives 2, and the canvas becomes 1.5 reference heights tall.
    return std::min(float(screenW) / kReferenceWidth, float(screenH) / kReferenceHeight);
}

void Canvas::ApplyScreen(int screenW, int screenH) {
    if (screenW <= 0 || screenH <= 0)
        return;
    scaleFactor_ = ScaleFactorFor(screenW, screenH);
    size_ = Vec2(float(screenW), float(screenH)) / scaleFactor_;
    Transform& t = GetTransform();
    // The canvas rect is centred on its origin, so this position and scale map it onto 0 to the
    // screen size in pixels, provided no parent transform interferes.
    Vec3 pos(float(screenW) * 0.5f, float(screenH) * 0.5f, 0.0f);
    Vec3 scale(scaleFactor_, scaleFactor_, 1.0f);
    // Only touch the transform on a change: its version feeds caches.
    if (t.GetLocalPosition() != pos)
        t.SetLocalPosition(pos);
    if (t.GetLocalScale() != scale)
        t.SetLocalScale(scale);
}

// ---- Canvas groups ------------------------------------------------------------------------

namespace {
// Starts with the object itself and goes on to the root, past any canvas.
template <class F>
void ForEachGroupUp(const SceneObject& obj, F&& f) {
    for (const Transform* t = &obj.GetTransform(); t != nullptr; t = t->GetParent())
        for (const auto& c : t->GetGameObject().GetAllComponents())
            if (auto* g = ComponentAs<const CanvasGroup>(c.get()))
                f(*g);
}
}  // namespace

// Nested groups multiply: 0.5 inside 0.5 gives 0.25. Without groups the result is 1.
float GetEffectiveAlpha(const SceneObject& obj) {
    float a = 1;
    ForEachGroupUp(obj, [&](const CanvasGroup& g) { a *= g.alpha; });
    return a;
}

// One group switched off anywhere above wins; a nested group cannot switch it back on.
bool IsInteractableInHierarchy(const SceneObject& obj) {
    bool on = true;
    ForEachGroupUp(obj, [&](const CanvasGroup& g) { on = on && g.interactable; });
    return on;
}

bool BlocksRaycastsInHierarchy(const SceneObject& obj) {
    bool on = true;
    ForEachGroupUp(obj, [&](const CanvasGroup& g) { on = on && g.blocksRaycasts; });
    return on;
}

void Image::SetFillAmount(float f) {
    // NaN fails every comparison, so clamp alone would let it through.
    fillAmount_ = std::isnan(f) ? 0.0f : std::clamp(f, 0.0f, 1.0f);
}

// ---- Screen size --------------------------------------------------------------------------

namespace {
int screenWidth = int(Canvas::kReferenceWidth);
int screenHeight = int(Canvas::kReferenceHeight);
}  // namespace

void UiScreen::SetSize(int width, int height) {
    // One bad dimension rejects the pair, so width and height stay from the same call.
    if (width <= 0 || height <= 0)
        return;
    screenWidth = width;
    screenHeight = height;
}
int UiScreen::GetWidth() {
    return screenWidth;
}
int UiScreen::GetHeight() {
    return screenHeight;
}

// ---- Walk ---------------------------------------------------------------------------------

namespace UiWalk {

// The pivot is the local origin: width 100 with pivot 0.25 starts at -25. The canvas test comes
// first because a canvas ignores anchors and pivot.
LocalRect GetLocalRect(const SceneObject& obj) {
    if (const Canvas* c = CanvasOf(obj))
        return {-c->GetSize() * 0.5f, c->GetSize()};
    if (const auto* r = obj.GetComponent<RectTransform>()) {
        Vec2 size = r->GetRectSize();
        return {-r->pivot * size, size};
    }
    Vec2 size = ParentSize(obj);
    return {-size * 0.5f, size};
}

// Order is min corner, then up, across and down, with y up.
void GetCorners(const Mat4& m, Vec2 min, Vec2 max, Vec2 out[4]) {
    auto at = [&](float x, float y) { return Vec2(m * Vec4(x, y, 0, 1)); };
    out[0] = at(min.x, min.y);
    out[1] = at(min.x, max.y);
    out[2] = at(max.x, max.y);
    out[3] = at(max.x, min.y);
}

namespace {
// An inactive or destroyed object hides its whole subtree, and a canvas ends the descent, so
// nested canvases are not listed.
void FindCanvases(SceneObject& obj, std::vector<Canvas*>& out) {
    if (!obj.IsActiveSelf() || obj.IsDestroyed())
        return;
    if (auto* c = obj.GetComponent<Canvas>()) {
        out.push_back(c);
        return;
    }
    for (Transform* child : obj.GetTransform().GetChildren())
        FindCanvases(child->GetGameObject(), out);
}
}  // namespace

// The returned list is static and rewritten by the next call, so don't keep it or call again while
// iterating over it.
const std::vector<Canvas*>& CollectCanvases(Scene& scene) {
    // The search walks the whole world, three times a frame; it runs again only once the
    // scene's objects changed. The order is taken afresh: a canvas may change its sortOrder.
    static std::vector<Canvas*> found;  // in scene order
    static const Scene* foundIn = nullptr;
    static uint64_t foundAt = 0;
    // The version is not tied to one scene, hence the separate scene check. The search also reads
    // active flags, so toggling one must move the version too.
    if (foundIn != &scene || foundAt != Scene::GetStructureVersion()) {
        found.clear();
        for (const auto& root : scene.GetRoots())
            FindCanvases(*root, found);
        foundIn = &scene;
        foundAt = Scene::GetStructureVersion();
    }
#if defined(KELVARA_ASSERTS) && KELVARA_ASSERTS
    // A change that forgot to move the version would leave a stale list: the checked builds
    // search again and compare.
    static std::vector<Canvas*> fresh;
    fresh.clear();
    for (const auto& root : scene.GetRoots())
        FindCanvases(*root, fresh);
    KELVARA_ASSERT(fresh == found, "the scene's canvases changed unannounced");
#endif
    static std::vector<Canvas*> canvases;
    // Sorting a copy keeps the found list in scene order, which decides ties: orders 1, 0, 1 for
    // A, B, C give B, A, C.
    canvases.assign(found.begin(), found.end());
    // Insertion sort: stable, and unlike std::stable_sort it never allocates a buffer.
    for (size_t i = 1; i < canvases.size(); ++i)
        for (size_t j = i; j > 0 && canvases[j - 1]->sortOrder > canvases[j]->sortOrder; --j)
            std::swap(canvases[j - 1], canvases[j]);
    return canvases;
}

}  // namespace UiWalk

void LayoutUi(Scene& scene, int screenW, int screenH) {
    // The visitor is empty because only the walk's own work is wanted here.
    UiWalk::Walk(scene, screenW, screenH, [](SceneObject&, const UiWalk::NodeState&) {});
}

}  // namespace Kelvara
