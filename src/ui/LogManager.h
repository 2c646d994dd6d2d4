#pragma once
// The developer log window: shows engine errors one at a time in a pop-up.
// The window is not built yet: creating the component only logs the call.

#include "engine/core/component.h"
#include "engine/log/log.h"

class LogManager : public kelvo::Behaviour {
 protected:
  void Awake() override { kelvo::Log::Info("LogManager.Awake()"); }
};
