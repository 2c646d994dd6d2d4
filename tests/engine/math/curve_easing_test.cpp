/*
 * Tests curves built from keys and the fixed easing functions. Curves are checked for
 * interpolation, for values outside their keys and for ordered insertion; easings for their end
 * points, clamping, known values and lookup by name.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/animation_curve.h"
#include "engine/math/easing.h"

namespace kelvo {
namespace {

TEST(AnimationCurveTest, EvaluatesKeysSlopesAndHoldsOutside) {
  const AnimationCurve linear = AnimationCurve::Linear(0, 10, 2, 20);
  // The line climbs 5 per unit of time, so time 1 gives 10 + 5 = 15 and time 0.5 gives 12.5.
  EXPECT_FLOAT_EQ(linear.Evaluate(1), 15);
  EXPECT_FLOAT_EQ(linear.Evaluate(0.5f), 12.5f);
  EXPECT_FLOAT_EQ(linear.Evaluate(-1), 10);
  EXPECT_FLOAT_EQ(linear.Evaluate(5), 20);
  // A NaN time yields the first key's value instead of spreading NaN to the caller.
  EXPECT_FLOAT_EQ(linear.Evaluate(NAN), 10);

  const AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 1, 1);
  EXPECT_FLOAT_EQ(ease.Evaluate(0.5f), 0.5f);
  EXPECT_LT(ease.Evaluate(0.1f), 0.1f);  // slow start
  EXPECT_GT(ease.Evaluate(0.9f), 0.9f);  // slow end

  // An empty curve gives 0, and a single key gives its value at other times too.
  EXPECT_FLOAT_EQ(AnimationCurve().Evaluate(3), 0);
  EXPECT_FLOAT_EQ(AnimationCurve({Keyframe{1, 7, 0, 0}}).Evaluate(0), 7);
}

TEST(AnimationCurveTest, KeysStaySortedAndSameTimeReplaces) {
  AnimationCurve curve;
  curve.AddKey(2, 4);
  curve.AddKey(0, 0);
  // AddKey returns the index after sorting: time 1 falls between 0 and 2.
  EXPECT_EQ(curve.AddKey(1, 9), 1);
  // The same time overwrites the 9 with 1, so the length stays 3.
  EXPECT_EQ(curve.AddKey(1, 1), 1);
  ASSERT_EQ(curve.length(), 3);
  EXPECT_FLOAT_EQ(curve.keys()[1].value, 1);
  EXPECT_FLOAT_EQ(curve.Evaluate(1), 1);
  Keyframe step{3, 10, 0, INFINITY};
  curve.AddKey(step);
  curve.AddKey(4, 20);
  // The infinite slope marks the step; a straight line would already be at 19 here.
  EXPECT_FLOAT_EQ(curve.Evaluate(3.9f), 10);  // a step holds until the next key
}

TEST(EasingTest, EveryKindStartsAtZeroEndsAtOneAndClamps) {
  // The loop relies on the enum running without gaps from Linear to InOutBounce; a kind placed
  // outside that range would not be tested.
  for (int kind = static_cast<int>(Ease::Linear); kind <= static_cast<int>(Ease::InOutBounce); ++kind) {
    const Ease ease = static_cast<Ease>(kind);
    EXPECT_NEAR(Evaluate(ease, 0), 0, 1e-5) << kind;
    EXPECT_NEAR(Evaluate(ease, 1), 1, 1e-5) << kind;
    EXPECT_FLOAT_EQ(Evaluate(ease, -3), Evaluate(ease, 0)) << kind;
    EXPECT_FLOAT_EQ(Evaluate(ease, 4), Evaluate(ease, 1)) << kind;
  }
  EXPECT_FLOAT_EQ(Evaluate(Ease::InQuad, 0.5f), 0.25f);
  EXPECT_FLOAT_EQ(Evaluate(Ease::OutQuad, 0.5f), 0.75f);
  EXPECT_FLOAT_EQ(Evaluate(Ease::InOutCubic, 0.25f), 0.0625f);
  EXPECT_LT(Evaluate(Ease::InBack, 0.2f), 0.0f);   // pulls back first
  EXPECT_GT(Evaluate(Ease::OutBack, 0.8f), 1.0f);  // overshoots
}

TEST(EasingTest, NamesMapToKinds) {
  Ease ease = Ease::Linear;
  EXPECT_TRUE(EaseFromName("OutBounce", ease));
  EXPECT_EQ(ease, Ease::OutBounce);
  EXPECT_FALSE(EaseFromName("outbounce", ease));
  // A failed lookup, here because of letter case, leaves the previous value in place.
  EXPECT_EQ(ease, Ease::OutBounce);
}

}  // namespace
}  // namespace kelvo
