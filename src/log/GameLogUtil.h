#pragma once
// The scripts' log file writer. Only the close is declared so far, and the
// writer is not built yet: the close only logs the call.

#include "engine/log/log.h"

class GameLogUtil {
 public:
  static void CloseLogFile() { kelvo::Log::Info("GameLogUtil.CloseLogFile()"); }
};
