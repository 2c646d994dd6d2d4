#pragma once
// A clean engine world per test: the process-wide state of every layer the
// binary links is put back (ResetProcessState, process_state.h) before and
// after each test, so every scene, object and routine is gone, and time
// starts over on a deterministic clock (real time advances exactly by each
// step's dt).
//
//   class MyTest : public testing_support::EngineTest {};
//   TEST_F(MyTest, Works) { ...; StepFrames(3); }
//
// Objects still alive at TearDown get their OnDisable/OnDestroy there, after
// the test body's locals are gone: keep whatever their hooks touch in the
// fixture, not in the test body. Listeners added to engine multicasts
// (sceneLoaded, Player::onFrameStart, ...) are not removed by the reset.

#include <memory>

#include <gtest/gtest.h>

#include "engine/time/clock.h"

namespace testing_support {

// Runs `frames` frames of `dt` seconds each.
void StepFrames(int frames, double dt = 0.02);

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Advances only real time (realtimeSinceStartup), not the frame.
  void AdvanceRealTime(double seconds) { clock_->Advance(seconds); }
  static void StepFrames(int frames, double dt = 0.02) { testing_support::StepFrames(frames, dt); }

  std::shared_ptr<kelvo::ManualClock> clock_;
};

}  // namespace testing_support
