// Tweens followed frame by frame, as the game runs them: the per-frame update keeps a short cut
// for a tween in the middle of a loop, so these check that it agrees with the plain formula
// on every frame, for every value kind, and that changing a running tween is seen at once.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/tween/tween.h"
#include "tween_test_util.h"

namespace Kelvara {
namespace {

using namespace TweenTest;

class RunningTweenTest : public TweenFixture {};

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kLoop = 0.5125f;  // 30.75 frames: no frame lands on a loop's end

struct RunCase {
    const char* what;
    Ease ease;
    int loops;
    LoopType type;
};

const RunCase kRunCases[] = {
    {"three restarts, InOutQuad", Ease::InOutQuad, 3, LoopType::Restart},
    {"yoyo forever, OutBack", Ease::OutBack, -1, LoopType::Yoyo},
    {"yoyo twice, linear", Ease::Linear, 2, LoopType::Yoyo},
};

// The eased progress after `time` seconds, straight from the definition of loops.
float ExpectedEased(const RunCase& c, double time) {
    double loop = std::floor(time / kLoop);
    double t = (time - loop * kLoop) / kLoop;
    if (c.loops > 0 && loop >= c.loops) {
        loop = c.loops - 1;
        t = 1.0;
    }
    if (c.type == LoopType::Yoyo && static_cast<long>(loop) % 2 == 1)
        t = 1.0 - t;
    return EvaluateEase(c.ease, static_cast<float>(t));
}

TEST_F(RunningTweenTest, EveryFrameMatchesTheFormulaForEveryKind) {
    const Vec3 p0(0, 1, 2), p1(4, -3, 6);
    const Quat q0 = EulerToQuat(Vec3(0, 0, 0)), q1 = EulerToQuat(Vec3(30, 120, 0));
    for (const RunCase& c : kRunCases) {
        SCOPED_TRACE(c.what);
        Tweens::KillAll();
        float f = 2;
        Vec3 p = p0;
        Quat q = q0;
        float custom = -1;
        const auto set = [&c](Tween t) { t.SetEase(c.ease).SetLoops(c.loops, c.type); };
        set(FloatTo(f, 12, kLoop));
        set(Tweens::To(
            &p, [&] { return p; }, [&](Vec3 v) { p = v; }, p1, kLoop));
        set(Tweens::To(
            &q, [&] { return q; }, [&](Quat v) { q = v; }, q1, kLoop));
        set(Tweens::Make(
            &custom, TweenValueKind::Custom, {}, [&](const TweenFrame& fr) { custom = fr.eased; },
            Vec4(0), kLoop));
        double time = 0;
        for (int frame = 1; frame <= 100; ++frame) {
            Tweens::Update(kFrame);
            time += kFrame;
            const float e = ExpectedEased(c, time);
            ASSERT_NEAR(f, 2 + 10 * e, 1e-4f) << "frame " << frame;
            ASSERT_NEAR(glm::length(p - glm::mix(p0, p1, e)), 0, 1e-4f) << "frame " << frame;
            ASSERT_NEAR(std::abs(glm::dot(q, glm::slerp(q0, q1, e))), 1, 1e-5f)
                << "frame " << frame;
            ASSERT_NEAR(custom, e, 1e-5f) << "frame " << frame;
        }
        EXPECT_EQ(Tweens::ActiveCount(), c.loops > 0 ? 0 : 4);
    }
}

TEST_F(RunningTweenTest, ChangesToATweenInMidLoopAreSeenOnItsNextFrame) {
    float a = 0, b = 0, c = 0, d = 0;
    Tween tb, tc;
    bool strike = false;
    // Updated before the others: on the strike frame its setter kills b and pauses c.
    Tweens::To(
        &a, [&] { return a; },
        [&](float v) {
            a = v;
            if (strike) {
                strike = false;
                tb.Kill();
                tc.Pause();
            }
        },
        10.0f, 5.0f);
    tb = FloatTo(b, 10, 1).SetEase(Ease::Linear);
    tc = FloatTo(c, 10, 1).SetEase(Ease::Linear);
    Tween td = FloatTo(d, 10, 1).SetEase(Ease::Linear);
    Tweens::Update(0.1f);
    Tweens::Update(0.1f);  // all of them well inside their loop now
    EXPECT_FLOAT_EQ(b, 2);

    strike = true;
    Tweens::Update(0.1f);
    EXPECT_FLOAT_EQ(b, 2);  // killed earlier in this same update
    EXPECT_FALSE(tb.IsActive());
    EXPECT_FLOAT_EQ(c, 2);
    EXPECT_FLOAT_EQ(d, 3);

    int updates = 0;
    td.SetEase(Ease::InQuad).OnUpdate([&] { ++updates; });
    Tweens::Update(0.1f);
    EXPECT_NEAR(d, 10 * 0.4f * 0.4f, 1e-5f);
    EXPECT_EQ(updates, 1);
    EXPECT_FLOAT_EQ(c, 2);

    tc.Play();
    td.SetLoops(-1, LoopType::Yoyo);
    Tweens::Update(0.7f);  // d turns back: 0.1 s into its second loop
    EXPECT_NEAR(c, 9, 1e-5f);
    EXPECT_NEAR(d, 10 * 0.9f * 0.9f, 1e-4f);
    Tweens::Update(0.2f);
    EXPECT_NEAR(d, 10 * 0.7f * 0.7f, 1e-4f);
    EXPECT_EQ(updates, 3);
}

}  // namespace
}  // namespace Kelvara
