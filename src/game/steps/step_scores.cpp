/*
 * Turns a step's choice, placed points or painted ratio into a score, reading its arguments and
 * changing nothing.
 */
#include "game/steps/step_scores.h"

#include "game/data/level.h"
#include "game/head/face.h"

namespace Kelvara::StepScores {

float Sculpting(const std::vector<FaceDeformationPoint*>& activePoints) {
    const int n = static_cast<int>(activePoints.size());
    // 0 / 0 would be NaN, which fails the test below anyway; say it plainly.
    if (n == 0)
        return 0.0f;
    int k = 0;
    // A null entry still counts in n, so it lowers the ratio.
    for (const FaceDeformationPoint* p : activePoints)
        if (p != nullptr && p->rightPlace)
            ++k;
    const float f = static_cast<float>(k) / static_cast<float>(n);
    // 3 of 5 gives 0.12 and scores; 2 of 4 gives exactly 0.1 and does not.
    return f * 0.2f > 0.1f ? 0.1f : 0.0f;
}

float Painting(const Step& step, float lastPaintFillAmount) {
    const float colour = step.chooseIndex == step.targetIndex ? 0.1f : 0.0f;
    return colour + 0.1f * lastPaintFillAmount;
}

float PlaceItems(const Step& step) {
    return step.chooseIndex == step.targetIndex ? 0.2f : 0.0f;
}

}  // namespace Kelvara::StepScores
