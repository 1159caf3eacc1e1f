/*
 * Frame time advances a wrapping phase that places the target around a centre captured once.
 */
#include "game/ui/drag_loop_motion.h"

#include <cmath>

#include "engine/base/clock.h"
#include "engine/ui/ui.h"

namespace Kelvara {

void DragLoopMotion::OnEnable() {
    phase_ = 0;
    if (target == nullptr)
        return;
    // Read only once: on a later enable the target may stand mid-curve, and the path would drift.
    if (!hasCentre_) {
        centre_ = target->GetAnchoredPosition();
        hasCentre_ = true;
    }
    target->SetAnchoredPosition(centre_);
}

void DragLoopMotion::Update() {
    if (target == nullptr || loopSeconds <= 0)
        return;
    // The remainder past 1 is kept, so 0.98 plus 0.04 continues at 0.02.
    phase_ = std::fmod(phase_ + Time::DeltaTime() / loopSeconds, 1.0f);
    const float a = 6.2831853f * phase_;
    // A lemniscate: across and back once while it dips and rises twice.
    target->SetAnchoredPosition(centre_ + Vec2(reach.x * std::sin(a), reach.y * std::sin(2 * a)));
}

void DragLoopMotion::VisitRefs(RefVisitor& v) {
    v("target", target);
}

}  // namespace Kelvara
