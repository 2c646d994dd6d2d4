#pragma once
// The frame clock. Read it anywhere on the main thread; the frame loop
// (Player) is the only writer.
//
// Scaled time (time, deltaTime) follows timeScale; unscaled time follows the
// frame's real delta; realtimeSinceStartup reads the injected clock. In the
// deterministic mode the frame loop advances a ManualClock by exactly each
// frame's delta, so real time equals unscaled time.

#include <memory>

#include "engine/time/clock.h"

namespace kelvo {

class Time {
 public:
  // Scaled seconds of the current frame (fixedDeltaTime inside FixedUpdate).
  static float deltaTime();
  static float unscaledDeltaTime();
  // Scaled seconds since start (fixedTime inside FixedUpdate).
  static float time();
  static float unscaledTime();
  // Same values in double precision, for waits and accumulators.
  static double timeAsDouble();
  static double unscaledTimeAsDouble();
  static float fixedTime();
  static float realtimeSinceStartup();
  static double realtimeSinceStartupAsDouble();
  static float timeScale();
  static void setTimeScale(float scale);  // negative values are clamped to 0
  static float fixedDeltaTime();          // 0.02 by default
  static void setFixedDeltaTime(float seconds);
  // At most this much scaled time is turned into fixed steps per frame.
  static float maximumDeltaTime();  // 1/3 s by default
  static void setMaximumDeltaTime(float seconds);
  static bool inFixedTimeStep();
  // Frames begun since start; the first frame is 1.
  static int frameCount();
  // Frames per second the real-time player aims for; -1 = the default (60).
  static int targetFrameRate();
  static void setTargetFrameRate(int fps);
  // The screen-sleep flag: true keeps the display awake.
  static bool neverSleep();
  static void setNeverSleep(bool value);

  // Clock injection. Null restores the system clock. Restarts
  // realtimeSinceStartup at 0.
  static void SetClock(std::shared_ptr<Clock> clock);
  static Clock& clock();
  // Installs a ManualClock that the frame loop advances by exactly each
  // frame's delta; returns it so a test can also move it by hand.
  static std::shared_ptr<ManualClock> UseDeterministicClock(double start = 0.0);
  static bool deterministic();

  // Frame loop side.
  static void BeginFrame(double unscaledDelta);
  static void BeginFixedStep();
  static void EndFixedStep();
  // Back to the start: frame 0, time 0, scale 1, fixed step 0.02, no target
  // frame rate, screen sleep allowed. Keeps the installed clock.
  static void Reset();
};

}  // namespace kelvo
