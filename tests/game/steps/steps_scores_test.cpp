/*
 * Checks the step scores by value, with no scene, frames or events: each table row is turned into
 * points or a Step, passed straight to StepScores, and the result compared with the row's expected
 * score.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/scene/scene.h"
#include "game/data/level.h"
#include "game/head/face.h"
#include "game/steps/step_scores.h"

namespace Kelvara {
namespace {

TEST(StepScores, SculptingNeedsMoreThanHalfOfThePointsInPlace) {
    struct Case {
        int active, inPlace;
        float score;
    } cases[] = {
        {4, 2, 0.0f},  // exactly half
        {4, 3, 0.1f}, {4, 4, 0.1f}, {5, 3, 0.1f},
        {1, 0, 0.0f}, {1, 1, 0.1f}, {0, 0, 0.0f},  // no active points
    };
    for (const Case& c : cases) {
        // Owns the objects for this row; points holds only raw pointers into them, so it must stay
        // alive until Sculpting returns.
        std::vector<std::unique_ptr<SceneObject>> objects;
        std::vector<FaceDeformationPoint*> points;
        for (int k = 0; k < c.active; ++k) {
            objects.push_back(SceneObject::CreateTemplate("P"));
            auto& p = objects.back()->AddComponent<FaceDeformationPoint>();
            // Marks the first inPlace points: for {4, 3}, k = 0, 1 and 2 are true and k = 3 is
            // false.
            p.rightPlace = k < c.inPlace;
            points.push_back(&p);
        }
        EXPECT_EQ(StepScores::Sculpting(points), c.score) << c.inPlace << "/" << c.active;
    }
}

TEST(StepScores, PaintingAndPlaceItemsScoreTheChoiceAndTheShare) {
    struct Case {
        StepType type;
        int choose, target;
        float fill;
        float low, high;  // the score lies in [low, high]
    } cases[] = {
        {StepType::painting, 1, 1, 0.95f, 0.1949f, 0.1951f},
        {StepType::painting, 1, 1, 0.85f, 0.184f, 0.1851f},
        {StepType::painting, 2, 1, 1.0f, 0.0999f, 0.1001f},  // wrong colour: at most 0.1
        {StepType::painting, kNoChoice, 0, 0.0f, 0.0f, 0.0f},
        {StepType::placeItems, 3, 3, 0.0f, 0.2f, 0.2f},
        {StepType::placeItems, kNoChoice, 3, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        Step step;
        step.type = c.type;
        step.chooseIndex = c.choose;
        step.targetIndex = c.target;
        // Only Painting takes the fill; for placeItems rows that column has no effect.
        const float score = c.type == StepType::painting ? StepScores::Painting(step, c.fill)
                                                         : StepScores::PlaceItems(step);
        // Where low equals high, as with 0.2f, the two checks together demand that exact float.
        EXPECT_GE(score, c.low) << c.choose << " " << c.fill;
        EXPECT_LE(score, c.high) << c.choose << " " << c.fill;
    }
    // What the finish counts as done: above 0.19 for paint.
    Step right;
    // The indices are left unset here, so this result depends on Step's defaults.
    EXPECT_GT(StepScores::Painting(right, 0.95f), 0.19f);
    EXPECT_LT(StepScores::Painting(right, 0.85f), 0.19f);
}

}  // namespace
}  // namespace Kelvara
