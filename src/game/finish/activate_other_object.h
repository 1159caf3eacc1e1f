#pragma once
// ActivateOtherObject: once at start, finds the object named `WhatToFind` and plays its default
// animation (a clock's pendulum set going by the clock). A missing object or one without an
// animation is said on the log and nothing plays.
//
// `anim` points into the same scene, which outlives this behaviour's use of it (start only).

#include <string>

#include "engine/scene/scene.h"

namespace Kelvara {

class Animation;

class ActivateOtherObject : public ComponentT<ActivateOtherObject, Behaviour> {
public:
    Animation* anim = nullptr;
    std::string WhatToFind;

    void Start() override;
    void VisitRefs(RefVisitor& v) override { v("anim", anim); }
};

}  // namespace Kelvara
