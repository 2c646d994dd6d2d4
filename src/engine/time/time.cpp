/*
 * Keeps one process-wide set of frame counters that BeginFrame advances and the getters read.
 * Scaled, unscaled and fixed time are running sums, while real time is read from the clock on each
 * call and measured from startReal. Between BeginFixedStep and EndFixedStep, deltaTime and time
 * switch to the fixed values, so the two calls must be paired.
 */
#include "engine/time/time.h"

#include <algorithm>

namespace kelvo {
namespace {

constexpr float kDefaultFixedDelta = 0.02f;
constexpr float kDefaultMaximumDelta = 1.0f / 3.0f;

struct FrameClock {
  std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
  std::shared_ptr<ManualClock> deterministicClock;  // set in the deterministic mode
  // Must stay declared after clock: members initialise in declaration order and this one calls
  // clock->Now().
  double startReal = clock->Now();

  double time = 0.0;
  double unscaledTime = 0.0;
  double fixedTime = 0.0;
  float deltaTime = 0.0f;
  float unscaledDeltaTime = 0.0f;
  float timeScale = 1.0f;
  float fixedDeltaTime = kDefaultFixedDelta;
  float maximumDeltaTime = kDefaultMaximumDelta;
  bool inFixedStep = false;
  int frameCount = 0;
  int targetFrameRate = -1;
  bool neverSleep = false;
};

FrameClock& state() {
  static auto* instance = new FrameClock();  // never destroyed: objects may outlive main
  return *instance;
}

}  // namespace

float Time::deltaTime() {
  const FrameClock& s = state();
  return s.inFixedStep ? s.fixedDeltaTime : s.deltaTime;
}
float Time::unscaledDeltaTime() { return state().unscaledDeltaTime; }
float Time::time() { return static_cast<float>(timeAsDouble()); }
double Time::timeAsDouble() {
  const FrameClock& s = state();
  // A deadline computed inside a fixed step therefore starts from fixedTime, not from the frame's
  // time.
  return s.inFixedStep ? s.fixedTime : s.time;
}
float Time::unscaledTime() { return static_cast<float>(state().unscaledTime); }
double Time::unscaledTimeAsDouble() { return state().unscaledTime; }
float Time::fixedTime() { return static_cast<float>(state().fixedTime); }
float Time::realtimeSinceStartup() { return static_cast<float>(realtimeSinceStartupAsDouble()); }
double Time::realtimeSinceStartupAsDouble() {
  const FrameClock& s = state();
  return s.clock->Now() - s.startReal;
}
float Time::timeScale() { return state().timeScale; }
// Zero is accepted and freezes scaled time while unscaled time runs on.
void Time::setTimeScale(float scale) { state().timeScale = std::max(scale, 0.0f); }
float Time::fixedDeltaTime() { return state().fixedDeltaTime; }
void Time::setFixedDeltaTime(float seconds) {
  if (seconds > 0) state().fixedDeltaTime = seconds;
}
float Time::maximumDeltaTime() { return state().maximumDeltaTime; }
void Time::setMaximumDeltaTime(float seconds) {
  if (seconds > 0) state().maximumDeltaTime = seconds;
}
bool Time::inFixedTimeStep() { return state().inFixedStep; }
int Time::frameCount() { return state().frameCount; }
int Time::targetFrameRate() { return state().targetFrameRate; }
void Time::setTargetFrameRate(int fps) { state().targetFrameRate = fps > 0 ? fps : -1; }
bool Time::neverSleep() { return state().neverSleep; }
void Time::setNeverSleep(bool value) { state().neverSleep = value; }

void Time::SetClock(std::shared_ptr<Clock> clock) {
  FrameClock& s = state();
  s.clock = clock ? std::move(clock) : std::make_shared<SystemClock>();
  s.deterministicClock.reset();
  // Each clock has its own origin, so the base is taken again from the new one; keeping the old
  // base would make elapsed time jump.
  s.startReal = s.clock->Now();
}

Clock& Time::clock() { return *state().clock; }

std::shared_ptr<ManualClock> Time::UseDeterministicClock(double start) {
  auto manual = std::make_shared<ManualClock>(start);
  SetClock(manual);
  // Set after SetClock, which clears this field; in the other order deterministic() would return
  // false and BeginFrame would not advance the clock.
  state().deterministicClock = manual;
  return manual;
}

bool Time::deterministic() { return state().deterministicClock != nullptr; }

void Time::BeginFrame(double unscaledDelta) {
  FrameClock& s = state();
  unscaledDelta = std::max(unscaledDelta, 0.0);
  if (s.deterministicClock) s.deterministicClock->Advance(unscaledDelta);
  ++s.frameCount;
  s.unscaledDeltaTime = static_cast<float>(unscaledDelta);
  // With a delta of 0.1 and a timeScale of 0.5, deltaTime becomes 0.05 and time grows by 0.05,
  // while unscaledTime grows by 0.1.
  s.deltaTime = static_cast<float>(unscaledDelta * s.timeScale);
  s.unscaledTime += unscaledDelta;
  s.time += unscaledDelta * s.timeScale;
}

void Time::BeginFixedStep() {
  FrameClock& s = state();
  // Advances before the step's code runs, so with the default step the first one after a reset
  // sees 0.02, not 0.
  s.fixedTime += s.fixedDeltaTime;
  s.inFixedStep = true;
}

void Time::EndFixedStep() { state().inFixedStep = false; }

void Time::Reset() {
  FrameClock& s = state();
  // The clock itself is not rewound, so real time restarts by moving its base to the current
  // reading.
  s.startReal = s.clock->Now();
  s.time = s.unscaledTime = s.fixedTime = 0.0;
  s.deltaTime = s.unscaledDeltaTime = 0.0f;
  s.timeScale = 1.0f;
  s.fixedDeltaTime = kDefaultFixedDelta;
  s.maximumDeltaTime = kDefaultMaximumDelta;
  s.inFixedStep = false;
  s.frameCount = 0;
  s.targetFrameRate = -1;
  s.neverSleep = false;
}

}  // namespace kelvo
