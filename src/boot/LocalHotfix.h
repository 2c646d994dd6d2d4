#pragma once
// The local-hotfix developer mode: boot against a developer's own content
// address. Off in every build until the developer mode is built.

class LocalHotfix {
 public:
  static inline bool isLocalHotfix = false;
};
