/*
 * Checks the easing functions and the keyed AnimationCurve against known values. EvaluateEase is
 * compared with a table of samples, then held to exact results at and beyond the ends of its
 * range, and the Back and Elastic shapes are checked for leaving 0..1 on the right side. The curve
 * tests evaluate short hand-made curves, covering tangents, segment choice, times outside the keys
 * and empty curves, and then follow a curve's key list through insertions, a replacement and
 * removals.
 */
#include "engine/tween/Ease.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/AnimationCurve.h"

namespace engine {
namespace {

// One sample of one ease. Related rows can be checked against each other: for the quadratic,
// OutQuad at 0.8 is 1 - InQuad(0.2) = 0.96, and InOutQuad at 0.3 is InQuad(0.6) / 2 = 0.18.
struct EaseCase {
    Ease ease;
    float t;
    float expected;
};

// Values of the standard closed forms, computed independently in double precision.
constexpr EaseCase EaseCases[] = {
    {Ease::Linear, 0.0f, 0.0f},
    {Ease::Linear, 0.3f, 0.3f},
    {Ease::Linear, 0.5f, 0.5f},
    {Ease::Linear, 0.8f, 0.8f},
    {Ease::Linear, 1.0f, 1.0f},
    {Ease::InSine, 0.0f, 0.0f},
    {Ease::InSine, 0.3f, 0.1089935f},
    {Ease::InSine, 0.5f, 0.2928932f},
    {Ease::InSine, 0.8f, 0.690983f},
    {Ease::InSine, 1.0f, 1.0f},
    {Ease::OutSine, 0.0f, 0.0f},
    {Ease::OutSine, 0.3f, 0.4539905f},
    {Ease::OutSine, 0.5f, 0.7071068f},
    {Ease::OutSine, 0.8f, 0.9510565f},
    {Ease::OutSine, 1.0f, 1.0f},
    {Ease::InOutSine, 0.0f, 0.0f},
    {Ease::InOutSine, 0.3f, 0.2061074f},
    {Ease::InOutSine, 0.5f, 0.5f},
    {Ease::InOutSine, 0.8f, 0.9045085f},
    {Ease::InOutSine, 1.0f, 1.0f},
    {Ease::InQuad, 0.0f, 0.0f},
    {Ease::InQuad, 0.3f, 0.09f},
    {Ease::InQuad, 0.5f, 0.25f},
    {Ease::InQuad, 0.8f, 0.64f},
    {Ease::InQuad, 1.0f, 1.0f},
    {Ease::OutQuad, 0.0f, 0.0f},
    {Ease::OutQuad, 0.3f, 0.51f},
    {Ease::OutQuad, 0.5f, 0.75f},
    {Ease::OutQuad, 0.8f, 0.96f},
    {Ease::OutQuad, 1.0f, 1.0f},
    {Ease::InOutQuad, 0.0f, 0.0f},
    {Ease::InOutQuad, 0.3f, 0.18f},
    {Ease::InOutQuad, 0.5f, 0.5f},
    {Ease::InOutQuad, 0.8f, 0.92f},
    {Ease::InOutQuad, 1.0f, 1.0f},
    {Ease::InCubic, 0.0f, 0.0f},
    {Ease::InCubic, 0.3f, 0.027f},
    {Ease::InCubic, 0.5f, 0.125f},
    {Ease::InCubic, 0.8f, 0.512f},
    {Ease::InCubic, 1.0f, 1.0f},
    {Ease::OutCubic, 0.0f, 0.0f},
    {Ease::OutCubic, 0.3f, 0.657f},
    {Ease::OutCubic, 0.5f, 0.875f},
    {Ease::OutCubic, 0.8f, 0.992f},
    {Ease::OutCubic, 1.0f, 1.0f},
    {Ease::InOutCubic, 0.0f, 0.0f},
    {Ease::InOutCubic, 0.3f, 0.108f},
    {Ease::InOutCubic, 0.5f, 0.5f},
    {Ease::InOutCubic, 0.8f, 0.968f},
    {Ease::InOutCubic, 1.0f, 1.0f},
    {Ease::InQuart, 0.0f, 0.0f},
    {Ease::InQuart, 0.3f, 0.0081f},
    {Ease::InQuart, 0.5f, 0.0625f},
    {Ease::InQuart, 0.8f, 0.4096f},
    {Ease::InQuart, 1.0f, 1.0f},
    {Ease::OutQuart, 0.0f, 0.0f},
    {Ease::OutQuart, 0.3f, 0.7599f},
    {Ease::OutQuart, 0.5f, 0.9375f},
    {Ease::OutQuart, 0.8f, 0.9984f},
    {Ease::OutQuart, 1.0f, 1.0f},
    {Ease::InOutQuart, 0.0f, 0.0f},
    {Ease::InOutQuart, 0.3f, 0.0648f},
    {Ease::InOutQuart, 0.5f, 0.5f},
    {Ease::InOutQuart, 0.8f, 0.9872f},
    {Ease::InOutQuart, 1.0f, 1.0f},
    {Ease::InQuint, 0.0f, 0.0f},
    {Ease::InQuint, 0.3f, 0.00243f},
    {Ease::InQuint, 0.5f, 0.03125f},
    {Ease::InQuint, 0.8f, 0.32768f},
    {Ease::InQuint, 1.0f, 1.0f},
    {Ease::OutQuint, 0.0f, 0.0f},
    {Ease::OutQuint, 0.3f, 0.83193f},
    {Ease::OutQuint, 0.5f, 0.96875f},
    {Ease::OutQuint, 0.8f, 0.99968f},
    {Ease::OutQuint, 1.0f, 1.0f},
    {Ease::InOutQuint, 0.0f, 0.0f},
    {Ease::InOutQuint, 0.3f, 0.03888f},
    {Ease::InOutQuint, 0.5f, 0.5f},
    {Ease::InOutQuint, 0.8f, 0.99488f},
    {Ease::InOutQuint, 1.0f, 1.0f},
    {Ease::InExpo, 0.0f, 0.0f},
    {Ease::InExpo, 0.3f, 0.0078125f},
    {Ease::InExpo, 0.5f, 0.03125f},
    {Ease::InExpo, 0.8f, 0.25f},
    {Ease::InExpo, 1.0f, 1.0f},
    {Ease::OutExpo, 0.0f, 0.0f},
    {Ease::OutExpo, 0.3f, 0.875f},
    {Ease::OutExpo, 0.5f, 0.96875f},
    {Ease::OutExpo, 0.8f, 0.9960938f},
    {Ease::OutExpo, 1.0f, 1.0f},
    {Ease::InOutExpo, 0.0f, 0.0f},
    {Ease::InOutExpo, 0.3f, 0.03125f},
    {Ease::InOutExpo, 0.5f, 0.5f},
    {Ease::InOutExpo, 0.8f, 0.9921875f},
    {Ease::InOutExpo, 1.0f, 1.0f},
    {Ease::InCirc, 0.0f, 0.0f},
    {Ease::InCirc, 0.3f, 0.0460608f},
    {Ease::InCirc, 0.5f, 0.1339746f},
    {Ease::InCirc, 0.8f, 0.4f},
    {Ease::InCirc, 1.0f, 1.0f},
    {Ease::OutCirc, 0.0f, 0.0f},
    {Ease::OutCirc, 0.3f, 0.7141428f},
    {Ease::OutCirc, 0.5f, 0.8660254f},
    {Ease::OutCirc, 0.8f, 0.9797959f},
    {Ease::OutCirc, 1.0f, 1.0f},
    {Ease::InOutCirc, 0.0f, 0.0f},
    {Ease::InOutCirc, 0.3f, 0.1f},
    {Ease::InOutCirc, 0.5f, 0.5f},
    {Ease::InOutCirc, 0.8f, 0.9582576f},
    {Ease::InOutCirc, 1.0f, 1.0f},
    {Ease::InElastic, 0.0f, 0.0f},
    {Ease::InElastic, 0.1f, 0.001953125f},
    {Ease::InElastic, 0.3f, -0.00390625f},
    {Ease::InElastic, 0.5f, -0.015625f},
    {Ease::InElastic, 0.8f, -0.125f},
    {Ease::InElastic, 1.0f, 1.0f},
    {Ease::OutElastic, 0.0f, 0.0f},
    {Ease::OutElastic, 0.1f, 1.25f},
    {Ease::OutElastic, 0.3f, 0.875f},
    {Ease::OutElastic, 0.5f, 1.015625f},
    {Ease::OutElastic, 0.8f, 1.001953f},
    {Ease::OutElastic, 1.0f, 1.0f},
    {Ease::InOutElastic, 0.0f, 0.0f},
    {Ease::InOutElastic, 0.1f, 0.0003391566f},
    {Ease::InOutElastic, 0.3f, 0.02393889f},
    {Ease::InOutElastic, 0.5f, 0.5f},
    {Ease::InOutElastic, 0.8f, 1.003906f},
    {Ease::InOutElastic, 1.0f, 1.0f},
    {Ease::InBack, 0.0f, 0.0f},
    {Ease::InBack, 0.3f, -0.08019954f},
    {Ease::InBack, 0.5f, -0.0876975f},
    {Ease::InBack, 0.8f, 0.2941978f},
    {Ease::InBack, 1.0f, 1.0f},
    {Ease::OutBack, 0.0f, 2.220446e-16f},
    {Ease::OutBack, 0.3f, 0.9071323f},
    {Ease::OutBack, 0.5f, 1.087697f},
    {Ease::OutBack, 0.8f, 1.046451f},
    {Ease::OutBack, 1.0f, 1.0f},
    {Ease::InOutBack, 0.0f, 0.0f},
    {Ease::InOutBack, 0.3f, -0.07883348f},
    {Ease::InOutBack, 0.5f, 0.5f},
    {Ease::InOutBack, 0.8f, 1.092556f},
    {Ease::InOutBack, 1.0f, 1.0f},
    {Ease::InBounce, 0.0f, 0.0f},
    {Ease::InBounce, 0.3f, 0.069375f},
    {Ease::InBounce, 0.5f, 0.234375f},
    {Ease::InBounce, 0.8f, 0.6975f},
    {Ease::InBounce, 0.95f, 0.9810937f},
    {Ease::InBounce, 1.0f, 1.0f},
    {Ease::OutBounce, 0.0f, 0.0f},
    {Ease::OutBounce, 0.3f, 0.680625f},
    {Ease::OutBounce, 0.5f, 0.765625f},
    {Ease::OutBounce, 0.8f, 0.94f},
    {Ease::OutBounce, 0.95f, 0.9845312f},
    {Ease::OutBounce, 1.0f, 1.0f},
    {Ease::InOutBounce, 0.0f, 0.0f},
    {Ease::InOutBounce, 0.3f, 0.045f},
    {Ease::InOutBounce, 0.5f, 0.5f},
    {Ease::InOutBounce, 0.8f, 0.88625f},
    {Ease::InOutBounce, 0.95f, 0.9940625f},
    {Ease::InOutBounce, 1.0f, 1.0f},
};

// Most eases are sampled at the same five times; Elastic adds 0.1, where its swing is large, and
// Bounce adds 0.95, which for OutBounce falls in the last small arc.
TEST(EaseTest, MatchesClosedFormsAtSamplePoints) {
    for (const EaseCase& c : EaseCases) {
        // Rows share one loop, so the trace names the ease and time that failed; the ease appears
        // as its enum number.
        SCOPED_TRACE(testing::Message() << "ease " << static_cast<int>(c.ease) << " at t=" << c.t);
        // The tolerance absorbs float rounding, and also the tiny 2.2e-16 that the closed form of
        // OutBack leaves at 0. It is still tight enough to reject an InExpo without its special
        // case at 0, where 2^-10 is about 0.00098.
        EXPECT_NEAR(EvaluateEase(c.ease, c.t), c.expected, 2e-5f);
    }
}

TEST(EaseTest, EndsAreExactAndOutOfRangeTimesClamp) {
    // Walks the enum by number, so its values must be contiguous and these two must stay first and
    // last. An ease added between them is covered automatically; one added after InOutBounce is
    // not.
    for (int e = static_cast<int>(Ease::Linear); e <= static_cast<int>(Ease::InOutBounce); ++e) {
        const Ease ease = static_cast<Ease>(e);
        SCOPED_TRACE(testing::Message() << "ease " << e);
        // Exact equality, unlike the table test. Some closed forms miss their ends slightly: 1 -
        // 2^-10 for OutExpo at 1 is about 0.999. The ends therefore have to be handled apart from
        // the formula.
        EXPECT_EQ(EvaluateEase(ease, 0.0f), 0.0f);
        EXPECT_EQ(EvaluateEase(ease, 1.0f), 1.0f);
        // Before the start and after the end the result is the end value itself, even for eases
        // that overshoot in between.
        EXPECT_EQ(EvaluateEase(ease, -0.5f), 0.0f);
        EXPECT_EQ(EvaluateEase(ease, 1.5f), 1.0f);
        // Every ordered comparison with NaN is false, so a clamp made only of t < 0 and t > 1
        // would let it through to the formula. The expected result is the start value.
        EXPECT_EQ(EvaluateEase(ease, std::numeric_limits<float>::quiet_NaN()), 0.0f);
    }
}

TEST(EaseTest, BackAndElasticLeaveTheUnitRangeOnTheExpectedSide) {
    // Back dips below 0 (In) or overshoots 1 (Out); the overshoot of 1.70158 gives a 10% swing.
    float lowest = 1.0f;
    // Starting the maximum at 0 and the minimum at 1 lets any sample in the swing replace them.
    float highest = 0.0f;
    // Samples 0.001 to 0.999 and leaves out the ends, which are fixed at 0 and 1 and cannot show a
    // swing.
    for (int i = 1; i < 1000; ++i) {
        float t = static_cast<float>(i) / 1000.0f;
        // InBack has its lowest point near t = 0.42, and OutBack, its mirror image, peaks near
        // 0.58. Steps of 0.001 come close enough to both for the 2e-3 tolerance.
        lowest = std::min(lowest, EvaluateEase(Ease::InBack, t));
        highest = std::max(highest, EvaluateEase(Ease::OutBack, t));
    }
    EXPECT_NEAR(lowest, -0.1f, 2e-3f);
    EXPECT_NEAR(highest, 1.1f, 2e-3f);
    // The table puts this sample at 1.25, well past the end value.
    EXPECT_GT(EvaluateEase(Ease::OutElastic, 0.1f), 1.0f);
}

TEST(EaseCurveTest, HermiteSegmentsUseValuesAndTangents) {
    struct Case {
        const char* name;
        AnimationCurve curve;
        float t;
        float expected;
    };
    // Keys read as time, value, in tangent, out tangent, and tangents are slopes per unit of time,
    // so they scale with segment length. Halfway through a segment of length d the result is (v0 +
    // v1) / 2 + d * (out0 - in1) / 8. For "out tangent" that is 0.5 + 2 * 2 / 8 = 1, for "in
    // tangent" 0.5 - 2 * 2 / 8 = 0. An infinite out tangent holds the left value until the next
    // key, so 0.99 still gives 1.
    const Case cases[] = {
        {"linear", AnimationCurve::Linear(0, 0, 2, 4), 0.5f, 1.0f},
        {"linear end", AnimationCurve::Linear(0, 0, 2, 4), 2.0f, 4.0f},
        // Flat tangents: smoothstep 3s^2 - 2s^3.
        {"ease in-out quarter", AnimationCurve::EaseInOut(0, 0, 1, 1), 0.25f, 0.15625f},
        {"ease in-out middle", AnimationCurve::EaseInOut(0, 0, 1, 1), 0.5f, 0.5f},
        // A steep start (slope 2 over a 2 s segment) reaches the end value halfway.
        {"out tangent", AnimationCurve{{0, 0, 0, 2}, {2, 1, 0, 0}}, 1.0f, 1.0f},
        {"in tangent", AnimationCurve{{0, 0, 0, 0}, {2, 1, 2, 0}}, 1.0f, 0.0f},
        // The right segment of three keys, with time measured from its own first key.
        {"second segment", AnimationCurve{{0, 5, 0, 0}, {1, 0, 0, 0}, {3, 2, 0, 0}}, 2.0f, 1.0f},
        {"before first key", AnimationCurve::Linear(1, 3, 2, 5), 0.0f, 3.0f},
        {"after last key", AnimationCurve::Linear(1, 3, 2, 5), 9.0f, 5.0f},
        {"single key", AnimationCurve{{1, 7, 0, 0}}, 5.0f, 7.0f},
        {"no keys", AnimationCurve{}, 0.5f, 0.0f},
        {"step", AnimationCurve{{0, 1, 0, std::numeric_limits<float>::infinity()}, {1, 2, 0, 0}},
         0.99f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Outside the keys the nearest end value holds, a single key gives a constant, and a curve
        // without keys gives 0.
        EXPECT_NEAR(c.curve.Evaluate(c.t), c.expected, 1e-6f);
    }
}

TEST(EaseCurveTest, KeysStaySortedAndAKeyAtAnExistingTimeReplacesIt) {
    AnimationCurve curve;
    // AddKey returns the index at which the key ends up, not the order of insertion.
    EXPECT_EQ(curve.AddKey(2.0f, 20.0f), 0u);
    // An earlier time goes in front, so this key also gets index 0 and the one at 2.0 moves to 1.
    EXPECT_EQ(curve.AddKey(0.0f, 0.0f), 0u);
    EXPECT_EQ(curve.AddKey(1.0f, 10.0f), 1u);
    // The same time again overwrites the value in place: the index is still 1, and the count below
    // is 3, not 4.
    EXPECT_EQ(curve.AddKey(1.0f, 11.0f), 1u);
    ASSERT_EQ(curve.KeyCount(), 3u);
    EXPECT_EQ(curve.Key(0).time, 0.0f);
    EXPECT_EQ(curve.Key(1).value, 11.0f);
    EXPECT_EQ(curve.Key(2).time, 2.0f);
    EXPECT_FLOAT_EQ(curve.Length(), 2.0f);
    // Evaluating exactly at a key gives that key's value, here the replaced one.
    EXPECT_FLOAT_EQ(curve.Evaluate(1.0f), 11.0f);

    curve.RemoveKey(1);
    // There is no index 7 among the two keys left; the call must change nothing, as the count then
    // confirms.
    curve.RemoveKey(7);
    ASSERT_EQ(curve.KeyCount(), 2u);
    // With the middle key gone, time 1 lies halfway along one segment from 0 to 20. The midpoint
    // is 10 as long as the tangents facing each other are equal; the removed 11 no longer has any
    // influence.
    EXPECT_FLOAT_EQ(curve.Evaluate(1.0f), 10.0f);
}

}  // namespace
}  // namespace engine
