#include "script/LuaZIPConfig.h"

#include <algorithm>

#include "boot/LocalHotfix.h"

namespace LuaFramework {

const std::array<std::string, 10> LuaZIPConfig::NoEncryptionZIPPath = {
    "Game.Logic.Data",           "Game.Logic.Data.Config",  "Game.Common.Localizable", "Game.Logic.GameUI.Quick",
    "Game.Logic.GameUI.Room",    "Game.Logic.GameUI.Tongits", "Game.Logic.GameUI.Club", "Game.Common.Localizable",
    "Game.Logic.GameUI.MatchInfo", "Game.Logic.GameState",
};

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
  return std::none_of(noEncryptPaths.begin(), noEncryptPaths.end(),
                      [&](const std::string& plain) { return path.find(plain) != std::string_view::npos; });
}

}  // namespace LuaFramework
