/*
 * Collects the script files changed since the watcher was made, each as a pair of full path and
 * module name. The notices come from a DirectoryWatcher on the script folder; Poll moves them into
 * a set that nothing here empties.
 */
#include "script/LuaFileWatcher.h"

#include <algorithm>
#include <filesystem>

namespace LuaFramework {

std::unique_ptr<LuaFileWatcher> LuaFileWatcher::CreateLuaFileWatcher(const std::string& dataPath) {
  const std::string root = (std::filesystem::path(dataPath) / kFolderName).string();
  std::error_code failure;
  // Tested first so that a missing folder gives a quiet null; DirectoryWatcher::Create would log
  // an error for it.
  if (!std::filesystem::is_directory(root, failure)) return nullptr;
  std::unique_ptr<DirectoryWatcher> watcher = DirectoryWatcher::Create(root, kPattern);
  if (!watcher) return nullptr;
  return std::unique_ptr<LuaFileWatcher>(new LuaFileWatcher(std::move(watcher)));
}

void LuaFileWatcher::Poll() {
  for (const std::string& path : watcher_->Poll()) _changedFiles.emplace(path, ModuleName(watcher_->folder(), path));
}

std::string LuaFileWatcher::ModuleName(const std::string& root, const std::string& fullPath) {
  std::string name = fullPath;
  if (name.rfind(root, 0) == 0) {
    name.erase(0, root.size());
    // With root "/d/Scripts_lua", "/d/Scripts_lua/ui/Shop.lua" is now "/ui/Shop.lua"; this drops
    // the separator, and the steps below make it "ui.Shop".
    if (!name.empty() && (name.front() == '/' || name.front() == '\\')) name.erase(0, 1);
  }
  constexpr std::string_view kExtension = ".lua";
  if (name.ends_with(kExtension)) name.erase(name.size() - kExtension.size());
  std::replace(name.begin(), name.end(), '\\', '.');
  std::replace(name.begin(), name.end(), '/', '.');
  return name;
}

}  // namespace LuaFramework
