#pragma once
// How much of the head a painting task needs. The level's results count a painting step as done
// when its score, 0.1 for the right colour plus 0.1 times the painted share, is above 0.19: that
// is, with the right colour and more than this share painted. The progress bar marks it.

namespace Kelvara {

inline constexpr float kPaintTaskShare = 0.9f;

}  // namespace Kelvara
