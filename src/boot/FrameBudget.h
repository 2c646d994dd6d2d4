#pragma once
// The share of a frame's wall time that the hot-update download may spend
// waiting on the network and putting files in place before the frame goes
// on. Small files then take no frame each, while every frame still ends in
// time for the loading view to update. The share starts at the first call in
// a frame (the download's routine runs after the frame's update) and is
// measured on the steady clock, whatever clock the engine's frames use.
// Main thread.

#include <chrono>
#include <functional>

class FrameBudget {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // `seconds` of each frame, for at most `maxGrants` waits in one frame
  // (each finished file starts the next from inside the previous one's
  // routine, so the count bounds that chain too).
  FrameBudget(double seconds, int maxGrants, Clock clock = &std::chrono::steady_clock::now);

  // Seconds left of frame `frame`'s share, and counts one grant; 0 once the
  // time is spent or `maxGrants` grants were made in this frame.
  double Take(int frame);

 private:
  double seconds_;
  int maxGrants_;
  Clock clock_;
  int frame_ = -1;
  int grants_ = 0;
  std::chrono::steady_clock::time_point start_{};
};
