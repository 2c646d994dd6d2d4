#pragma once
// The social SDK bridge. Only what the root object calls is declared so far;
// the SDK itself is not built yet, so each call only logs its name.

#include "engine/log/log.h"

class FBToolKit {
 public:
  static void FacebookInit() { kelvo::Log::Info("FBToolKit.FacebookInit()"); }
  static void FacebookActivateApp() { kelvo::Log::Info("FBToolKit.FacebookActivateApp()"); }
};
