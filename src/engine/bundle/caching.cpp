/*
 * Logs each clear request and reports success, changing no state.
 */
#include "engine/bundle/caching.h"

#include "engine/log/log.h"

namespace kelvo {

bool Caching::ClearCache() {
  Log::Info("Caching.ClearCache()");
  return true;
}

}  // namespace kelvo
