#pragma once
// Where script-given paths may lead: the app's own roots (the persistent data
// folder and the temporary cache folder). Log files, URL cache files and the
// small file operations of the scripts all pass their paths through here, so
// a script can never write, move or delete outside those folders.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ScriptPaths {

struct Placed {
  std::filesystem::path root;      // the app root the path lies in
  std::filesystem::path relative;  // the path below that root (empty: the root itself)
  std::filesystem::path full;      // the confined absolute path
};

// The path placed inside one of the app's roots, or nothing (with an error
// log line naming `who`) when it is relative, empty or leads outside every
// root (through "..", or through a symlink on the way).
std::optional<Placed> Place(const std::string& path, std::string_view who);

// Place() without a log line, for questions such as "does it exist".
std::optional<Placed> TryPlace(const std::string& path);

}  // namespace ScriptPaths
