/*
 * Builds sequences from linear tweens, waits and callbacks, steps the clock by hand with
 * Tweens::Update and checks values and call order at chosen moments. Entries are placed on a
 * timeline while the sequence is being built; the first update starts it, and from then on it
 * accepts no more. The later tests cover loops, callbacks that kill, complete or create sequences
 * while an update is running, and what is left of the timeline when a nested tween is killed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/tween/tween.h"
#include "tween_test_util.h"

namespace Kelvara {
namespace {

using namespace TweenTest;

class TweenSequenceTest : public TweenFixture {};

// With a linear ease a value that starts at 0 is simply end * elapsed / duration, so the
// expectations below can be worked out in the head: 0.75 s into a one-second tween to 10 gives
// 7.5.
Tween Linear(float& value, float end, float duration) {
    return FloatTo(value, end, duration).SetEase(Ease::Linear);
}

TEST_F(TweenSequenceTest, AppendFollowsInsertOverlaps) {
    float a = 0, b = 0, c = 0;
    TweenSequence s = Tweens::Sequence();
    // The timeline is a from 0 to 1 s, b from 1 to 2 s and c from 0.5 to 1.5 s. The length is the
    // latest end, 2 s, not the sum of the three durations.
    s.Append(Linear(a, 10, 1)).Append(Linear(b, 10, 1)).Insert(0.5f, Linear(c, 10, 1));
    EXPECT_FLOAT_EQ(s.Duration(), 2.0f);
    Tweens::Update(0.75f);
    EXPECT_FLOAT_EQ(a, 7.5f);
    EXPECT_FLOAT_EQ(b, 0);  // not started: the second append begins at 1 s
    EXPECT_FLOAT_EQ(c, 2.5f);
    Tweens::Update(0.75f);
    EXPECT_FLOAT_EQ(a, 10);
    EXPECT_FLOAT_EQ(b, 5);
    EXPECT_FLOAT_EQ(c, 10);
}

TEST_F(TweenSequenceTest, LongWaitsEndOnTheirFrameAtSixtyFramesASecond) {
    // Frame times come as floats; summed over seconds they must not make a wait a frame late.
    const float frame = static_cast<float>(1.0 / 60.0);
    // The waits should fire on frames 30, 60, 180, 210 and 600. The longer the wait, the more
    // rounding error the summed frame times gather, so the 10 s case is the hardest.
    for (const float wait : {0.5f, 1.0f, 3.0f, 3.5f, 10.0f}) {
        int firedOn = -1;
        int frameNumber = 0;
        Tweens::Sequence().AppendInterval(wait).AppendCallback([&] { firedOn = frameNumber; });
        const int expected = static_cast<int>(std::lround(wait * 60.0f));
        // Two frames beyond the expected one are allowed, so a late callback is reported with the
        // frame it ran on instead of as -1.
        for (frameNumber = 1; frameNumber <= expected + 2 && firedOn < 0; ++frameNumber)
            Tweens::Update(frame);
        EXPECT_EQ(firedOn, expected) << wait << " s";
    }
}

TEST_F(TweenSequenceTest, TweensInASequenceDoNotRunOnTheirOwn) {
    float a = 0;
    Tween t = Linear(a, 10, 1);
    // The sequence takes t over: t waits out the 2 s interval, although as a free tween it would
    // have finished during the first 1.5 s update. Its handle stays active all the while, even
    // though ActiveCount doesn't count it separately.
    Tweens::Sequence().AppendInterval(2).Append(t);
    EXPECT_EQ(Tweens::ActiveCount(), 1);  // only the sequence
    Tweens::Update(1.5f);
    EXPECT_FLOAT_EQ(a, 0);
    EXPECT_TRUE(t.IsActive());
    Tweens::Update(1.0f);
    EXPECT_FLOAT_EQ(a, 5);
}

TEST_F(TweenSequenceTest, JoinIntervalsAndPrependPlaceEntries) {
    float a = 0, b = 0, c = 0;
    TweenSequence s = Tweens::Sequence();
    // Join starts b together with a, at 0.5 s, and PrependInterval then shifts everything already
    // placed by 1 s. So a runs from 1.5 to 2.5 s and b from 1.5 to 3.5 s, which puts c at 3.5 s.
    // At 2 s both are half a second in: a is at 5, and b, twice as long, at 2.5.
    s.AppendInterval(0.5f).Append(Linear(a, 10, 1)).Join(Linear(b, 10, 2)).PrependInterval(1);
    s.Append(Linear(c, 10, 1));  // after the longest: 1 + 0.5 + 2
    EXPECT_FLOAT_EQ(s.Duration(), 4.5f);
    Tweens::Update(2.0f);
    EXPECT_FLOAT_EQ(a, 5);
    EXPECT_FLOAT_EQ(b, 2.5f);
    Tweens::Update(2.0f);
    EXPECT_FLOAT_EQ(c, 5);
}

TEST_F(TweenSequenceTest, NestedDelayAndLoopsTakeTheirTimeInTheSequence) {
    float a = 0, b = 0;
    TweenSequence s = Tweens::Sequence();
    // This entry takes 0.5 + 2 * 0.5 = 1.5 s, the delay being counted once and not for each loop.
    // b therefore starts at 1.5 s.
    s.Append(Linear(a, 10, 0.5f).SetDelay(0.5f).SetLoops(2, LoopType::Yoyo));
    s.Append(Linear(b, 10, 1));
    EXPECT_FLOAT_EQ(s.Duration(), 2.5f);
    Tweens::Update(0.25f);
    EXPECT_FLOAT_EQ(a, 0);
    Tweens::Update(0.5f);  // 0.25 s into the first loop
    EXPECT_FLOAT_EQ(a, 5);
    Tweens::Update(0.5f);  // 0.25 s into the second, backwards
    EXPECT_FLOAT_EQ(a, 5);
    Tweens::Update(0.75f);  // 0.5 s into b
    // An even number of yoyo loops ends where it began, so a rests at 0 and not at its end value.
    EXPECT_FLOAT_EQ(a, 0);
    EXPECT_FLOAT_EQ(b, 5);
}

TEST_F(TweenSequenceTest, CallbacksRunOnceInTimeOrderEvenWhenAFrameJumpsOverThem) {
    std::vector<std::string> ran;
    TweenSequence s = Tweens::Sequence();
    // The callbacks are added out of time order on purpose: the sequence has to sort them by time,
    // and those with equal times must keep the order in which they were added.
    s.InsertCallback(0.4f, [&] { ran.push_back("0.4"); });
    s.InsertCallback(0.0f, [&] { ran.push_back("0"); });
    s.AppendInterval(1);
    s.InsertCallback(0.2f, [&] { ran.push_back("0.2a"); });
    s.InsertCallback(0.2f, [&] { ran.push_back("0.2b"); });
    s.AppendCallback([&] { ran.push_back("end"); });
    s.OnComplete([&] { ran.push_back("complete"); });
    // A callback at time 0 waits for the first update; it doesn't run while the sequence is being
    // built.
    Tweens::Update(1.0f / 60.0f);
    EXPECT_EQ(ran, (std::vector<std::string>{"0"}));
    // One long frame passes the four callbacks that are left. Each must still run once, in order,
    // with OnComplete after the last of them.
    Tweens::Update(5.0f);
    EXPECT_EQ(ran, (std::vector<std::string>{"0", "0.2a", "0.2b", "0.4", "end", "complete"}));
    Tweens::Update(1.0f);
    EXPECT_EQ(ran.size(), 6u);
    EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenSequenceTest, CallbackAtTimeRunsOnTheFrameThatReachesIt) {
    // The level-end show of a regular six-step level: its last callback is due at 9.7 s.
    TweenSequence s = Tweens::Sequence();
    float pivot = 0;
    s.AppendInterval(1.5f).Append(Linear(pivot, 360, 3)).AppendCallback([] {});
    // The running total is 1.5 + 3 + 0.4 = 4.9 s here, 6.7 s after six steps of 0.3 s, and 9.7 s
    // after the final wait. The empty callbacks take no time, but they add entries at the same
    // instants as the intervals around them.
    s.AppendInterval(0.4f);
    for (int step = 0; step < 6; ++step)
        s.AppendCallback([] {})
            .AppendCallback([] {})
            .AppendInterval(0.2f)
            .AppendCallback([] {})
            .AppendInterval(0.1f);
    int shownAtFrame = -1, frame = 0;
    s.AppendCallback([] {}).AppendInterval(3).AppendCallback([&] { shownAtFrame = frame; });
    EXPECT_NEAR(s.Duration(), 9.7f, 1e-5f);
    // The limit of 700 frames keeps the loop finite if the callback never runs; shownAtFrame then
    // stays at -1 and the check fails.
    for (frame = 1; frame <= 700 && shownAtFrame < 0; ++frame)
        Tweens::Update(1.0f / 60.0f);
    EXPECT_EQ(shownAtFrame, 582);  // 9.7 * 60
}

TEST_F(TweenSequenceTest, DurationCountsLoops) {
    TweenSequence s = Tweens::Sequence().AppendInterval(0.7f).SetLoops(3);
    // Passing false gives the length of a single loop. By default loops are counted, 3 * 0.7 = 2.1
    // s, and an endless sequence reports infinity.
    EXPECT_FLOAT_EQ(s.Duration(false), 0.7f);
    EXPECT_FLOAT_EQ(s.Duration(), 2.1f);
    s.SetLoops(-1);
    EXPECT_EQ(s.Duration(), std::numeric_limits<float>::infinity());
    // Inserting at the full length puts the entry at the end.
    float a = 0;
    TweenSequence t = Tweens::Sequence().AppendInterval(1);
    t.Insert(t.Duration(), Linear(a, 1, 0.5f));
    EXPECT_FLOAT_EQ(t.Duration(), 1.5f);
}

TEST_F(TweenSequenceTest, RestartedLoopReadsStartValuesAgain) {
    // The sliding tutorial hand: from the second loop on the first fade finds the hand
    // already visible and rests.
    float alpha = 0, x = 0;
    int resets = 0;
    TweenSequence s = Tweens::Sequence();
    s.Append(Linear(alpha, 1, 0.3f));
    s.Append(Linear(x, 10, 1));
    s.Append(Linear(alpha, 0, 0.3f));
    s.AppendCallback([&] {
        x = 0;
        ++resets;
    });
    s.AppendInterval(0.2f);
    s.Append(Linear(alpha, 1, 0.3f));
    s.SetLoops(-1);
    // One loop is 0.3 + 1 + 0.3 + 0.2 + 0.3 = 2.1 s, with the reset at 1.6 s.
    EXPECT_FLOAT_EQ(s.Duration(false), 2.1f);
    Tweens::Update(0.15f);
    EXPECT_NEAR(alpha, 0.5f, 1e-5f);  // first loop: fading in
    Tweens::Update(2.1f);             // 0.15 s into the second loop
    // The first loop ended with alpha at 1, so this fade now runs from 1 to 1. Had the start value
    // of 0 been kept from the first loop, alpha would be 0.5 here.
    EXPECT_NEAR(alpha, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(x, 0);
    Tweens::Update(0.65f);  // half way through the slide
    EXPECT_NEAR(x, 5, 1e-4f);
    EXPECT_EQ(resets, 1);
    // Three whole loops in one update must run the reset three times, not once.
    Tweens::Update(2.1f * 3);
    EXPECT_EQ(resets, 4);
}

TEST_F(TweenSequenceTest, YoyoLoopPlaysBackwardsAndCallbacksRunEachPass) {
    float a = 0;
    int middle = 0;
    TweenSequence s = Tweens::Sequence();
    s.Append(Linear(a, 10, 1)).InsertCallback(0.5f, [&] { ++middle; });
    s.SetLoops(2, LoopType::Yoyo);
    // The callback sits at 0.5 s going forwards and is met again at 1.5 s on the way back. At 1.25
    // s the second pass is a quarter done, so a has come down to 7.5 and the callback has still
    // run just once.
    Tweens::Update(1.25f);
    EXPECT_FLOAT_EQ(a, 7.5f);
    EXPECT_EQ(middle, 1);
    Tweens::Update(0.5f);
    EXPECT_FLOAT_EQ(a, 2.5f);
    EXPECT_EQ(middle, 2);
    Tweens::Update(1.0f);
    EXPECT_FLOAT_EQ(a, 0);
    EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenSequenceTest, CallbackThatKillsItsOwnSequenceStopsItSafely) {
    float a = 0;
    int after = 0, completed = 0;
    TweenSequence s = Tweens::Sequence();
    // The kill happens while the update is walking this sequence's entries. The update has to
    // notice it at once, even though 2 s of frame time are left to play, and a plain kill doesn't
    // run OnComplete. The second update shows that nothing resumes later.
    s.AppendCallback([&] { s.Kill(); });
    s.InsertCallback(0, [&] { ++after; });  // same time, added later: never reached
    s.Append(Linear(a, 10, 1)).AppendCallback([&] { ++after; });
    s.OnComplete([&] { ++completed; });
    Tweens::Update(2.0f);
    Tweens::Update(2.0f);
    EXPECT_FALSE(s.IsActive());
    EXPECT_EQ(after, 0);
    EXPECT_EQ(completed, 0);
    EXPECT_FLOAT_EQ(a, 0);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenSequenceTest, CallbackThatCompletesItsOwnSequenceRunsEveryEntryOnce) {
    // A skip button: a callback of the sequence completes it. Everything after it plays at
    // once; nothing that already ran runs again.
    float a = 0;
    std::vector<int> ran;
    TweenSequence s = Tweens::Sequence();
    s.AppendCallback([&] { ran.push_back(0); });
    s.AppendInterval(0.5f).AppendCallback([&] {
        ran.push_back(1);
        // Complete runs the remaining entries from inside the update that called this callback.
        // When control returns to that update, it must not play them again for the 0.25 s it still
        // has left.
        s.Complete();
    });
    s.Append(Linear(a, 10, 1)).AppendCallback([&] { ran.push_back(2); });
    s.OnComplete([&] { ran.push_back(3); });
    Tweens::Update(0.75f);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_FLOAT_EQ(a, 10);
    EXPECT_FALSE(s.IsActive());
    Tweens::Update(1.0f);
    EXPECT_EQ(ran.size(), 4u);
}

TEST_F(TweenSequenceTest, CallbackMayBuildAndPlayAnotherSequence) {
    // The coin waves: a callback of one sequence starts another with inserted callbacks.
    std::vector<float> waves;
    float now = 0;
    TweenSequence outer = Tweens::Sequence();
    outer.AppendInterval(0.5f).AppendCallback([&] {
        // The handle inner goes out of scope when the callback returns, yet the sequence plays on:
        // a handle doesn't own it. The inserted callbacks run after that too, so what they capture
        // must live in the test body, as waves and now do.
        TweenSequence inner = Tweens::Sequence();
        for (float at : {0.0f, 0.1f, 0.2f, 0.3f, 0.4f})
            inner.InsertCallback(at, [&] { waves.push_back(now); });
    });
    for (int frame = 1; frame <= 120; ++frame) {
        now = frame / 60.0f;
        Tweens::Update(1.0f / 60.0f);
    }
    ASSERT_EQ(waves.size(), 5u);
    EXPECT_NEAR(waves[0], 0.5f + 1 / 60.0f, 1e-4f);  // the new sequence starts next frame
    // Callbacks run on whole frames, so the distance between the first and the last wave may be
    // off by up to one frame.
    EXPECT_NEAR(waves[4] - waves[0], 0.4f, 1.0f / 60.0f + 1e-4f);
}

TEST_F(TweenSequenceTest, KillWithCompleteRunsTheRestAtOnce) {
    float a = 0, b = 0;
    std::vector<int> ran;
    TweenSequence s = Tweens::Sequence();
    s.Append(Linear(a, 10, 1)).AppendCallback([&] { ran.push_back(1); });
    s.Append(Linear(b, 10, 1)).AppendCallback([&] { ran.push_back(2); });
    s.OnComplete([&] { ran.push_back(3); });
    Tweens::Update(0.5f);
    // At 0.5 s a is half way and b hasn't started. Killing with completion takes both to their
    // ends, runs the callbacks in order and then OnComplete, which a plain kill leaves out.
    s.Kill(true);
    EXPECT_FLOAT_EQ(a, 10);
    EXPECT_FLOAT_EQ(b, 10);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenSequenceTest, KillingANestedTweenSilencesItAndKeepsTheTimeline) {
    float a = 0, b = 0, c = 0;
    int called = 0;
    Tween ta = Linear(a, 10, 1);
    TweenSequence s = Tweens::Sequence();
    s.Append(ta).Join(Linear(b, 10, 1)).Append(Linear(c, 10, 1)).AppendCallback([&] { ++called; });
    Tweens::Update(0.5f);
    // A killed entry leaves its place on the timeline empty. a stays at 5, c still starts at 1 s
    // and is half way at 1.5 s, and the callback keeps its time of 2 s.
    ta.Kill();
    EXPECT_EQ(Tweens::Kill(&b, true), 1);  // by target: jumps to its end, then silent
    EXPECT_FLOAT_EQ(b, 10);
    Tweens::Update(1.0f);
    EXPECT_FLOAT_EQ(a, 5);
    EXPECT_FLOAT_EQ(c, 5);
    EXPECT_FALSE(ta.IsActive());
    Tweens::Update(1.0f);
    EXPECT_EQ(called, 1);
}

TEST_F(TweenSequenceTest, AddingToAStartedSequenceOrAddingTwiceIsRefused) {
    float a = 0, b = 0, late = 0;
    Tween ta = Linear(a, 10, 1);
    TweenSequence s = Tweens::Sequence();
    s.Append(ta);
    // Each of the three refusals logs its own text, so each check below proves its own case: a
    // tween that already belongs to a sequence, a sequence that has started, and a tween that has
    // started.
    Tweens::Sequence().Append(ta);
    EXPECT_TRUE(LogContains("already in a sequence"));
    Tweens::Update(0.1f);
    s.Append(Linear(late, 10, 1));  // refused: it stays a tween of its own
    EXPECT_TRUE(LogContains("already started"));
    EXPECT_FLOAT_EQ(s.Duration(), 1.0f);
    Tween running = Linear(b, 10, 1);
    Tweens::Update(0.1f);
    Tweens::Sequence().Append(running);
    EXPECT_TRUE(LogContains("has started playing"));
    Tweens::Update(0.1f);
    EXPECT_NEAR(b, 2, 1e-5f);  // it kept running on its own
}

TEST_F(TweenSequenceTest, EmptyOrInstantSequenceCompletesOnItsFirstUpdate) {
    int ran = 0, completed = 0;
    Tweens::Sequence().AppendCallback([&] { ++ran; }).OnComplete([&] { ++completed; });
    Tweens::Sequence().OnComplete([&] { ++completed; });
    // Even a frame of zero length must finish a sequence of zero length. Otherwise empty sequences
    // would stay in the active count.
    Tweens::Update(0.0f);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(completed, 2);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenSequenceTest, DelayedSequenceWaitsThenCarriesTheRestOfTheFrame) {
    float a = 0;
    Tweens::Sequence().Append(Linear(a, 10, 1)).SetDelay(1);
    Tweens::Update(0.8f);
    EXPECT_FLOAT_EQ(a, 0);
    // The clock reaches 1.3 s, so 0.3 s remain after the delay and are spent on a in the same
    // frame. Dropping them would leave a at 0.
    Tweens::Update(0.5f);
    EXPECT_NEAR(a, 3, 1e-5f);
}

}  // namespace
}  // namespace Kelvara
