/*
 * Logs the id of a pushed dialog; its texts and actions go unused.
 */
#include "boot/TipsManager.h"

#include "engine/log/log.h"

void TipsManager::Push(const std::string& id, const std::string&, Action, Action, const std::string&,
                       const std::string&) {
  kelvo::Log::Info("TipsManager.Push(" + id + ")");
}
