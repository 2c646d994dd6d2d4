#pragma once
// LuaFileWatcher: in a developer build on the desktop, notes which script
// files below "<data folder>/Scripts_lua" were saved while the game runs.
// Scripts are not reloaded while running (Reload does nothing); the set of
// changed files is there for the developer's tools.
//
// Main thread; the script host owns it and polls it every frame.

#include <memory>
#include <set>
#include <string>
#include <utility>

#include "script/DirectoryWatcher.h"

namespace LuaFramework {

class LuaFileWatcher {
 public:
  static constexpr const char* kFolderName = "Scripts_lua";
  static constexpr const char* kPattern = "*.lua";

  // A watcher on `dataPath` + "/Scripts_lua" (all sub-folders), or null when
  // that folder does not exist (or cannot be watched: an error line).
  static std::unique_ptr<LuaFileWatcher> CreateLuaFileWatcher(const std::string& dataPath);

  // Takes the changes reported since the last call into the set.
  void Poll();
  // Does nothing: the scripts are not reloaded while running.
  void Reload() {}

  // (full path, module name) of every changed file, each once.
  const std::set<std::pair<std::string, std::string>>& changedFiles() const { return _changedFiles; }

  // The module name of a file below `root`: its path after `root` and the
  // separator, without ".lua", with the separators ("/" and "\") turned into
  // "." ("<root>/game/ui/Shop.lua" is "game.ui.Shop").
  static std::string ModuleName(const std::string& root, const std::string& fullPath);

 private:
  explicit LuaFileWatcher(std::unique_ptr<DirectoryWatcher> watcher) : watcher_(std::move(watcher)) {}
  std::unique_ptr<DirectoryWatcher> watcher_;
  std::set<std::pair<std::string, std::string>> _changedFiles;
};

}  // namespace LuaFramework
