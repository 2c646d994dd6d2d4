/*
 * Serves each folder from one root path fixed at construction and answers the rest with nothing:
 * an empty interface list and a refusal to open URLs.
 */
#include "engine/app/null/null_application_backend.h"

#include <system_error>

namespace kelvo {

namespace {

std::filesystem::path DefaultRoot() {
  std::error_code code;
  // The error_code form reports failure instead of throwing, so a missing temporary folder leads
  // to the fallback below.
  std::filesystem::path temp = std::filesystem::temp_directory_path(code);
  if (code) temp = "/tmp";
  return temp / "kelvo-null";
}

}  // namespace

NullApplicationBackend::NullApplicationBackend(std::filesystem::path root)
    : root_(root.empty() ? DefaultRoot() : std::move(root)) {}

std::string NullApplicationBackend::UserDataFolder() { return (root_ / "data").string(); }

std::string NullApplicationBackend::UserCacheFolder() { return (root_ / "cache").string(); }

std::string NullApplicationBackend::ExecutableFolder() { return root_.string(); }

std::vector<NetworkInterfaceInfo> NullApplicationBackend::NetworkInterfaces(std::string& error) {
  // Having no interfaces is a normal answer here, not a failure, so Application logs no warning.
  error.clear();
  return {};
}

bool NullApplicationBackend::OpenURL(const std::string& program, const std::string&, std::string& error) {
  error = "this platform has no way to run \"" + program + "\"";
  return false;
}

}  // namespace kelvo
