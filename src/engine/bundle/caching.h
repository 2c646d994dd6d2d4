#pragma once
// The asset-bundle download cache. Bundles are not cached by the engine yet;
// the clear is declared for its callers and only logs the call.

namespace kelvo {

class Caching {
 public:
  static bool ClearCache();
};

}  // namespace kelvo
