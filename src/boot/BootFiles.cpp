/*
 * Reads the list of files to copy, checks each relative path against its root and copies single
 * files. The functions share no state and report failure through their return value and the log,
 * so a caller can skip one entry and carry on.
 */
#include "boot/BootFiles.h"

#include "base/Logger.h"
#include "engine/fs/fs.h"

namespace BootFiles {

std::vector<std::string> ReadCopyList(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The bound is inclusive so that a last line without a newline is still taken: "a\r\n\nb" gives
  // "a" and "b". Spaces around a name are kept.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") != std::string::npos) lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

std::optional<std::filesystem::path> ConfinedPath(const std::filesystem::path& root, const std::string& relative,
                                                  const std::string& what) {
  auto path = kelvo::fs::Confine(root, relative);
  if (!path) {
    Logger::Error(what + ": the path \"" + relative.substr(0, 120) + "\" lies outside " + root.string() +
                  "; it is skipped");
  }
  return path;
}

bool CopyRawAssetToPath(const std::filesystem::path& source, const std::filesystem::path& destination) {
  std::string error;
  if (!kelvo::fs::EnsureDirectory(destination.parent_path(), &error)) {
    Logger::Error("[CopyRawAssetToPath] " + error);
    return false;
  }
  std::error_code code;
  // With the error code, a failed lookup counts as a missing source and doesn't throw.
  if (!std::filesystem::is_regular_file(source, code)) {
    Logger::Warning("[CopyRawAssetToPath] 找不到当前源文件(" + source.string() + ")，复制失败");
    return false;
  }
  const auto bytes = kelvo::fs::ReadFile(source, &error);
  // `error` holds the text of whichever step failed, since the replace is not tried after a failed
  // read.
  if (!bytes || !kelvo::fs::AtomicReplace(destination, *bytes, &error)) {
    Logger::Error("[CopyRawAssetToPath] " + error);
    return false;
  }
  return true;
}

}  // namespace BootFiles
