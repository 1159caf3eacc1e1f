#pragma once
// Where the UI leaves the 3D scene free, in canvas reference pixels (1080x1920). The layout
// builds its panels around these numbers and the level finish frames the character into the
// band they leave, so the two cannot drift apart.

#include "engine/base/math.h"

namespace Kelvara::ScreenBands {

// In play, the top row (toggles and level label) stands this far below the top edge.
inline constexpr float kTopRowY = -95;
// The hint pill, from the screen's centre: the camera keeps the scene centred on every screen
// shape, so this keeps it in the same place against the head. Just above the head's top (the
// head reaches about 730 above the centre at 1080x1920), under the top row.
inline constexpr Vec2 kHintPos{0, 730};
inline constexpr Vec2 kHintSize{940, 110};
// The task button, from the centre: at the right, level with the head's top, where the round
// head leaves the corner free and the hint pill does not reach.
inline constexpr Vec2 kTaskButtonPos{420, 560};

// At the end of the level: the results panel and the continue button stand on the bottom edge,
// the banner and the coin counter hang from the top. The character is framed between them.
inline constexpr float kResultsPanelY = 490;  // its centre above the bottom edge
inline constexpr float kFinishFreeFromBottom = 665;
inline constexpr float kFinishFreeFromTop = 330;

}  // namespace Kelvara::ScreenBands
