/*
 * Checks the static Time class without a frame loop: the tests call BeginFrame and the fixed-step
 * calls themselves and read the times back. Real time comes from a clock that is either injected,
 * and then moved by hand, or deterministic, and then moved by each frame. Time keeps its state
 * between tests, so the fixture resets it before and after each one.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/time/time.h"
#include "support/process_state.h"

namespace {

using kelvo::ManualClock;
using kelvo::Time;

// The frame clock on its own, driven the way the frame loop drives it.
class FrameClock : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock starts at 100 and not 0, so a real time of 0 after the reset proves that it is
    // measured from the reset.
    clock_ = std::make_shared<ManualClock>(100.0);
    Time::SetClock(clock_);
    Time::Reset();
  }
  void TearDown() override {
    testing_support::ResetProcessState();
    Time::Reset();
  }
  // Shared with Time, so advancing it here moves the real time that Time reports.
  std::shared_ptr<ManualClock> clock_;
};

TEST_F(FrameClock, InjectedClockDrivesRealTimeFromZero) {
  EXPECT_DOUBLE_EQ(0.0, Time::realtimeSinceStartupAsDouble());
  clock_->Advance(1.25);
  EXPECT_DOUBLE_EQ(1.25, Time::realtimeSinceStartupAsDouble());
  Time::BeginFrame(0.5);  // an injected clock is not moved by frames
  EXPECT_DOUBLE_EQ(1.25, Time::realtimeSinceStartupAsDouble());
  EXPECT_FALSE(Time::deterministic());
}

TEST_F(FrameClock, DeterministicClockAdvancesByEachFrame) {
  auto manual = Time::UseDeterministicClock();
  EXPECT_TRUE(Time::deterministic());
  for (int i = 0; i < 50; ++i) Time::BeginFrame(0.02);
  EXPECT_EQ(50, Time::frameCount());
  // Fifty additions of 0.02 round slightly, so the sum is compared with a tolerance.
  EXPECT_NEAR(1.0, Time::realtimeSinceStartupAsDouble(), 1e-12);
  EXPECT_NEAR(1.0, Time::unscaledTimeAsDouble(), 1e-12);
  manual->Advance(0.5);  // a test can still stall real time by hand
  EXPECT_NEAR(1.5, Time::realtimeSinceStartupAsDouble(), 1e-12);
}

// scaledTime is the expected total, scale * dt * frames: 0.5 * 0.1 * 10 gives 0.5.
struct ScaleCase {
  float scale;
  double dt;
  int frames;
  double scaledTime;
};

class TimeScale : public FrameClock, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(TimeScale, ScalesOnlyScaledTime) {
  const ScaleCase& c = GetParam();
  Time::setTimeScale(c.scale);
  for (int i = 0; i < c.frames; ++i) Time::BeginFrame(c.dt);
  EXPECT_NEAR(c.scaledTime, Time::timeAsDouble(), 1e-9);
  EXPECT_NEAR(c.dt * c.frames, Time::unscaledTimeAsDouble(), 1e-9);
  // The frame's delta is scaled in the same way as the total, while the unscaled delta below stays
  // at dt.
  EXPECT_FLOAT_EQ(static_cast<float>(c.dt * c.scale), Time::deltaTime());
  EXPECT_FLOAT_EQ(static_cast<float>(c.dt), Time::unscaledDeltaTime());
}

INSTANTIATE_TEST_SUITE_P(Table, TimeScale,
                         ::testing::Values(ScaleCase{1.0f, 0.1, 10, 1.0}, ScaleCase{0.5f, 0.1, 10, 0.5},
                                           ScaleCase{2.0f, 0.25, 4, 2.0}, ScaleCase{0.0f, 0.1, 5, 0.0}));

TEST_F(FrameClock, FixedStepReportsTheFixedDelta) {
  // The frame is longer than the fixed step of 0.02 s, so a delta of 0.02 inside the step and 0.05
  // after it can be told apart.
  Time::BeginFrame(0.05);
  Time::BeginFixedStep();
  EXPECT_TRUE(Time::inFixedTimeStep());
  EXPECT_FLOAT_EQ(0.02f, Time::deltaTime());
  EXPECT_FLOAT_EQ(0.02f, Time::fixedTime());
  Time::EndFixedStep();
  EXPECT_FLOAT_EQ(0.05f, Time::deltaTime());
}

TEST_F(FrameClock, SettingsKeepSaneValues) {
  // A step of zero is refused and the value stays at 0.02.
  Time::setFixedDeltaTime(0.0f);
  EXPECT_FLOAT_EQ(0.02f, Time::fixedDeltaTime());
  // Zero is stored as -1, while a positive rate is kept as given.
  Time::setTargetFrameRate(0);
  EXPECT_EQ(-1, Time::targetFrameRate());
  Time::setTargetFrameRate(30);
  EXPECT_EQ(30, Time::targetFrameRate());
  Time::BeginFrame(-1.0);  // a clock going backwards counts as no time
  EXPECT_FLOAT_EQ(0.0f, Time::unscaledDeltaTime());
}

}  // namespace
