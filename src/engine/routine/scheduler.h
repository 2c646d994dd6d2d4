#pragma once
// The routine scheduler: owns every started routine and resumes them when
// their waits are satisfied. The frame loop calls ResumeWaiting() after
// Update and ResumeEndOfFrame() after LateUpdate.

#include <cstddef>
#include <cstdint>

#include "engine/routine/routine.h"

namespace kelvo {

// Names a started routine. Empty when the routine could not start.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::uint64_t id) : id_(id) {}
  std::uint64_t id() const { return id_; }
  explicit operator bool() const { return id_ != 0; }
  // Whether the routine is still waiting or running.
  bool running() const;
  bool operator==(const RoutineHandle&) const = default;

 private:
  std::uint64_t id_ = 0;
};

class RoutineScheduler {
 public:
  using OwnerId = std::int64_t;  // 0 = no owner

  // Runs the routine up to its first wait and keeps it. The handle is empty
  // for an empty routine; a routine that ends without waiting gets a handle
  // that is no longer running.
  static RoutineHandle Start(Routine routine, OwnerId owner = 0);
  // Ends a routine (its frames are destroyed; a routine stopping itself ends
  // at its next wait). Returns whether it was running.
  static bool Stop(RoutineHandle handle);
  // Stops only if `owner` started it.
  static bool Stop(RoutineHandle handle, OwnerId owner);
  static void StopAll(OwnerId owner);
  static void Clear();  // stops every routine

  static bool IsRunning(RoutineHandle handle);
  // The routine whose code runs now (the innermost one when a routine's
  // step starts another), from its very first step on; empty outside
  // routine code.
  static RoutineHandle Current();
  // True while some routine's code is running (inside a resume).
  static bool resuming();
  static std::size_t count();
  static std::size_t CountOwnedBy(OwnerId owner);

  // Frame loop side.
  static void ResumeWaiting();
  static void ResumeEndOfFrame();
};

}  // namespace kelvo
