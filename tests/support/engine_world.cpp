#include "support/engine_world.h"

#include "engine/core/player.h"
#include "engine/log/log.h"
#include "engine/time/time.h"
#include "engine/web/web_request.h"
#include "support/process_state.h"

namespace testing_support {

void StepFrames(int frames, double dt) {
  for (int i = 0; i < frames; ++i) kelvo::Player::Step(dt);
}

void EngineTest::SetUp() {
  kelvo::Log::SetMainThread();  // lines from a test's workers wait for the frame
  ResetProcessState();
  kelvo::WebRequest::InstallFrameSystem();  // the engine's own system the frame runs (as the player sets up)
  clock_ = kelvo::Time::UseDeterministicClock();
}

void EngineTest::TearDown() { ResetProcessState(); }

}  // namespace testing_support
