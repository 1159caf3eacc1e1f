/*
 * Drives the tween service through simulated time and checks the values it writes, the callbacks
 * it runs and the state its handles report. Most tests start a tween on a local float with
 * FloatTo, move time with Tweens::Update or RunFrames, then read the local back. The service is
 * static and shared by the tests, so TweenFixture clears tweens, default ease and log lines before
 * each one and kills leftovers afterwards. Getters and setters hold references to locals, so no
 * update may run on a live tween once its local is gone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/tween/tween.h"
#include "tween_test_util.h"

namespace Kelvara {
namespace {

using namespace TweenTest;

class TweenTest : public TweenFixture {};

// ---- value at a time ------------------------------------------------------------------------
struct TimeCase {
    const char* what;
    float start, end, duration;
    Ease ease;
    float delay;
    int loops;
    LoopType loopType;
    bool relative;
    // Total time fed to the service, counted from creation, so it includes the delay: 0.75 with a
    // delay of 0.5 is 0.25 s into the tween.
    float time;
    float expected;
    bool stillActive;
};

// Eased rows follow start + (end - start) * ease(t). InCubic from 2 to 4 at half time gives 2 + 2
// * 0.125 = 2.25. A backwards yoyo loop feeds the ease 1 - t, so OutQuad a quarter into loop two
// is taken at 0.75: 1 - 0.0625 = 0.9375, hence 9.375. The relative row ends at 2 + 3 = 5.
const TimeCase kTimeCases[] = {
    {"linear half way", 0, 10, 1, Ease::Linear, 0, 1, LoopType::Restart, false, 0.5f, 5, true},
    {"default ease is OutQuad", 0, 10, 1, kDefaultEase, 0, 1, LoopType::Restart, false, 0.5f, 7.5f,
     true},
    {"InCubic on a range", 2, 4, 2, Ease::InCubic, 0, 1, LoopType::Restart, false, 1.0f, 2.25f,
     true},
    {"untouched during the delay", 3, 10, 1, Ease::Linear, 0.5f, 1, LoopType::Restart, false, 0.4f,
     3, true},
    {"delay then linear", 0, 10, 1, Ease::Linear, 0.5f, 1, LoopType::Restart, false, 0.75f, 2.5f,
     true},
    {"past the end", 0, 10, 1, Ease::Linear, 0, 1, LoopType::Restart, false, 1.5f, 10, false},
    {"restart, second loop", 0, 10, 1, Ease::Linear, 0, 3, LoopType::Restart, false, 1.25f, 2.5f,
     true},
    {"restart, all loops done", 0, 10, 1, Ease::Linear, 0, 3, LoopType::Restart, false, 3.5f, 10,
     false},
    {"yoyo, second loop backwards", 0, 10, 1, Ease::Linear, 0, 2, LoopType::Yoyo, false, 1.25f,
     7.5f, true},
    {"yoyo ends where it began", 0, 10, 1, Ease::Linear, 0, 2, LoopType::Yoyo, false, 2.5f, 0,
     false},
    {"yoyo backwards replays the ease in reverse", 0, 10, 1, Ease::OutQuad, 0, 2, LoopType::Yoyo,
     false, 1.25f, 9.375f, true},
    {"restart forever", 0, 10, 1, Ease::Linear, 0, -1, LoopType::Restart, false, 5.25f, 2.5f, true},
    {"yoyo forever, odd loop", 0, 10, 1, Ease::Linear, 0, -1, LoopType::Yoyo, false, 3.25f, 7.5f,
     true},
    {"relative end", 2, 3, 1, Ease::Linear, 0, 1, LoopType::Restart, true, 1.0f, 5, false},
    {"zero duration completes on the next update", 0, 10, 0, Ease::Linear, 0, 1, LoopType::Restart,
     false, 0.0f, 10, false},
    {"OutBack overshoots", 0, 10, 1, Ease::OutBack, 0, 1, LoopType::Restart, false, 0.5f,
     10.876975f, true},
};

TEST_F(TweenTest, ValueAtTime) {
    for (const TimeCase& c : kTimeCases) {
        SCOPED_TRACE(c.what);
        // Rows that expect a tween to be still active leave it running, and its setter refers to
        // the previous iteration's value, so it has to go before the next update.
        Tweens::KillAll();
        float value = c.start;
        Tween t = FloatTo(value, c.end, c.duration)
                      .SetEase(c.ease)
                      .SetDelay(c.delay)
                      .SetLoops(c.loops, c.loopType)
                      .SetRelative(c.relative);
        // Two uneven updates, so time adds up across frames.
        Tweens::Update(c.time * 0.3f);
        // For a total of 1.25 the steps are 0.375 and 0.875, so this one update also has to carry
        // the remainder over a loop boundary.
        Tweens::Update(c.time * 0.7f);
        EXPECT_NEAR(value, c.expected, 1e-4f);
        EXPECT_EQ(t.IsActive(), c.stillActive);
    }
}

TEST_F(TweenTest, CompletesOnTheFrameItsDurationIsReached) {
    float value = 0;
    int completed = 0;
    FloatTo(value, 1, 0.5f).OnComplete([&] { ++completed; });
    // 29 frames make about 0.483 s, just short of the 0.5 s duration.
    RunFrames(29);
    EXPECT_EQ(completed, 0);
    RunFrames(1);  // frame 30 is at 0.5 s
    EXPECT_EQ(completed, 1);
    // Compared exactly: the last step must write the end value itself, not an interpolation that
    // merely comes close. The ten further frames then show that completion is reported once.
    EXPECT_EQ(value, 1.0f);
    RunFrames(10);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, StartValueIsReadWhenTheDelayEnds) {
    float value = 0;
    int reads = 0;
    // Calls To directly, since the getter of FloatTo cannot count how often it is read.
    Tweens::To(
        &value,
        [&] {
            ++reads;
            return value;
        },
        [&](float v) { value = v; }, 10.0f, 1.0f)
        .SetEase(Ease::Linear)
        .SetDelay(1.0f);
    Tweens::Update(0.5f);
    EXPECT_EQ(reads, 0);
    value = 4;             // someone else moves it while the tween waits
    Tweens::Update(1.0f);  // 0.5 s into the tween
    EXPECT_EQ(reads, 1);
    // Half way from 4 to 10 is 7. A start value taken at creation would have been 0 and given 5.
    EXPECT_NEAR(value, 7.0f, 1e-5f);
}

TEST_F(TweenTest, TypedTweensInterpolateTheirValues) {
    Vec3 pos(0);
    Rgba color(1, 0, 0, 1);
    Vec2 anchored(420, 760);
    int counter = 0;
    // Takes the handle by value; a copy still refers to the same running tween, so the ease set
    // here applies to it.
    const auto linear = [](Tween t) { t.SetEase(Ease::Linear); };
    linear(Tweens::To(
        &pos, [&] { return pos; }, [&](Vec3 v) { pos = v; }, Vec3(2, 4, -6), 1.0f));
    linear(Tweens::To(
        &color, [&] { return color; }, [&](Rgba v) { color = v; }, Rgba(0, 0, 1, 0), 1.0f));
    linear(Tweens::To(
        &anchored, [&] { return anchored; }, [&](Vec2 v) { anchored = v; }, Vec2(0, 0), 1.0f));
    linear(Tweens::Counter(&counter, 0, 100, 1.0f, [&](int v) { counter = v; }));
    Tweens::Update(0.25f);
    EXPECT_NEAR(glm::length(pos - Vec3(0.5f, 1, -1.5f)), 0, 1e-5f);
    EXPECT_NEAR(glm::length(color - Rgba(0.75f, 0, 0.25f, 0.75f)), 0, 1e-5f);
    // A quarter of the way to zero leaves three quarters: 420 becomes 315 and 760 becomes 570. The
    // tolerance is wider because the numbers are larger.
    EXPECT_NEAR(glm::length(anchored - Vec2(315, 570)), 0, 1e-3f);
    EXPECT_EQ(counter, 25);
    Tweens::Update(0.084f);  // 33.4 -> rounds to a whole number
    EXPECT_EQ(counter, 33);
}

TEST_F(TweenTest, QuaternionTurnsTheShortestWay) {
    // From 170 to 190 degrees about y: the short way passes through 180, the long way through 0.
    Quat q = EulerToQuat(Vec3(0, 170, 0));
    Tweens::To(
        &q, [&] { return q; }, [&](Quat v) { q = v; }, EulerToQuat(Vec3(0, -170, 0)), 1.0f)
        .SetEase(Ease::Linear);
    Tweens::Update(0.5f);
    const Quat half = EulerToQuat(Vec3(0, 180, 0));
    // The absolute value is needed because q and -q are the same rotation. The long way would
    // stand at 0 degrees, whose dot product with the 180 degree turn is 0.
    EXPECT_NEAR(std::abs(glm::dot(glm::normalize(q), half)), 1.0f, 1e-5f);
}

// ---- kill and complete ----------------------------------------------------------------------
TEST_F(TweenTest, KillStopsWhereItStandsAndCompleteJumpsToTheEnd) {
    float killed = 0, completed = 0;
    int killedCalls = 0, completedCalls = 0;
    Tween a = FloatTo(killed, 10, 1).SetEase(Ease::Linear).OnComplete([&] { ++killedCalls; });
    Tween b = FloatTo(completed, 10, 1).SetEase(Ease::Linear).OnComplete([&] { ++completedCalls; });
    Tweens::Update(0.5f);
    a.Kill();
    // With true the tween first jumps to its end and runs its completion; the plain Kill above
    // does neither, which leaves its value at 5.
    b.Kill(true);
    EXPECT_FLOAT_EQ(killed, 5);
    EXPECT_FLOAT_EQ(completed, 10);
    EXPECT_EQ(killedCalls, 0);
    EXPECT_EQ(completedCalls, 1);
    EXPECT_FALSE(a.IsActive());
    EXPECT_FALSE(b.IsActive());
    Tweens::Update(1.0f);
    EXPECT_FLOAT_EQ(killed, 5);
    EXPECT_EQ(completedCalls, 1);
}

TEST_F(TweenTest, CompletingATweenStillInItsDelayReadsItsStartFirst) {
    float value = 3;
    Tween t = FloatTo(value, 10, 1).SetLoops(2, LoopType::Yoyo).SetDelay(5);
    // The 5 s delay is still pending, so the getter has not run yet. The start has to be read
    // here, because the final value of this yoyo is that start.
    t.Complete();
    EXPECT_FLOAT_EQ(value, 3);  // a yoyo of two loops ends where it began
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, KillByTargetTouchesOnlyThatTarget) {
    float a = 0, b = 0;
    FloatTo(a, 10, 1).SetEase(Ease::Linear);
    FloatTo(a, 10, 1).SetEase(Ease::Linear);
    FloatTo(b, 10, 1).SetEase(Ease::Linear);
    // The address given to To is the key, so one call removes both tweens on a and returns how
    // many it removed. A repeat finds none and returns 0.
    EXPECT_EQ(Tweens::Kill(&a), 2);
    EXPECT_EQ(Tweens::Kill(&a), 0);
    Tweens::Update(0.5f);
    EXPECT_FLOAT_EQ(a, 0);
    EXPECT_FLOAT_EQ(b, 5);
    EXPECT_EQ(Tweens::ActiveCount(), 1);
    EXPECT_EQ(Tweens::Kill(&b, true), 1);
    EXPECT_FLOAT_EQ(b, 10);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, KillAllWithCompleteRunsEveryCompletion) {
    float a = 0, b = 0;
    int calls = 0;
    FloatTo(a, 1, 1).OnComplete([&] { ++calls; });
    // An endless tween never completes by time alone, but a forced completion still puts it at its
    // end value and runs its callback.
    FloatTo(b, 2, 1).SetLoops(-1).OnComplete([&] { ++calls; });
    Tweens::KillAll(true);
    EXPECT_FLOAT_EQ(a, 1);
    EXPECT_FLOAT_EQ(b, 2);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, DeadHandleDoesNothingEvenWhenItsSlotIsReused) {
    float a = 0, b = 0;
    Tween old = FloatTo(a, 1, 1);
    old.Kill();
    Tween fresh = FloatTo(b, 10, 1).SetEase(Ease::Linear);  // may take the same slot
    // If the handle were matched by slot alone, this would push b to 10 and end the fresh tween.
    old.Kill(true);
    // Setters on a dead handle must stay chainable and change nothing; b reaching exactly 5 below
    // shows that InBack did not leak into the new tween.
    old.SetEase(Ease::InBack).SetLoops(3).OnComplete([] { FAIL() << "dead handle ran"; });
    EXPECT_FALSE(old.IsActive());
    EXPECT_EQ(old.Duration(), 0.0f);
    Tweens::Update(0.5f);
    EXPECT_FLOAT_EQ(b, 5);
    EXPECT_TRUE(fresh.IsActive());
    EXPECT_FALSE(Tween().IsActive());
}

// ---- callbacks ------------------------------------------------------------------------------
TEST_F(TweenTest, CallbackMayStartTheNextTweenWhichMovesFromTheNextUpdate) {
    float value = 0;
    FloatTo(value, 1, 0.5f).SetEase(Ease::Linear).OnComplete([&] {
        // Adds a tween while Update is still working through its own, so the service has to cope
        // with its storage changing during the walk.
        FloatTo(value, 3, 1).SetEase(Ease::Linear);
    });
    Tweens::Update(0.5f);
    EXPECT_FLOAT_EQ(value, 1);
    EXPECT_EQ(Tweens::ActiveCount(), 1);
    Tweens::Update(0.5f);
    // The new tween reads its start as 1 and covers half of the way to 3 in 0.5 s, giving 2.
    EXPECT_FLOAT_EQ(value, 2);
}

TEST_F(TweenTest, CallbackMayKillItsOwnTweenAndOthers) {
    float a = 0, b = 0, c = 0;
    int updates = 0;
    Tween self;
    self = FloatTo(a, 10, 1).OnUpdate([&] {
        ++updates;
        // Kills the tween whose callback is running as well as the two created after it, which
        // have not been stepped yet in this update.
        Tweens::KillAll();
    });
    FloatTo(b, 10, 1);
    FloatTo(c, 10, 1).OnComplete([] { FAIL() << "killed tween completed"; });
    Tweens::Update(0.1f);
    // Long enough to finish any tween that had survived, so a leftover would trip the FAIL in the
    // completion of c.
    Tweens::Update(1.0f);
    EXPECT_EQ(updates, 1);
    EXPECT_FALSE(self.IsActive());
    EXPECT_FLOAT_EQ(b, 0);  // killed before its turn in the same update
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, UpdateCallbackMayCompleteItsOwnTween) {
    // "Close enough: finish it". The jump to the end updates once more, and the callback sees
    // a tween that is already completing.
    float value = 0;
    int updates = 0, completions = 0;
    // Declared before the tween exists so that the callback can capture it by reference and call
    // Complete on it later.
    Tween self;
    self = FloatTo(value, 10, 1).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
    self.OnUpdate([&] {
        ++updates;
        // At 0.6 s the value is 6, so Complete runs and writes 10. That write calls back again
        // with 10, and the second Complete has to be ignored, or the calls would recurse.
        if (value >= 5)
            self.Complete();
    });
    Tweens::Update(0.6f);
    EXPECT_FLOAT_EQ(value, 10);
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(self.IsActive());
}

TEST_F(TweenTest, PausedTweenKeepsItsPlace) {
    float value = 0;
    Tween t = FloatTo(value, 10, 1).SetEase(Ease::Linear);
    Tweens::Update(0.2f);
    t.Pause();
    Tweens::Update(0.5f);
    EXPECT_FLOAT_EQ(value, 2);
    EXPECT_FALSE(t.IsPlaying());
    t.Play();
    Tweens::Update(0.3f);
    // Only 0.2 + 0.3 s count. Had the paused 0.5 s been added, the tween would already be at 10.
    EXPECT_FLOAT_EQ(value, 5);
}

TEST_F(TweenTest, DurationWithAndWithoutLoops) {
    float v = 0;
    Tween t = FloatTo(v, 1, 0.4f).SetLoops(3).SetDelay(2);
    EXPECT_FLOAT_EQ(t.Duration(false), 0.4f);
    // Three loops of 0.4 s make 1.2 s; the 2 s delay is not part of the duration.
    EXPECT_FLOAT_EQ(t.Duration(), 1.2f);
    t.SetLoops(-1);
    EXPECT_EQ(t.Duration(), std::numeric_limits<float>::infinity());
}

// ---- bad input ------------------------------------------------------------------------------
TEST_F(TweenTest, NonsenseDurationIsReportedAndCompletesAtOnce) {
    for (float bad :
         {-1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        float value = 0;
        // Cleared for each bad value, so a line logged for an earlier one cannot satisfy the
        // check.
        LogLines().clear();
        FloatTo(value, 4, bad);
        Tweens::Update(0.0f);
        EXPECT_FLOAT_EQ(value, 4);
        EXPECT_TRUE(LogContains("is not a length of time")) << bad;
    }
}

TEST_F(TweenTest, NegativeOrNanFrameTimeDoesNotRunBackwards) {
    float value = 0;
    FloatTo(value, 10, 1).SetEase(Ease::Linear);
    Tweens::Update(0.5f);
    Tweens::Update(-0.25f);
    // NaN added to the elapsed time would make it NaN for good, so such a step must count as no
    // time, as must the negative one, which would otherwise give 2.5.
    Tweens::Update(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(value, 5);
}

TEST_F(TweenTest, MoreTweensThanTheCapacityStillRunAndTheGrowthIsLogged) {
    Tweens::SetCapacity(2000, 200);
    // Sized up front and never resized, because each tween keeps a reference to its element and a
    // reallocation would leave those dangling.
    std::vector<float> values(2600, 0.0f);
    for (float& v : values)
        FloatTo(v, 1, 0.5f).SetEase(Ease::Linear);
    EXPECT_EQ(Tweens::ActiveCount(), 2600);
    Tweens::Update(0.25f);
    // ASSERT stops at the first wrong value instead of reporting up to 2600 of them.
    for (float v : values)
        ASSERT_FLOAT_EQ(v, 0.5f);
    EXPECT_TRUE(LogContains("the pool grows"));
}

}  // namespace
}  // namespace Kelvara
