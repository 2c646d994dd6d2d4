#pragma once
// What Application needs from the platform it runs on: the base folders for
// its default roots, the network interfaces, and a way to hand a URL to the
// system's opener. Backends live beside this interface in sub-folders, each
// its own target (null/: nothing of a platform, the default; posix/: XDG
// folders, getifaddrs, posix_spawn), and are chosen once, by the player or a
// test fixture, with Application::SetBackend.
//
// Calls may come from any thread; a backend keeps no state that needs more
// than its own members' safety.

#include <string>
#include <vector>

namespace kelvo {

// One network interface as the reachability check sees it.
struct NetworkInterfaceInfo {
  std::string name;
  bool up = false;
  bool loopback = false;
  bool hasAddress = false;  // an IPv4 address or a routable IPv6 address
};

class ApplicationBackend {
 public:
  virtual ~ApplicationBackend() = default;

  // Base folders, without a trailing "/"; Application appends the product
  // name. Where persistent data and caches go for this user.
  virtual std::string UserDataFolder() = 0;
  virtual std::string UserCacheFolder() = 0;
  // The folder of the running program (built-in resources sit beside it).
  virtual std::string ExecutableFolder() = 0;

  // The system's interfaces, one entry per interface; empty when they cannot
  // be listed (`error` then says why).
  virtual std::vector<NetworkInterfaceInfo> NetworkInterfaces(std::string& error) = 0;

  // Starts `program` with `url` as its single argument, never through a
  // shell, and does not wait for it. False with `error` when it cannot start.
  virtual bool OpenURL(const std::string& program, const std::string& url, std::string& error) = 0;
};

}  // namespace kelvo
