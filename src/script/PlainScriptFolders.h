#pragma once
// The script folders stored plain, not scrambled, in the install package and
// on the content server: dotted module paths, matched as sub-texts of a
// script file's path with either folder separator. The script host and
// tools/pack both read this one list.

#include <array>
#include <string>
#include <string_view>

namespace Marlo {

// In this order; "Game.Common.Localizable" is listed twice, as it always was.
inline constexpr std::array<const char*, 10> kPlainScriptFolders = {
    "Game.Logic.Data",         "Game.Logic.Data.Config",  "Game.Common.Localizable",
    "Game.Logic.GameUI.Quick", "Game.Logic.GameUI.Room",  "Game.Logic.GameUI.Tongits",
    "Game.Logic.GameUI.Club",  "Game.Common.Localizable", "Game.Logic.GameUI.MatchInfo",
    "Game.Logic.GameState",
};

// Whether a script file at `path` lies in a plain folder (no scrambling).
inline bool IsInPlainScriptFolder(std::string_view path) {
  for (const char* dotted : kPlainScriptFolders) {
    for (const char separator : {'/', '\\'}) {
      std::string folder = dotted;
      for (char& c : folder) {
        if (c == '.') c = separator;
      }
      if (path.find(folder) != std::string_view::npos) return true;
    }
  }
  return false;
}

}  // namespace Marlo
