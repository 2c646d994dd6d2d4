/*
 * Hands out what is left of a frame's time share, restarting clock and count when the frame number
 * changes; refused calls use up no grant.
 */
#include "boot/FrameBudget.h"

#include <utility>

FrameBudget::FrameBudget(double seconds, int maxGrants, Clock clock)
    : seconds_(seconds), maxGrants_(maxGrants), clock_(std::move(clock)) {}

double FrameBudget::Take(int frame) {
  const auto now = clock_();
  if (frame != frame_) {
    frame_ = frame;
    grants_ = 0;
    start_ = now;
  }
  if (grants_ >= maxGrants_) return 0;
  const double left = seconds_ - std::chrono::duration<double>(now - start_).count();
  if (left <= 0) return 0;
  ++grants_;
  return left;
}
