#pragma once
// The score a finished step writes into its record. The level finish counts a painting step as
// done above 0.19 and any other step above 0.

#include <vector>

namespace Kelvara {

class Step;
class FaceDeformationPoint;

namespace StepScores {

// 0.1 when more than half of the active points are in place (f * 0.2 > 0.1), else 0; no
// active points score 0.
float Sculpting(const std::vector<FaceDeformationPoint*>& activePoints);
// 0.1 for the right colour, plus 0.1 times the painted ratio.
float Painting(const Step& step, float lastPaintFillAmount);
// 0.2 for the right item, else 0.
float PlaceItems(const Step& step);

}  // namespace StepScores

}  // namespace Kelvara
