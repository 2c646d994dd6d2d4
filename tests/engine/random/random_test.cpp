// The engine's random source: a seed replays the same draws; ranges hold
// their bounds and reach every value.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/random/random.h"

namespace engine_tests {
namespace {

// Each call advances the engine's shared generator, so the result depends on every draw since the
// last InitState.
std::vector<int> Draws(int count) {
  std::vector<int> draws;
  for (int i = 0; i < count; ++i) draws.push_back(kelvo::Random::Range(0, 1000));
  return draws;
}

TEST(RandomTest, ASeedReplaysTheSameDraws) {
  kelvo::Random::InitState(42);
  const std::vector<int> first = Draws(50);
  // Running a second seed in between moves the generator on, so the later match can only come from
  // seeding with 42 again.
  kelvo::Random::InitState(43);
  const std::vector<int> other = Draws(50);
  kelvo::Random::InitState(42);
  EXPECT_EQ(Draws(50), first);
  EXPECT_NE(other, first);
  EXPECT_EQ(kelvo::Random::seed(), 42u);
}

TEST(RandomTest, RangesHoldTheirBoundsAndReachEveryValue) {
  kelvo::Random::InitState(7);
  struct Case {
    int min, max;
  };
  // The last two cases are an empty and a reversed range. The upper bound is excluded, so {4, 10}
  // has 6 values; 2000 draws over so few make a missed value practically impossible.
  for (const Case& c : {Case{4, 10}, Case{-3, 2}, Case{0, 1}, Case{5, 5}, Case{9, 2}}) {
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
      const int value = kelvo::Random::Range(c.min, c.max);
      if (c.max <= c.min) {
        ASSERT_EQ(value, c.min) << "an empty range gives its minimum";
      } else {
        ASSERT_GE(value, c.min);
        ASSERT_LT(value, c.max);
      }
      seen.insert(value);
    }
    if (c.max > c.min) {
      EXPECT_EQ(static_cast<int>(seen.size()), c.max - c.min);
    }
  }
  for (int i = 0; i < 2000; ++i) {
    const float value = kelvo::Random::value();
    ASSERT_GE(value, 0.0f);
    // Unlike the integer range, the float range includes its upper bound.
    ASSERT_LE(value, 1.0f);
  }
}

}  // namespace
}  // namespace engine_tests
