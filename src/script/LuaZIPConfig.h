#pragma once
// The script folders that are stored plain (not scrambled) in the packages
// and on the content server. Main thread only.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace LuaFramework {

class LuaZIPConfig {
 public:
  // Dotted module paths (one appears twice, as the packer lists it).
  static const std::array<std::string, 10> NoEncryptionZIPPath;

  static LuaZIPConfig& Instance();

  // For each entry: first with "." turned into "/", then into "\".
  const std::vector<std::string>& NoEncryptPaths() const { return noEncryptPaths; }

  // False in the local-hotfix mode and for every path containing one of the
  // plain folders; true otherwise.
  bool IsNeedEncrypt(std::string_view path) const;

 private:
  LuaZIPConfig();
  std::vector<std::string> noEncryptPaths;
};

}  // namespace LuaFramework
