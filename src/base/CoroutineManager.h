#pragma once
// The host of routines across frames for objects that are not scene
// components (HTTP client, boot steps, retries started from dialogs).

#include "base/SingletonComponent.h"
#include "engine/routine/routine.h"

namespace Marlo {

class CoroutineManager : public SingletonComponent<CoroutineManager> {
 public:
  // Starts `routine` on the singleton (created on first use) and returns its handle.
  static kelvo::RoutineHandle AddCoroutine(kelvo::Routine routine);
  // Stops every routine the singleton hosts; nothing when it does not exist.
  static void StopAllCoroutine();

 protected:
  void Initialize() override {}
};

}  // namespace Marlo
