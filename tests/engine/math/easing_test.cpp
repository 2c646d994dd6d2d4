/*
 * Tests the easing functions on their own: end points, clamping, sample values and case-sensitive
 * lookup by name.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/easing.h"

namespace kelvo {
namespace {

TEST(EasingTest, EveryKindStartsAtZeroEndsAtOneAndClamps) {
  // Covers the kinds between these two enum values, bounds included.
  for (int kind = static_cast<int>(Ease::Linear); kind <= static_cast<int>(Ease::InOutBounce); ++kind) {
    const Ease ease = static_cast<Ease>(kind);
    EXPECT_NEAR(Evaluate(ease, 0), 0, 1e-5) << kind;
    EXPECT_NEAR(Evaluate(ease, 1), 1, 1e-5) << kind;
    EXPECT_FLOAT_EQ(Evaluate(ease, -3), Evaluate(ease, 0)) << kind;
    EXPECT_FLOAT_EQ(Evaluate(ease, 4), Evaluate(ease, 1)) << kind;
  }
  // Half squared is 0.25; OutQuad mirrors it as 1 - 0.25 = 0.75, and InOutCubic gives 4 * 0.25
  // cubed = 0.0625.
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
  // The lookup returns false and must not overwrite the output.
  EXPECT_FALSE(EaseFromName("outbounce", ease));
  EXPECT_EQ(ease, Ease::OutBounce);
}

}  // namespace
}  // namespace kelvo
