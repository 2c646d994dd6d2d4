// The download's share of a frame: time and grants run out within a frame
// and come back whole with the next one.

#include "boot/FrameBudget.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

struct Step {
  int frame;
  std::chrono::milliseconds elapsed;  // on the fake clock since the test began
  double left;                        // seconds Take should give
};

struct Case {
  std::string name;
  double seconds;
  int maxGrants;
  std::vector<Step> steps;
};

TEST(FrameBudget, TimeAndGrantsRunOutWithinAFrameAndComeBackWithTheNext) {
  const std::vector<Case> cases = {
      {"the share shrinks as the frame's time goes", 0.010, 32, {{1, 0ms, 0.010}, {1, 4ms, 0.006}, {1, 9ms, 0.001}}},
      {"a spent share gives nothing until the next frame",
       0.010,
       32,
       {{1, 0ms, 0.010}, {1, 12ms, 0}, {2, 12ms, 0.010}}},
      {"the share starts at the first call of a frame", 0.010, 32, {{5, 100ms, 0.010}, {5, 103ms, 0.007}}},
      {"the grant count caps a frame", 0.010, 2, {{1, 0ms, 0.010}, {1, 1ms, 0.009}, {1, 2ms, 0}, {2, 2ms, 0.010}}},
      {"no grants: never any time", 0.010, 0, {{1, 0ms, 0}, {2, 0ms, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto origin = std::chrono::steady_clock::time_point{} + 1h;
    auto now = origin;
    FrameBudget budget(c.seconds, c.maxGrants, [&now] { return now; });
    for (const Step& step : c.steps) {
      now = origin + step.elapsed;
      EXPECT_NEAR(budget.Take(step.frame), step.left, 1e-9)
          << "frame " << step.frame << " at " << step.elapsed.count() << " ms";
    }
  }
}

}  // namespace
