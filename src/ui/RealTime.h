#pragma once
// RealTime: the unscaled application clock for UI code that must keep
// moving while the game's time scale is 0 (pauses, slow motion). Main thread.

class RealTime {
 public:
  // Unscaled seconds since the start of the frame loop.
  static float time();
  // Unscaled seconds of the current frame.
  static float deltaTime();
};
