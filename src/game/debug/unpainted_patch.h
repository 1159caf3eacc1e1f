#pragma once
// Where the head still shows white to the camera, as a player sees it: the screen point of the
// biggest patch of unpainted surface on the side of the current face view that faces the camera.
// The built-in player aims the spray can with it.
//
// Walks the paint surface (a few tens of thousands of texels): for a decision now and then, not
// for every frame.

#include <optional>

#include "engine/base/math.h"

namespace Kelvara {

struct UnpaintedPatch {
    Vec2 screen{0, 0};  // pixels, origin bottom left: the patch's middle
    float share = 0;    // the patch's texels over all the head's texels
    float seen = 0;     // every unpainted texel facing the camera, over all the head's texels
};

// Nothing when no face view is being painted, or nothing unpainted faces the camera.
std::optional<UnpaintedPatch> FindUnpaintedPatch();

}  // namespace Kelvara
