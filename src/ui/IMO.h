#pragma once
// The class-wide access point to the UI's fixed objects and panel registry.
// Only the release is declared so far.

class IMO {
 public:
  // Drops the panel registry and the cached UI objects. Not built yet: logs the call.
  static void OnRelease();
};
