#include "support/engine_world.h"

#include "engine/core/player.h"
#include "engine/log/log.h"
#include "engine/time/time.h"

namespace testing_support {

void StepFrames(int frames, double dt) {
  for (int i = 0; i < frames; ++i) kelvo::Player::Step(dt);
}

void EngineTest::SetUp() {
  kelvo::Log::SetMainThread();  // lines from a test's workers wait for the frame
  kelvo::Player::Reset();
  clock_ = kelvo::Time::UseDeterministicClock();
}

void EngineTest::TearDown() {
  kelvo::Player::Reset();
  kelvo::Time::SetClock(nullptr);
}

}  // namespace testing_support
