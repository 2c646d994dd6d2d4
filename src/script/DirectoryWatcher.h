#pragma once
// DirectoryWatcher: reports files below a folder (all sub-folders, also ones
// made later) whose contents or last-write time changed, for file names
// matching a shell pattern ("*.lua"). The desktop build reads the kernel's
// change notices (inotify); nothing runs in the background: Poll takes what
// arrived since the last call.
//
// Main thread (one owner). Not copyable; the watch ends with the object.

#include <memory>
#include <string>
#include <vector>

namespace LuaFramework {

class DirectoryWatcher {
 public:
  // The kernel's notices are read through a buffer of this many bytes.
  static constexpr std::size_t kDefaultBufferSize = 10240;

  // A watch of `folder`; null with an error line when it is no folder or
  // the system refuses a watch.
  static std::unique_ptr<DirectoryWatcher> Create(const std::string& folder, const std::string& pattern,
                                                  std::size_t bufferSize = kDefaultBufferSize);
  ~DirectoryWatcher();
  DirectoryWatcher(const DirectoryWatcher&) = delete;
  DirectoryWatcher& operator=(const DirectoryWatcher&) = delete;

  const std::string& folder() const { return folder_; }
  // Full paths of the matching files changed since the last call, each once,
  // in the order first seen. Files already inside a folder made since then
  // count as changed. When the system dropped notices (too many at once)
  // a warning says so.
  std::vector<std::string> Poll();

 private:
  struct Impl;
  DirectoryWatcher(std::string folder, std::unique_ptr<Impl> impl);
  std::string folder_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace LuaFramework
