#pragma once
// The local log recorder, a component on the root object. The recorder is not
// built yet: creating it only logs the call.

#include "engine/core/component.h"
#include "engine/log/log.h"

class ADLocalLog : public kelvo::Behaviour {
 protected:
  void Awake() override { kelvo::Log::Info("ADLocalLog.Awake()"); }
};
