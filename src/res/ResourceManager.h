#pragma once
// The shell's asset loader. What is built so far: text assets from the
// built-in resources, and the per-frame hook.

#include <string>

namespace Marlo {

class ResourceManager {
 public:
  // The text of the built-in text asset at `path` (no extension; the file
  // `path` + ".json" or + ".txt" below the built-in resources folder), or ""
  // when there is none or the path leaves that folder.
  static std::string LoadTextAsset(const std::string& path);

  // Closes the bundles queued for closing. No bundle is ever opened yet, so
  // the queue is always empty and there is nothing to do.
  static void Update() {}
};

}  // namespace Marlo
