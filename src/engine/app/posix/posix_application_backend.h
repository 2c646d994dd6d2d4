#pragma once
// The desktop (POSIX) platform: XDG base folders, the executable's folder
// from /proc/self/exe, interfaces from getifaddrs and URLs handed to an
// opener program with posix_spawnp. Spawned openers are reaped without a
// thread: finished ones on every later OpenURL and ReapFinished call and when
// the backend goes away; any left at process exit are the system's.
// Safe from any thread.

#include <sys/types.h>

#include <mutex>
#include <string>
#include <vector>

#include "engine/app/application_backend.h"

namespace kelvo {

class PosixApplicationBackend : public ApplicationBackend {
 public:
  PosixApplicationBackend() = default;
  ~PosixApplicationBackend() override;
  PosixApplicationBackend(const PosixApplicationBackend&) = delete;
  PosixApplicationBackend& operator=(const PosixApplicationBackend&) = delete;

  // $XDG_DATA_HOME when it holds an absolute path, else $HOME/.local/share.
  std::string UserDataFolder() override;
  // $XDG_CACHE_HOME when it holds an absolute path, else $HOME/.cache.
  std::string UserCacheFolder() override;
  std::string ExecutableFolder() override;
  std::vector<NetworkInterfaceInfo> NetworkInterfaces(std::string& error) override;
  bool OpenURL(const std::string& program, const std::string& url, std::string& error) override;

  // Collects openers that have ended; returns how many still run.
  std::size_t ReapFinished();

 private:
  std::mutex mutex_;
  std::vector<pid_t> children_;
};

}  // namespace kelvo
