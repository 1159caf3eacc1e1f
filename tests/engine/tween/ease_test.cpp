/*
 * Checks the easing curves as pure functions from progress to eased value, without running a
 * tween. The table kCases drives the first test, which compares each curve with values computed
 * outside the engine, so an error in a formula can't hide in its own expectation. The next test
 * ties In and Out curves together, and the last two cover the way from a name to a curve and the
 * log line for a name that isn't known.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "engine/tween/tween.h"
#include "tween_test_util.h"

namespace Kelvara {
namespace {

using namespace TweenTest;

// The samples lie on both sides of the middle because InOut curves switch formula there. InOutQuad
// gives 2 * 0.2 * 0.2 = 0.08 in its first half and 1 - 2 * 0.3 * 0.3 = 0.82 in its second.
struct EaseCase {
    Ease ease;
    float at[3];  // the closed-form curve at 0.2, 0.5 and 0.7
};

// Values worked out in double precision from the usual closed forms (Penner's curves: back
// overshoot 1.70158, elastic period 1/3 and 1/4.5, bounce 7.5625 / 2.75).
const EaseCase kCases[] = {
    {Ease::Linear, {0.2000000f, 0.5000000f, 0.7000000f}},
    {Ease::InSine, {0.0489435f, 0.2928932f, 0.5460095f}},
    {Ease::OutSine, {0.3090170f, 0.7071068f, 0.8910065f}},
    {Ease::InOutSine, {0.0954915f, 0.5000000f, 0.7938926f}},
    {Ease::InQuad, {0.0400000f, 0.2500000f, 0.4900000f}},
    {Ease::OutQuad, {0.3600000f, 0.7500000f, 0.9100000f}},
    {Ease::InOutQuad, {0.0800000f, 0.5000000f, 0.8200000f}},
    {Ease::InCubic, {0.0080000f, 0.1250000f, 0.3430000f}},
    {Ease::OutCubic, {0.4880000f, 0.8750000f, 0.9730000f}},
    {Ease::InOutCubic, {0.0320000f, 0.5000000f, 0.8920000f}},
    {Ease::InQuart, {0.0016000f, 0.0625000f, 0.2401000f}},
    {Ease::OutQuart, {0.5904000f, 0.9375000f, 0.9919000f}},
    {Ease::InOutQuart, {0.0128000f, 0.5000000f, 0.9352000f}},
    {Ease::InQuint, {0.0003200f, 0.0312500f, 0.1680700f}},
    {Ease::OutQuint, {0.6723200f, 0.9687500f, 0.9975700f}},
    {Ease::InOutQuint, {0.0051200f, 0.5000000f, 0.9611200f}},
    {Ease::InExpo, {0.0039062f, 0.0312500f, 0.1250000f}},
    {Ease::OutExpo, {0.7500000f, 0.9687500f, 0.9921875f}},
    {Ease::InOutExpo, {0.0078125f, 0.5000000f, 0.9687500f}},
    {Ease::InCirc, {0.0202041f, 0.1339746f, 0.2858572f}},
    {Ease::OutCirc, {0.6000000f, 0.8660254f, 0.9539392f}},
    {Ease::InOutCirc, {0.0417424f, 0.5000000f, 0.9000000f}},
    {Ease::InBack, {-0.0464506f, -0.0876975f, 0.0928677f}},
    {Ease::OutBack, {0.7058022f, 1.0876975f, 1.0801995f}},
    {Ease::InOutBack, {-0.0925557f, 0.5000000f, 1.0788335f}},
    {Ease::InElastic, {-0.0019531f, -0.0156250f, 0.1250000f}},
    {Ease::OutElastic, {1.1250000f, 1.0156250f, 1.0039062f}},
    {Ease::InOutElastic, {-0.0039062f, 0.5000000f, 0.9760611f}},
    {Ease::InBounce, {0.0600000f, 0.2343750f, 0.3193750f}},
    {Ease::OutBounce, {0.3025000f, 0.7656250f, 0.9306250f}},
    {Ease::InOutBounce, {0.1137500f, 0.5000000f, 0.9550000f}},
};

TEST(Ease, MatchesTheClosedFormsAndEndsAtZeroAndOne) {
    // A curve added to the enum and to kEaseCount needs a row in kCases too, or the test stops
    // here before it evaluates anything.
    ASSERT_EQ(std::size(kCases), static_cast<size_t>(kEaseCount));  // every curve is in the table
    for (const EaseCase& c : kCases) {
        SCOPED_TRACE(std::string(EaseName(c.ease)));
        EXPECT_NEAR(EvaluateEase(c.ease, 0.2f), c.at[0], 2e-6f);
        EXPECT_NEAR(EvaluateEase(c.ease, 0.5f), c.at[1], 2e-6f);
        EXPECT_NEAR(EvaluateEase(c.ease, 0.7f), c.at[2], 2e-6f);
        // The ends need their own check because some closed forms miss them: 2^(10t - 10) for
        // InExpo gives about 0.001 at 0, far outside this tolerance.
        EXPECT_NEAR(EvaluateEase(c.ease, 0.0f), 0.0f, 1e-6f);
        EXPECT_NEAR(EvaluateEase(c.ease, 1.0f), 1.0f, 1e-6f);
    }
}

TEST(Ease, InIsTheMirrorOfOut) {
    const std::pair<Ease, Ease> pairs[] = {
        {Ease::InSine, Ease::OutSine},       {Ease::InQuad, Ease::OutQuad},
        {Ease::InCubic, Ease::OutCubic},     {Ease::InQuart, Ease::OutQuart},
        {Ease::InQuint, Ease::OutQuint},     {Ease::InExpo, Ease::OutExpo},
        {Ease::InCirc, Ease::OutCirc},       {Ease::InBack, Ease::OutBack},
        {Ease::InElastic, Ease::OutElastic}, {Ease::InBounce, Ease::OutBounce},
    };
    for (const auto& [in, out] : pairs)
        for (float t = 0.05f; t < 1.0f; t += 0.1f)
            EXPECT_NEAR(EvaluateEase(in, t), 1.0f - EvaluateEase(out, 1.0f - t), 1e-5f)
                << EaseName(in) << " at " << t;
}

TEST(Ease, ParsesEveryNameAndRejectsOthers) {
    for (int i = 0; i < kEaseCount; ++i) {
        // The cast relies on the enumerators running from 0 to kEaseCount - 1 without gaps. Two
        // curves sharing a name would fail here, since parsing can return just one of them.
        const Ease e = static_cast<Ease>(i);
        EXPECT_EQ(TryParseEase(EaseName(e)), e);
    }
    // Matching is case-sensitive, and a failed parse gives nullopt rather than the default, so a
    // caller can tell the two apart.
    EXPECT_EQ(TryParseEase("outBack"), std::nullopt);
    EXPECT_EQ(TryParseEase(""), std::nullopt);
    EXPECT_EQ(kDefaultEase, Ease::OutQuad);
}

TEST(Ease, UnknownNameLogsWhereAndFallsBackToTheDefault) {
    LogLines().clear();
    Tweens::SetLogHandler(&CatchLog);
    EXPECT_EQ(ParseEase("Wobbly", "levels.json, level 3"), Ease::OutQuad);
    // The handler is taken out before the assertions, so a failing ASSERT can't leave it installed
    // for later tests.
    Tweens::SetLogHandler(nullptr);
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(LogLines()[0], "tween: unknown ease 'Wobbly' (levels.json, level 3), using OutQuad");
}

}  // namespace
}  // namespace Kelvara
