/*
 * Reads the steady clock, so changes to the wall clock never move time backwards, and sleeps only
 * for positive durations.
 */
#include "engine/time/clock.h"

#include <chrono>
#include <thread>

namespace kelvo {

double SystemClock::Now() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void SystemClock::SleepFor(double seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace kelvo
