#include "game/ui/safe_area.h"

#include <algorithm>
#include <cassert>

#include "engine/ui/ui.h"

namespace Kelvara {

namespace {

// How far a rect anchored at `anchor` moves in from the edges for these insets.
Vec2 OffsetFor(Vec2 anchor, const Screen::SafeInsets& in) {
    Vec2 offset(0, 0);
    if (anchor.x <= 0)
        offset.x = in.left;
    else if (anchor.x >= 1)
        offset.x = -in.right;
    if (anchor.y <= 0)
        offset.y = in.bottom;
    else if (anchor.y >= 1)
        offset.y = -in.top;
    return offset;
}

}  // namespace

void SafeAreaLayout::Keep(RectTransform& rect) {
    assert(keptCount_ < kMaxKept && "raise kMaxKept");
    if (keptCount_ >= kMaxKept)
        return;
    kept_[keptCount_++] = &rect;
    // Laid out after insets were applied: it starts at its place for them.
    const Vec2 offset = OffsetFor(rect.anchorMin, applied_);
    if (offset != Vec2(0, 0))
        rect.SetAnchoredPosition(rect.GetAnchoredPosition() + offset);
}

void SafeAreaLayout::KeepBelowTop(RectTransform& rect, float clearOfTop) {
    assert(pushedCount_ < kMaxPushed && "raise kMaxPushed");
    if (pushedCount_ >= kMaxPushed)
        return;
    pushed_[pushedCount_++] = {&rect, clearOfTop, 0};
}

void SafeAreaLayout::Apply(Screen::SafeInsets insets, float canvasScale, float canvasHeight) {
    if (canvasScale <= 0)
        return;
    const Screen::SafeInsets wanted{insets.left / canvasScale, insets.top / canvasScale,
                                    insets.right / canvasScale, insets.bottom / canvasScale};
    for (int i = 0; i < pushedCount_; ++i) {
        Pushed& p = pushed_[i];
        if (p.rect == nullptr)
            continue;
        // Where its top edge would stand below the screen's top without the push.
        const Vec2 at = p.rect->GetAnchoredPosition();
        const float top = at.y + p.push + (1 - p.rect->pivot.y) * p.rect->GetRectSize().y;
        const float free = canvasHeight * (1 - p.rect->anchorMin.y) - top;
        const float push = std::max(0.0f, p.clearOfTop + wanted.top - free);
        if (push != p.push)
            p.rect->SetAnchoredPosition(Vec2(at.x, at.y + p.push - push));
        p.push = push;
    }
    if (wanted == applied_)
        return;
    // By the change only, so a rect moved by other code since keeps that move.
    for (int i = 0; i < keptCount_; ++i) {
        RectTransform* rect = kept_[i];
        if (rect == nullptr)
            continue;
        const Vec2 change =
            OffsetFor(rect->anchorMin, wanted) - OffsetFor(rect->anchorMin, applied_);
        rect->SetAnchoredPosition(rect->GetAnchoredPosition() + change);
    }
    applied_ = wanted;
}

void SafeAreaLayout::Update() {
    const int w = UiScreen::GetWidth(), h = UiScreen::GetHeight();
    const float scale = Canvas::ScaleFactorFor(w, h);
    Apply(Screen::GetSafeInsets(), scale, float(h) / scale);
}

void SafeAreaLayout::VisitRefs(RefVisitor& v) {
    v.BeginList("kept");
    for (int i = 0; i < keptCount_; ++i)
        v("kept", kept_[i]);
    v.EndList();
    v.BeginList("pushed");
    for (int i = 0; i < pushedCount_; ++i)
        v("pushed", pushed_[i].rect);
    v.EndList();
}

}  // namespace Kelvara
