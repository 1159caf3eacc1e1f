#pragma once
// A hint picture that shows a drag, not a swipe: it glides along a slow figure of eight for as
// long as it is active, as a finger held down and moved over the screen would. It starts from the
// middle of its path each time it is shown. Used by the looping hand of the painting step.

#include "engine/scene/scene.h"

namespace Kelvara {

class RectTransform;

class DragLoopMotion : public ComponentT<DragLoopMotion, Behaviour> {
public:
    RectTransform* target = nullptr;  // moved about its anchored position at the start
    Vec2 reach{220, 90};              // half the figure's width and height, reference pixels
    float loopSeconds = 2.6f;         // one whole figure

    void OnEnable() override;
    void Update() override;
    void VisitRefs(RefVisitor& v) override;

private:
    Vec2 centre_{0, 0};
    bool hasCentre_ = false;
    float phase_ = 0;
};

}  // namespace Kelvara
