#pragma once
// Sources of real (unscaled) time for the frame loop. The system clock is the
// default; tests inject a ManualClock so real time is deterministic.

#include <memory>

namespace kelvo {

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic seconds from an arbitrary origin.
  virtual double Now() const = 0;
  // Waits `seconds` of this clock's time (the frame limiter uses it).
  virtual void SleepFor(double seconds) = 0;
};

class SystemClock final : public Clock {
 public:
  double Now() const override;
  void SleepFor(double seconds) override;
};

// Time moves only when told; SleepFor advances it instead of sleeping.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(double start = 0.0) : now_(start) {}
  double Now() const override { return now_; }
  void SleepFor(double seconds) override {
    if (seconds > 0) now_ += seconds;
  }
  void Advance(double seconds) { now_ += seconds; }
  void Set(double now) { now_ = now; }

 private:
  double now_;
};

}  // namespace kelvo
