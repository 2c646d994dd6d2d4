#pragma once
// The packaged files the first run reads and the copies it makes, with every
// path from a file confined to its root. Plain functions; main thread.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace BootFiles {

// The lines of a debug copy list ("files.txt"): "\r" endings dropped, blank
// lines skipped.
std::vector<std::string> ReadCopyList(const std::string& text);

// `relative` confined under `root`, or nothing (with a log line naming
// `what`) when it is empty, absolute or leaves `root`.
std::optional<std::filesystem::path> ConfinedPath(const std::filesystem::path& root, const std::string& relative,
                                                  const std::string& what);

// Copies `source` over `destination` through an atomic replace (the folder
// is made when missing). False with a log line when the source is missing or
// the copy fails; a missing source logs the copy-failed warning.
bool CopyRawAssetToPath(const std::filesystem::path& source, const std::filesystem::path& destination);

}  // namespace BootFiles
