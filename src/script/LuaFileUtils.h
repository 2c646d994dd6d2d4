#pragma once
// The script file loader: where `require` and LuaModule::DoFile read script
// files, and how scrambled files are turned back into text.
//
// A name is looked up through the search patterns in order ("?" replaced by
// the name, whose module dots the caller has turned into "/"); an absolute
// name is used as it is. A name found nowhere logs one "Lua Miss!" line that
// lists every tried path and is reported to the crash reporter. Files are
// descrambled (Marlo::Enigma) when BeEncrypt is on and the file lies outside
// the plain folders of LuaZIPConfig. Main thread only.

#include <optional>
#include <string>
#include <vector>

namespace LuaFramework {

class LuaFileUtils {
 public:
  static LuaFileUtils& Instance();

  // Scrambled script files are expected (release builds).
  bool BeEncrypt = false;

  // Adds a pattern such as "/data/luaframework/lua/?.lua"; an existing one is
  // not added twice. Patterns are tried in the order added.
  void AddSearchPath(const std::string& pattern);
  void RemoveSearchPath(const std::string& pattern);
  void ClearSearchPaths() { searchPaths.clear(); }
  const std::vector<std::string>& SearchPaths() const { return searchPaths; }

  // The path of the script file of that name, or nothing (an empty name, or
  // no pattern gives an existing file: then the "Lua Miss!" line and report).
  std::optional<std::string> FindFile(std::string fileName) const;

  // The file's text, descrambled where needed; nothing when it is missing or
  // cannot be read (logged). `foundPath` receives the path read.
  std::optional<std::string> ReadFile(const std::string& fileName, std::string* foundPath = nullptr) const;

 private:
  std::vector<std::string> searchPaths;
};

}  // namespace LuaFramework
