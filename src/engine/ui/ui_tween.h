#pragma once
// Tweens of UI values on top of the tweening service: fades, colours, fills and anchored moves.
// Each returns the service's Tween handle, so callers set eases, delays and callbacks on it.
//
// Targets: a fade or colour tween is the target's own (Tweens::Kill(&image) stops it); anchored
// moves belong to the object's Transform, as any move does (Tweens::Kill(&transform) stops
// them). A destroyed object's tweens die with it.

#include "engine/tween/tween.h"
#include "engine/ui/ui.h"

namespace Kelvara {

Tween DOFade(CanvasGroup& group, float alpha, float duration);
Tween DOFade(Image& image, float alpha, float duration);  // the colour's alpha
Tween DOFade(Text& text, float alpha, float duration);
Tween DOColor(Image& image, Rgba color, float duration);
Tween DOColor(Text& text, Rgba color, float duration);
Tween DOFillAmount(Image& image, float fillAmount, float duration);
Tween DOAnchorPos(RectTransform& rect, Vec2 position, float duration);
Tween DOAnchorPosX(RectTransform& rect, float x, float duration);
Tween DOAnchorPosY(RectTransform& rect, float y, float duration);

}  // namespace Kelvara
