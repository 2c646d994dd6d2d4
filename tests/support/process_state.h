#pragma once
// One reset of the shell's process-wide state (scenes and routines, caches,
// registries, settings and backends that tests change) for every fixture:
// call ResetProcessState() at the start of SetUp and at the end of TearDown
// (EngineTest does both, so fixtures built on it need no call of their own).
//
// Each layer's part lives in tests/support/state/<layer>_state.cpp and joins
// the list when a test binary links that layer (shell_test adds the parts of
// every layer the binary's libraries reach), so a lower layer's tests never
// link a higher one. The parts run in stage order: live objects first (their
// destroy hooks still find every registry), then each layer's registries
// from the top down, then the engine's caches and backends.

namespace testing_support {

enum class ResetStage : int {
  Objects,  // scenes, routines, deferred destroys
  Core,
  Boot,
  Ui,
  Log,
  Res,
  Sdk,
  Toolkit,
  Engine,
};

void ResetProcessState();

// A layer's part, added at static initialisation:
//   const testing_support::StatePart kPart(ResetStage::Ui, [] { IMO::Reset(); });
struct StatePart {
  StatePart(ResetStage stage, void (*reset)());
};

}  // namespace testing_support
