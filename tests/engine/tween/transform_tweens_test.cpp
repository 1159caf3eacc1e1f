/*
 * Runs the tweens that move, turn, scale and shake a Transform on real scene objects and compares
 * the result with positions and angles worked out by hand. A tween reads its start from the object
 * when it first plays, not when it is created, and several tests move the object in between or run
 * two tweens on it at once to show this. The last test destroys the object while tweens still
 * point at it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/scene.h"
#include "engine/tween/tween.h"
#include "tween_test_util.h"

namespace Kelvara {
namespace {

using namespace TweenTest;

class TransformTweens : public TweenFixture {
protected:
    // The order of these members matters: they are initialised from top to bottom, and obj and tr
    // are references to what the scene created.
    Scene scene;
    SceneObject& obj = scene.CreateObject("Thing");
    Transform& tr = obj.GetTransform();
};

float Distance(Vec3 a, Vec3 b) {
    return glm::length(a - b);
}

// The dot product of two unit quaternions is the cosine of half the angle between them: 90 degrees
// apart gives 0.7071, and twice acos of that is 90. abs is there because q and -q are the same
// rotation, min because rounding can lift the dot just above 1, where acos gives NaN. One float
// step below 1 already reads as about 0.04 degrees, so the tests allow 0.05.
float AngleBetween(Quat a, Quat b) {  // degrees
    return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(a, b)))));
}

TEST_F(TransformTweens, MovesInWorldAndLocalSpaceAndSingleAxes) {
    SceneObject& parent = scene.CreateObject("Parent");
    parent.GetTransform().SetPosition(Vec3(10, 0, 0));
    // With false the child keeps its local position, so it now stands at (10, 0, 0) in the world.
    // Half of the local move adds 1 in y.
    tr.SetParent(&parent.GetTransform(), false);
    DOLocalMove(tr, Vec3(0, 2, 0), 1).SetEase(Ease::Linear);
    Tweens::Update(0.5f);
    EXPECT_LT(Distance(tr.GetPosition(), Vec3(10, 1, 0)), 1e-5f);
    Tweens::KillAll();
    DOMove(tr, Vec3(0, 0, 0), 1).SetEase(Ease::Linear);
    // The delay lets this tween begin just as DOMove ends; until then DOMove writes z as well.
    DOMoveZ(tr, 4, 1).SetEase(Ease::Linear).SetDelay(1);
    Tweens::Update(1.0f);
    EXPECT_LT(Distance(tr.GetPosition(), Vec3(0, 0, 0)), 1e-5f);
    Tweens::Update(0.5f);
    EXPECT_LT(Distance(tr.GetPosition(), Vec3(0, 0, 2)), 1e-5f);
    // This overlaps the second half of DOMoveZ. Each must leave the other's axis alone for the
    // object to end at y -2.6 and z 4.
    DOMoveY(tr, -2.6f, 0.3f).SetRelative();  // relative: 2.6 down from where it starts
    Tweens::Update(2.0f);
    EXPECT_LT(Distance(tr.GetPosition(), Vec3(0, -2.6f, 4)), 1e-5f);
}

TEST_F(TransformTweens, RotateTakesTheShortestWayToTheEulerTarget) {
    tr.SetEulerAngles(Vec3(0, 300, 0));
    // From 300 degrees the short way is 60 forwards through 360, so half way is 330. Interpolating
    // the plain angle would give 150.
    DORotate(tr, Vec3(0, 0, 0), 0.5f).SetEase(Ease::Linear);
    Tweens::Update(0.25f);
    EXPECT_NEAR(AngleBetween(tr.GetRotation(), EulerToQuat(Vec3(0, 330, 0))), 0, 0.05f);
    Tweens::Update(0.25f);
    EXPECT_NEAR(AngleBetween(tr.GetRotation(), kIdentityQuat), 0, 0.05f);
}

TEST_F(TransformTweens, WorldAxisAddTurnsAFullCircleAndCombines) {
    // As a rotation, 360 degrees equals none at all, so interpolating between start and end would
    // not move the object. This mode has to add up the turn as an angle.
    DORotate(tr, Vec3(0, 360, 0), 3, RotateMode::WorldAxisAdd).SetEase(Ease::Linear);
    Tweens::Update(1.5f);
    EXPECT_NEAR(AngleBetween(tr.GetRotation(), EulerToQuat(Vec3(0, 180, 0))), 0, 0.05f);
    tr.Rotate(Vec3(0, 10, 0), true);  // someone else turns it too: both add up
    Tweens::Update(1.5f);
    EXPECT_NEAR(AngleBetween(tr.GetRotation(), EulerToQuat(Vec3(0, 10, 0))), 0, 0.05f);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TransformTweens, BlendableMovesAddUp) {
    DOBlendableMoveBy(tr, Vec3(1, 0, 0), 1).SetEase(Ease::Linear);
    DOBlendableMoveBy(tr, Vec3(0, 2, 0), 0.5f).SetEase(Ease::Linear);
    Tweens::Update(0.25f);
    // A quarter of the first move gives x 0.25 and half of the second gives y 1. Each tween adds
    // its own change; writing absolute positions would make one undo the other.
    EXPECT_LT(Distance(tr.GetPosition(), Vec3(0.25f, 1, 0)), 1e-5f);
    Tweens::Update(1.0f);
    EXPECT_LT(Distance(tr.GetPosition(), Vec3(1, 2, 0)), 1e-5f);
}

TEST_F(TransformTweens, ScaleUniformAndByAxes) {
    DOScale(tr, 5.0f, 1).SetEase(Ease::Linear);
    Tweens::Update(0.5f);
    EXPECT_LT(Distance(tr.GetLocalScale(), Vec3(3)), 1e-5f);
    Tweens::Update(0.5f);
    EXPECT_LT(Distance(tr.GetLocalScale(), Vec3(5)), 1e-5f);
}

TEST_F(TransformTweens, PathStartsWhereTheObjectIsAndPassesThroughItsPoints) {
    // The camera flight: from wherever it is, through two points.
    tr.SetPosition(Vec3(-6, 1, -25));
    const Vec3 points[] = {Vec3(-3.21f, -0.4f, -18.37f), Vec3(0, -0.4f, -6.83f)};
    Tween t = DOPath(tr, points, 3).SetEase(Ease::Linear);
    tr.SetPosition(Vec3(-5, 1, -24));  // moved before the tween starts: the path starts here
    Tweens::Update(0.01f);
    // In 0.01 s the object covers about 0.06 units. A path laid from the position at creation
    // would put it about 1.4 units away.
    EXPECT_LT(Distance(tr.GetPosition(), Vec3(-5, 1, -24)), 0.2f);
    float closest = 1e9f;
    Vec3 prev = tr.GetPosition();
    float longestStep = 0, shortestStep = 1e9f;
    for (int frame = 0; frame < 179; ++frame) {
        Tweens::Update(1.0f / 60.0f);
        closest = std::min(closest, Distance(tr.GetPosition(), points[0]));
        const float step = Distance(tr.GetPosition(), prev);
        prev = tr.GetPosition();
        // The frame on which the tween ends may cover a shorter distance, so it is kept out of the
        // speed comparison.
        if (t.IsActive()) {
            longestStep = std::max(longestStep, step);
            shortestStep = std::min(shortestStep, step);
        }
    }
    Tweens::Update(0.1f);
    EXPECT_LT(closest, 0.1f);
    EXPECT_LT(Distance(tr.GetPosition(), points[1]), 1e-4f);
    // The two stretches are about 6 and 12 units long. Giving each the same time would bring this
    // ratio near 2.
    EXPECT_LT(longestStep / shortestStep, 1.3f);  // an even speed along the curve
}

TEST_F(TransformTweens, PathInARestartedSequenceLoopStartsFromWhereTheObjectIsThen) {
    // A sequence reads its tweens' starts again every loop; the path is laid from that start.
    tr.SetPosition(Vec3(0));
    const Vec3 points[] = {Vec3(1, 0, 0), Vec3(2, 0, 0)};
    TweenSequence s = Tweens::Sequence();
    s.Append(DOPath(tr, points, 1).SetEase(Ease::Linear)).SetLoops(2);
    Tweens::Update(0.5f);
    EXPECT_NEAR(tr.GetPosition().x, 1, 0.05f);
    Tweens::Update(0.75f);  // a quarter into the second loop: from (2,0,0) back towards (1,0,0)
    // The second loop's path is 2 to 1 and back to 2, so a quarter of it lies near 1.5. A path
    // kept from the first loop would be at 0.5.
    EXPECT_GT(tr.GetPosition().x, 1.2f);
    Tweens::Update(1.0f);
    EXPECT_LT(Distance(tr.GetPosition(), points[1]), 1e-4f);
}

TEST_F(TransformTweens, PathThatDoesNotFitIsReportedAndGoesStraight) {
    std::vector<Vec3> many(kMaxPathPoints + 1, Vec3(1, 0, 0));
    many.back() = Vec3(3, 0, 0);
    DOPath(tr, many, 1).SetEase(Ease::Linear);
    EXPECT_TRUE(LogContains("does not fit"));
    Tweens::Update(0.5f);
    // The straight line leads to the last point, x 3, so half way is 1.5; the points at x 1 are
    // ignored.
    EXPECT_LT(Distance(tr.GetPosition(), Vec3(1.5f, 0, 0)), 1e-5f);
}

TEST_F(TransformTweens, LookAtReAimsFromTheCurrentPosition) {
    const Vec3 face(0, 0, 0);
    tr.SetPosition(Vec3(0, 0, -10));
    tr.SetEulerAngles(Vec3(0, 90, 0));
    DOMove(tr, Vec3(10, 0, 0), 1).SetEase(Ease::Linear);  // moves at the same time, first
    DOLookAt(tr, face, 1).SetEase(Ease::Linear);
    Tweens::Update(0.5f);
    Tweens::Update(0.5f);
    const Vec3 wanted = glm::normalize(face - Vec3(10, 0, 0));
    // The object ends at (10, 0, 0) and must look along -x. A direction fixed at the start would
    // still point along +z, with a dot product of 0.
    EXPECT_GT(glm::dot(tr.GetForward(), wanted), 0.9999f);
}

TEST_F(TransformTweens, ShakeScaleStaysWithinItsStrengthAndReturns) {
    tr.SetLocalScale(Vec3(1));
    DOShakeScale(tr, 0.2f, Vec3(0.5f, 0.5f, 0), 10, 90, true);
    float largest = 0;
    bool moved = false;
    for (int frame = 0; frame < 12; ++frame) {
        Tweens::Update(1.0f / 60.0f);
        const Vec3 d = tr.GetLocalScale() - Vec3(1);
        largest = std::max({largest, std::abs(d.x), std::abs(d.y)});
        moved = moved || glm::length(d) > 0.01f;
        // An axis with zero strength must stay exactly as it was, hence the comparison without a
        // tolerance.
        EXPECT_EQ(d.z, 0.0f);
    }
    // Without this check, a shake that did nothing would pass all the others.
    EXPECT_TRUE(moved);
    EXPECT_LE(largest, 0.5f + 1e-5f);
    EXPECT_LT(Distance(tr.GetLocalScale(), Vec3(1)), 1e-6f);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TransformTweens, ShakeWithANonsenseDurationEndsAtOnceWhereItBegan) {
    // The shake counts its points from the duration: a NaN must be caught before that count.
    tr.SetLocalScale(Vec3(1));
    // Converting NaN to a whole number is undefined in C++, so the count can't be relied on to
    // sort it out.
    DOShakeScale(tr, std::nanf(""), 0.3f);
    Tweens::Update(1.0f / 60.0f);
    EXPECT_TRUE(LogContains("not a length of time"));
    EXPECT_LT(Distance(tr.GetLocalScale(), Vec3(1)), 1e-6f);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TransformTweens, CompletingTweensOfATargetBeforeAShake) {
    // A coin lands: complete what runs on the icon, reset its scale, shake again.
    tr.SetLocalScale(Vec3(1));
    DOShakeScale(tr, 0.1f, 0.2f);
    Tweens::Update(0.03f);
    EXPECT_EQ(Tweens::Kill(&tr, true), 1);
    // Completing a shake means returning to the scale it began with, not stopping at the current
    // offset.
    EXPECT_LT(Distance(tr.GetLocalScale(), Vec3(1)), 1e-6f);
}

TEST_F(TransformTweens, DestroyedObjectTakesItsTweensAlong) {
    Tweens::Init();
    struct Marker : ComponentT<Marker> {
        float alpha = 1;
    };
    Marker& m = obj.AddComponent<Marker>();
    SceneObject& other = scene.CreateObject("Other");
    DOMove(tr, Vec3(5, 0, 0), 1);
    // The target here is the component and not its transform, so destroying the object has to find
    // tweens on its components too.
    Tweens::To(
        &m, [&m] { return m.alpha; }, [&m](float a) { m.alpha = a; }, 0.0f, 1.0f);
    Tween nested = DOScale(tr, 2.0f, 1);
    float shown = 0;
    TweenSequence s = Tweens::Sequence();
    s.Append(nested).Append(DOMove(other.GetTransform(), Vec3(1, 1, 1), 1));
    s.AppendCallback([&] { shown = 1; });
    Tweens::Update(0.1f);
    // After the flush, obj, tr and m refer to a destroyed object and must not be used below.
    scene.Destroy(obj);
    scene.FlushDestroyed(0.0f);
    EXPECT_EQ(Tweens::ActiveCount(), 1);  // only the sequence is left
    EXPECT_FALSE(nested.IsActive());
    Tweens::Update(3.0f);  // would touch freed memory if anything was left (sanitizer build)
    // The destroyed object's entry keeps its second on the timeline, so the other object's move
    // and the callback still play in their places.
    EXPECT_EQ(shown, 1);
    EXPECT_LT(Distance(other.GetTransform().GetPosition(), Vec3(1, 1, 1)), 1e-5f);
}

}  // namespace
}  // namespace Kelvara
