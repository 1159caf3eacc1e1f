// UI tweens: getters and setters on the components, capturing only pointers.

#include "engine/ui/ui_tween.h"

namespace Kelvara {

// Starts tweens that move a UI value from its current reading to an end value over a duration.
// Each function hands Tweens::To a target, a getter, a setter, the end value and the duration,
// then returns the handle. The lambdas hold the component's address, so it must stay in place
// while the tween can still run.
Tween DOFade(CanvasGroup& group, float alpha, float duration) {
    CanvasGroup* g = &group;
    return Tweens::To(
        g, [g] { return g->alpha; }, [g](float a) { g->alpha = a; }, alpha, duration);
}

// Writes alpha alone and leaves red, green and blue to others.
Tween DOFade(Image& image, float alpha, float duration) {
    Image* i = &image;
    return Tweens::To(
        i, [i] { return i->color.a; }, [i](float a) { i->color.a = a; }, alpha, duration);
}

Tween DOFade(Text& text, float alpha, float duration) {
    Text* t = &text;
    return Tweens::To(
        t, [t] { return t->color.a; }, [t](float a) { t->color.a = a; }, alpha, duration);
}

// Writes all four channels, so a fade running on the same image competes with it for alpha.
Tween DOColor(Image& image, Rgba color, float duration) {
    Image* i = &image;
    return Tweens::To(
        i, [i] { return i->color; }, [i](Rgba c) { i->color = c; }, color, duration);
}

Tween DOColor(Text& text, Rgba color, float duration) {
    Text* t = &text;
    return Tweens::To(
        t, [t] { return t->color; }, [t](Rgba c) { t->color = c; }, color, duration);
}

// Goes through the accessors, unlike the colour tweens, which write the field directly.
Tween DOFillAmount(Image& image, float fillAmount, float duration) {
    Image* i = &image;
    return Tweens::To(
        i, [i] { return i->GetFillAmount(); }, [i](float f) { i->SetFillAmount(f); }, fillAmount,
        duration);
}

// The target is the Transform, while the lambdas work on the RectTransform.
Tween DOAnchorPos(RectTransform& rect, Vec2 position, float duration) {
    RectTransform* r = &rect;
    return Tweens::To(
        &rect.GetTransform(), [r] { return r->GetAnchoredPosition(); },
        [r](Vec2 p) { r->SetAnchoredPosition(p); }, position, duration);
}

// Goes through the x setter alone, so it can be paired with a separate y tween that has its own
// duration.
Tween DOAnchorPosX(RectTransform& rect, float x, float duration) {
    RectTransform* r = &rect;
    return Tweens::To(
        &rect.GetTransform(), [r] { return r->GetAnchoredPosition().x; },
        [r](float v) { r->SetAnchoredPositionX(v); }, x, duration);
}

Tween DOAnchorPosY(RectTransform& rect, float y, float duration) {
    RectTransform* r = &rect;
    return Tweens::To(
        &rect.GetTransform(), [r] { return r->GetAnchoredPosition().y; },
        [r](float v) { r->SetAnchoredPositionY(v); }, y, duration);
}

}  // namespace Kelvara
