/*
 * Decides whether a script path needs encryption by searching it for any of the plain folders,
 * each held in both separator styles.
 */
#include "script/LuaZIPConfig.h"

#include <algorithm>

#include "boot/LocalHotfix.h"
#include "script/PlainScriptFolders.h"

namespace LuaFramework {

// The one list, shared with tools/pack (script/PlainScriptFolders.h).
const std::array<std::string, 10> LuaZIPConfig::NoEncryptionZIPPath = [] {
  std::array<std::string, 10> paths;
  // The source must hold exactly ten names: more would overrun the array, and fewer would leave
  // empty strings, which are found in every path and would make IsNeedEncrypt always false.
  std::copy(Marlo::kPlainScriptFolders.begin(), Marlo::kPlainScriptFolders.end(), paths.begin());
  return paths;
}();

LuaZIPConfig& LuaZIPConfig::Instance() {
  static LuaZIPConfig instance;
  return instance;
}

LuaZIPConfig::LuaZIPConfig() {
  for (const std::string& dotted : NoEncryptionZIPPath) {
    for (const char separator : {'/', '\\'}) {
      std::string path = dotted;
      std::replace(path.begin(), path.end(), '.', separator);
      noEncryptPaths.push_back(std::move(path));
    }
  }
}

bool LuaZIPConfig::IsNeedEncrypt(std::string_view path) const {
  if (LocalHotfix::isLocalHotfix) return false;
  // The match is case-sensitive and may start anywhere in the path.
  return std::none_of(noEncryptPaths.begin(), noEncryptPaths.end(),
                      [&](const std::string& plain) { return path.find(plain) != std::string_view::npos; });
}

}  // namespace LuaFramework
