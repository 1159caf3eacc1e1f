#pragma once
// The per-frame value of a running tween: shared by the playback and the service's frame update,
// inlined in both because it is the hot path of every frame.

#include "engine/tween/internal/tween_curves.h"
#include "engine/tween/internal/tween_detail.h"

namespace Kelvara::TweenDetail {

inline Vec4 Combine(TweenValueKind kind, const Vec4& start, const Vec4& offset) {
    if (kind == TweenValueKind::Quat) {
        const Quat q =
            Quat(start.w, start.x, start.y, start.z) * Quat(offset.w, offset.x, offset.y, offset.z);
        return {q.x, q.y, q.z, q.w};
    }
    return start + offset;
}

inline Vec4 Interpolate(TweenValueKind kind, const Vec4& a, const Vec4& b, float e) {
    switch (kind) {
        case TweenValueKind::Quat: {
            const Quat q = glm::slerp(Quat(a.w, a.x, a.y, a.z), Quat(b.w, b.x, b.y, b.z), e);
            return {q.x, q.y, q.z, q.w};
        }
        case TweenValueKind::Custom:
            return Vec4(e);
        default:
            return a + (b - a) * e;
    }
}

// Ease, interpolate, set: all that a tween does in the middle of a loop. Update keeps the
// callback depth above zero, so a setter may kill tweens without anything being freed.
[[gnu::always_inline]] inline void ApplyRunning(Hot& h, bool backward) {
    float t = static_cast<float>(h.loopTime) * h.invDuration;
    if (backward)
        t = 1.0f - t;
    const float e = h.ease == Ease::Linear ? t : EaseCurve(h.ease, t);
    Vec4 value;
    if (h.kind == TweenValueKind::Custom)
        value = Vec4(e);
    else if (h.kind == TweenValueKind::Quat)
        value = Interpolate(h.kind, h.start, h.end, e);
    else
        value = h.start + (h.end - h.start) * e;
    h.setter(TweenFrame{value, h.start, h.end, e});
}

}  // namespace Kelvara::TweenDetail
