/*
 * Checks the frame loop itself: the order of its phases, its handling of exceptions, its clock and
 * the ways a run ends. Tests either step single frames or let the player run until a frame limit
 * or a quit request. Hooks added through the fixture are recorded with their tokens and removed at
 * teardown, because the player's hook lists are shared by the tests. The last test fills the named
 * system slots directly and has to restore them itself.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/application.h"
#include "engine/core/player.h"
#include "engine/routine/scheduler.h"
#include "engine/time/time.h"
#include "engine/web/web_request.h"
#include "recorder.h"
#include "support/engine_world.h"
#include "support/log_capture.h"

namespace engine_core_tests {
namespace {

using kelvo::GameObject;
using kelvo::Player;
using ::testing::ElementsAre;

class FrameLoop : public testing_support::EngineTest {
 protected:
  void TearDown() override {
    // The callbacks may capture the fixture, so they are taken out before the base teardown and
    // before the fixture's members go away.
    for (auto& [hooks, token] : tokens_) hooks->Remove(token);
    EngineTest::TearDown();
  }
  // The address of the hook list is stored next to the token, since a token is removed from the
  // list that issued it.
  void Hook(kelvo::Multicast<>& hooks, std::function<void()> fn) { tokens_.emplace_back(&hooks, hooks.Add(fn)); }
  Events events_;
  std::vector<std::pair<kelvo::Multicast<>*, kelvo::Multicast<>::Token>> tokens_;
};

// Records its phases by name. The list is assigned after AddComponent, which works because no hook
// before Update reads it.
struct Phases : kelvo::Behaviour {
  Events* events = nullptr;
  void Update() override {
    events->push_back("Update");
    StartCoroutine(EndOfFrame());
  }
  void LateUpdate() override { events->push_back("LateUpdate"); }
  kelvo::Routine EndOfFrame() {
    // The coroutine starts in Update but is suspended here until LateUpdate has run, and resumes
    // before drawing. This makes the end-of-frame phase visible in the recorded order.
    co_await kelvo::WaitForEndOfFrame();
    events->push_back("EndOfFrame");
  }
};

TEST_F(FrameLoop, StepRunsThePhasesInOrder) {
  Hook(Player::onFrameStart(), [this] { events_.push_back("FrameStart"); });
  Hook(Player::onInput(), [this] { events_.push_back("Input"); });
  Hook(Player::onDraw(), [this] { events_.push_back("Draw"); });
  Hook(Player::onPresent(), [this] { events_.push_back("Present"); });
  GameObject::Create("a")->AddComponent<Phases>()->events = &events_;
  // At 0.01 s the step stays below the fixed step, and one frame is enough to show the whole
  // sequence.
  Player::Step(0.01);
  EXPECT_THAT(events_, ElementsAre("FrameStart", "Input", "Update", "LateUpdate", "EndOfFrame", "Draw", "Present"));
}

TEST_F(FrameLoop, ThrowingPumpIsLoggedAndTheFrameGoesOn) {
  testing_support::LogCapture log;
  Hook(Player::onFrameStart(), [] { throw std::runtime_error("pump failed"); });
  GameObject::Create("a")->AddComponent<Recorder>(&events_);
  StepFrames(2);
  EXPECT_EQ(2, log.Count(kelvo::LogType::Exception, "pump failed"));
  // Two updates in two frames show that the exception at frame start cuts off neither the rest of
  // its frame nor the next one.
  EXPECT_EQ(2, std::count(events_.begin(), events_.end(), "a:Update"));
}

TEST_F(FrameLoop, LinesFromOtherThreadsAreDeliveredAtFrameStart) {
  testing_support::LogCapture log;
  // Joining first makes sure the line has been logged before the check. Its absence then means it
  // is waiting for the main thread, not that the worker is late.
  std::thread([] { kelvo::Log::Info("from a worker"); }).join();
  EXPECT_FALSE(log.Contains("from a worker"));
  StepFrames(1);
  EXPECT_TRUE(log.Contains("from a worker"));
}

TEST_F(FrameLoop, DeterministicRunStepsExactlyAndRealTimeFollows) {
  GameObject::Create("a")->AddComponent<Recorder>(&events_);
  // With a fixed dt the run does not measure the clock: 5 frames of 0.1 s give 0.5 s of game time
  // and the same real time.
  EXPECT_EQ(5, Player::Run({.frames = 5, .fixedDt = 0.1}));
  EXPECT_EQ(5, kelvo::Time::frameCount());
  EXPECT_NEAR(0.5, kelvo::Time::timeAsDouble(), 1e-9);
  EXPECT_NEAR(0.5, kelvo::Time::realtimeSinceStartupAsDouble(), 1e-9);
  // Reaching the frame limit also sends the quit notice, after the last frame's hooks.
  EXPECT_EQ("a:Quit", events_.back());
}

TEST_F(FrameLoop, RunStopsWhenTheApplicationQuits) {
  struct Quitter : kelvo::Behaviour {
    void Update() override {
      if (kelvo::Time::frameCount() == 3) kelvo::Application::Quit();
    }
  };
  GameObject::Create("q")->AddComponent<Quitter>();
  GameObject::Create("r")->AddComponent<Recorder>(&events_);
  // Zero frames means no limit, so only the quit request ends this run. The frame that asks for it
  // still counts, hence 3.
  EXPECT_EQ(3, Player::Run({.frames = 0, .fixedDt = 0.02}));
  EXPECT_EQ(1, std::count(events_.begin(), events_.end(), "r:Quit"));
}

TEST_F(FrameLoop, RealTimeRunSleepsToTheTargetFrameRateOnTheInjectedClock) {
  // A target of 50 frames per second makes a gap of 1 / 50 = 0.02 s between frames.
  kelvo::Time::setTargetFrameRate(50);
  EXPECT_EQ(4, Player::Run({.frames = 4}));
  // The manual clock "sleeps" by advancing: three full frame gaps of 0.02 s
  // have been measured as deltas.
  EXPECT_NEAR(0.06, kelvo::Time::unscaledTimeAsDouble(), 1e-9);
  EXPECT_NEAR(0.02, kelvo::Time::unscaledDeltaTime(), 1e-6);
}

TEST_F(FrameLoop, ApplicationPauseAndFocusReachBehaviours) {
  GameObject::Create("a")->AddComponent<Recorder>(&events_);
  // Without this frame the two notices below would not be passed on to the behaviour.
  StepFrames(1);  // the player listens from its first frame on
  events_.clear();
  kelvo::Application::NotifyPause(true);
  kelvo::Application::NotifyFocus(false);
  EXPECT_THAT(events_, ElementsAre("a:Pause(true)", "a:Focus(false)"));
}

TEST_F(FrameLoop, TimeSettingsAndReset) {
  kelvo::Time::setTimeScale(2.0f);
  kelvo::Time::setNeverSleep(true);
  kelvo::Time::setTargetFrameRate(30);
  // Two frames of 0.25 s give 0.5 s unscaled; at scale 2 that is 1.0 s of scaled time and a scaled
  // delta of 0.5 s.
  StepFrames(2, 0.25);
  EXPECT_FLOAT_EQ(1.0f, kelvo::Time::time());
  EXPECT_FLOAT_EQ(0.5f, kelvo::Time::unscaledTime());
  EXPECT_FLOAT_EQ(0.5f, kelvo::Time::deltaTime());
  EXPECT_FLOAT_EQ(0.25f, kelvo::Time::unscaledDeltaTime());
  EXPECT_TRUE(kelvo::Time::neverSleep());
  EXPECT_EQ(30, kelvo::Time::targetFrameRate());
  // A negative scale is clamped to 0, so time can stop but not run backwards.
  kelvo::Time::setTimeScale(-1.0f);
  EXPECT_FLOAT_EQ(0.0f, kelvo::Time::timeScale());
  // Reset restores the defaults as well as the counters: scale 1, fixed step 0.02 s, sleep allowed
  // and -1 as the target frame rate.
  Player::Reset();
  EXPECT_EQ(0, kelvo::Time::frameCount());
  EXPECT_FLOAT_EQ(1.0f, kelvo::Time::timeScale());
  EXPECT_FLOAT_EQ(0.02f, kelvo::Time::fixedDeltaTime());
  EXPECT_FALSE(kelvo::Time::neverSleep());
  EXPECT_EQ(-1, kelvo::Time::targetFrameRate());
  EXPECT_FLOAT_EQ(0.0f, kelvo::Time::realtimeSinceStartup());
}

TEST_F(FrameLoop, DeltaTimeInsideFixedUpdateIsTheFixedStep) {
  struct Probe : kelvo::Behaviour {
    std::vector<float> seen;
    void FixedUpdate() override { seen.push_back(kelvo::Time::deltaTime()); }
  };
  Probe* probe = GameObject::Create("p")->AddComponent<Probe>();
  StepFrames(1, 0.05);
  // A frame of 0.05 s holds two fixed steps of 0.02 s, with 0.01 s left over. After the frame,
  // deltaTime reads the frame's own value again.
  EXPECT_THAT(probe->seen, ElementsAre(0.02f, 0.02f));
  EXPECT_FLOAT_EQ(0.05f, kelvo::Time::deltaTime());
}

}  // namespace
}  // namespace engine_core_tests

namespace engine_core_tests {
namespace {

// The frame calls its systems by name, in the order of FrameSystem, before
// any frame-start hook, whatever order they were installed in; a failing
// one is logged and the others still run; an empty slot is skipped.
TEST_F(FrameLoop, FrameSystemsRunByNameInTheirStatedOrder) {
  using kelvo::FrameSystem;
  std::vector<std::string> calls;
  // The order here differs on purpose from the expected one, so a loop that ran systems in order
  // of installation would fail.
  const std::vector<FrameSystem> installOrder = {FrameSystem::Physics2D, FrameSystem::Microphone,
                                                 FrameSystem::WebRequests, FrameSystem::HostMessages,
                                                 FrameSystem::WindowEvents};
  for (FrameSystem system : installOrder) {
    Player::SetFrameSystem(system, [&calls, system] {
      calls.push_back(kelvo::FrameSystemName(system));
      // The name is recorded before the throw, so the failing system still shows up in the list
      // and the ones after it prove that the frame went on.
      if (system == FrameSystem::WindowEvents) throw std::runtime_error("the window broke");
    });
  }
  // Added without the fixture's helper, so teardown does not know this token; it is removed by
  // hand at the end.
  const auto hook = Player::onFrameStart().Add([&calls] { calls.push_back("frame-start hook"); });
  testing_support::LogCapture log;
  Player::Step(0.02);
  EXPECT_THAT(calls, ElementsAre("host messages", "window events", "web requests", "microphone", "2D triggers",
                                 "frame-start hook"));
  EXPECT_TRUE(log.Contains("the window broke"));

  calls.clear();
  // An empty function clears the slot.
  Player::SetFrameSystem(FrameSystem::Microphone, {});
  Player::SetFrameSystem(FrameSystem::WindowEvents, {});
  Player::Step(0.02);
  EXPECT_THAT(calls, ElementsAre("host messages", "web requests", "2D triggers", "frame-start hook"));
  Player::onFrameStart().Remove(hook);
  // The installed lambdas refer to the local list, so they must be gone before the test returns.
  // This also clears the web request slot, which is why it is installed again afterwards.
  for (FrameSystem system : installOrder) Player::SetFrameSystem(system, {});
  kelvo::WebRequest::InstallFrameSystem();  // as the fixture had it
}

}  // namespace
}  // namespace engine_core_tests
