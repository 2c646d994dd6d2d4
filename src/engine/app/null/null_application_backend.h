#pragma once
// A platform with nothing: its folders all lie below one root folder (the
// system's temporary folder unless given), it has no network interfaces (so
// nothing is reachable) and it opens no URLs. Application uses it until a
// real backend is chosen; tests use it to run without touching the user's
// folders. Safe from any thread (it only reads its root).

#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/application_backend.h"

namespace kelvo {

class NullApplicationBackend : public ApplicationBackend {
 public:
  // An empty root means "<system temp folder>/kelvo-null".
  explicit NullApplicationBackend(std::filesystem::path root = {});

  std::string UserDataFolder() override;                                                          // <root>/data
  std::string UserCacheFolder() override;                                                         // <root>/cache
  std::string ExecutableFolder() override;                                                        // <root>
  std::vector<NetworkInterfaceInfo> NetworkInterfaces(std::string& error) override;               // none
  bool OpenURL(const std::string& program, const std::string& url, std::string& error) override;  // refused

 private:
  std::filesystem::path root_;
};

}  // namespace kelvo
