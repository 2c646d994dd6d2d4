/*
 * Finds a script file through the search patterns and returns its text. ReadFile asks FindFile for
 * a path, reads the whole file as bytes and, if BeEncrypt and LuaZIPConfig call for it, has Enigma
 * turn them back into text in place. The search patterns and the BeEncrypt switch live in the one
 * shared instance, so they must be set before the first script is read.
 */
#include "script/LuaFileUtils.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/log/log.h"
#include "script/Enigma.h"
#include "script/LuaZIPConfig.h"
#include "sdk/CrashReporter.h"

namespace LuaFramework {

namespace {

constexpr const char* kMiss = "Lua Miss!";

bool EndsWith(const std::string& text, const std::string& end) {
  // The size test comes first, because the subtraction would wrap around for a text shorter than
  // the ending.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool IsFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// Replaces each "?", so "/data/?/?.lua" with "Shop" gives "/data/Shop/Shop.lua".
std::string Substitute(const std::string& pattern, const std::string& name) {
  std::string path;
  for (const char c : pattern) {
    if (c == '?') {
      path += name;
    } else {
      path += c;
    }
  }
  return path;
}

}  // namespace

LuaFileUtils& LuaFileUtils::Instance() {
  static LuaFileUtils instance;
  return instance;
}

void LuaFileUtils::AddSearchPath(const std::string& pattern) {
  if (std::find(searchPaths.begin(), searchPaths.end(), pattern) == searchPaths.end()) searchPaths.push_back(pattern);
}

void LuaFileUtils::RemoveSearchPath(const std::string& pattern) {
  searchPaths.erase(std::remove(searchPaths.begin(), searchPaths.end(), pattern), searchPaths.end());
}

std::optional<std::string> LuaFileUtils::FindFile(std::string fileName) const {
  if (fileName.empty()) return std::nullopt;
  if (std::filesystem::path(fileName).is_absolute()) {
    if (!EndsWith(fileName, ".lua")) fileName += ".lua";
    // An absolute path is returned without a look at the disk; ReadFile makes that check itself.
    return fileName;
  }
  // The patterns bring their own extension: "Main.lua" becomes "Main", and "/data/?.lua" then
  // gives "/data/Main.lua" instead of "/data/Main.lua.lua".
  if (EndsWith(fileName, ".lua")) fileName.resize(fileName.size() - 4);
  std::string tried;
  for (const std::string& pattern : searchPaths) {
    const std::string path = Substitute(pattern, fileName);
    if (IsFile(path)) return path;
    tried += "|" + path;
  }
  const std::string miss = std::string(kMiss) + ">>" + fileName + tried;
  kelvo::Log::Error(miss);
  CrashReporter::ReportException(kMiss, miss, "");
  return std::nullopt;
}

std::optional<std::string> LuaFileUtils::ReadFile(const std::string& fileName, std::string* foundPath) const {
  const std::optional<std::string> path = FindFile(fileName);
  if (!path || !IsFile(*path)) return std::nullopt;
  std::ifstream in(*path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    kelvo::Log::Error("LuaFileUtils.ReadFile: cannot read " + *path);
    return std::nullopt;
  }
  if (foundPath) *foundPath = *path;
  // The path found on disk, not the requested name, decides whether to descramble and where the
  // tables start, so a scrambled file renamed to a different length no longer reads correctly.
  if (!BeEncrypt || !LuaZIPConfig::Instance().IsNeedEncrypt(*path)) return bytes;
  // A name too long to descramble is refused by Enigma with its own log line.
  if (!Marlo::Enigma::Instance().DecodeFile(*path, bytes)) return std::nullopt;
  return bytes;
}

}  // namespace LuaFramework
