#include "support/engine_world.h"

#include <optional>

#include "engine/core/player.h"
#include "engine/log/log.h"
#include "engine/render/screen.h"
#include "engine/time/time.h"
#include "engine/web/web_request.h"

namespace testing_support {

void StepFrames(int frames, double dt) {
  for (int i = 0; i < frames; ++i) kelvo::Player::Step(dt);
}

void EngineTest::SetUp() {
  kelvo::Log::SetMainThread();  // lines from a test's workers wait for the frame
  kelvo::Player::Reset();
  kelvo::WebRequest::InstallFrameSystem();  // the engine's own system the frame runs (as the player sets up)
  clock_ = kelvo::Time::UseDeterministicClock();
}

void EngineTest::TearDown() {
  kelvo::Player::Reset();
  kelvo::Time::SetClock(nullptr);
  kelvo::Screen::SetOrientation(std::nullopt);
}

}  // namespace testing_support
