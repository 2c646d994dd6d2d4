#include "log/GameLogUtil.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/Logger.h"
#include "base/ScriptPaths.h"
#include "engine/fs/fs.h"
#include "log/LogUpload.h"

namespace {

namespace stdfs = std::filesystem;
constexpr const char* kWho = "GameLogUtil";

std::optional<ScriptPaths::Placed> PlaceFile(const std::string& path) {
  auto placed = ScriptPaths::Place(path, kWho);
  if (placed && placed->relative.empty()) {
    Logger::Error(std::string(kWho) + ": refused \"" + path + "\": it is an app root folder");
    return std::nullopt;
  }
  return placed;
}

}  // namespace

void GameLogUtil::Write(const std::string& file, const std::string& content) {
  if (file != mLastFileName || !mLogFile) {
    CloseLogFile();
    const auto placed = PlaceFile(mRootPath + file);
    if (!placed) return;
    std::string error;
    if (!kelvo::fs::EnsureDirectory(placed->full.parent_path(), &error)) {
      Logger::Error(std::string(kWho) + ".Write: " + error);
      return;
    }
    mLogFile = std::fopen(placed->full.c_str(), "ab");
    if (!mLogFile) {
      Logger::Error(std::string(kWho) + ".Write: cannot open \"" + placed->full.string() +
                    "\": " + std::strerror(errno));
      return;
    }
    mLastFileName = file;
    mOpenPath = placed->full.string();
  }
  const std::string line = content + "\n";
  if (std::fwrite(line.data(), 1, line.size(), mLogFile) != line.size() || std::fflush(mLogFile) != 0) {
    Logger::Error(std::string(kWho) + ".Write: cannot write \"" + mOpenPath + "\": " + std::strerror(errno));
  }
}

void GameLogUtil::CloseLogFile() {
  if (mLogFile && std::fclose(mLogFile) != 0) {
    Logger::Error(std::string(kWho) + ".CloseLogFile: " + std::strerror(errno));
  }
  mLogFile = nullptr;
  mLastFileName.clear();
  mOpenPath.clear();
}

void GameLogUtil::CloseIfOpen(const std::string& fullPath) {
  if (mLogFile && fullPath == mOpenPath) CloseLogFile();
}

std::int64_t GameLogUtil::GetFileLength(const std::string& file) {
  if (mLogFile && file == mLastFileName) {
    std::fflush(mLogFile);
    std::error_code code;
    const auto size = stdfs::file_size(mOpenPath, code);
    return code ? -1 : static_cast<std::int64_t>(size);
  }
  const auto placed = PlaceFile(mRootPath + file);
  if (!placed) return -1;
  std::error_code code;
  const auto size = stdfs::file_size(placed->full, code);
  return code ? -1 : static_cast<std::int64_t>(size);
}

bool GameLogUtil::FileMove(const std::string& from, const std::string& to) {
  const auto source = PlaceFile(from);
  const auto target = PlaceFile(to);
  if (!source || !target) return false;
  CloseIfOpen(source->full.string());
  CloseIfOpen(target->full.string());
  std::error_code code;
  stdfs::rename(source->full, target->full, code);
  if (code) Logger::Error(std::string(kWho) + ".FileMove: " + code.message() + " (\"" + from + "\")");
  return !code;
}

bool GameLogUtil::FileDelete(const std::string& path) {
  const auto placed = PlaceFile(path);
  if (!placed) return false;
  std::error_code code;
  if (stdfs::is_directory(stdfs::symlink_status(placed->full, code))) {
    Logger::Error(std::string(kWho) + ".FileDelete: \"" + path + "\" is a folder");
    return false;
  }
  CloseIfOpen(placed->full.string());
  std::string error;
  if (!kelvo::fs::RemoveRecursive(placed->root, placed->relative, &error)) {
    Logger::Error(std::string(kWho) + ".FileDelete: " + error);
    return false;
  }
  return true;
}

bool GameLogUtil::FileExists(const std::string& path) {
  const auto placed = ScriptPaths::TryPlace(path);
  std::error_code code;
  return placed && stdfs::is_regular_file(placed->full, code);
}

bool GameLogUtil::DirectoryCreate(const std::string& path) {
  const auto placed = ScriptPaths::Place(path, kWho);
  if (!placed) return false;
  std::string error;
  if (!kelvo::fs::EnsureDirectory(placed->full, &error)) {
    Logger::Error(std::string(kWho) + ".DirectoryCreate: " + error);
    return false;
  }
  return true;
}

bool GameLogUtil::DirectoryExist(const std::string& path) {
  const auto placed = ScriptPaths::TryPlace(path);
  std::error_code code;
  return placed && stdfs::is_directory(placed->full, code);
}

bool GameLogUtil::DirectoryDelete(const std::string& path, bool recursive) {
  const auto placed = PlaceFile(path);
  if (!placed) return false;
  std::error_code code;
  const auto status = stdfs::symlink_status(placed->full, code);
  if (!stdfs::is_directory(status)) return false;  // deletes only an existing folder (never through a link)
  if (mLogFile && kelvo::fs::IsInside(placed->full, mOpenPath)) CloseLogFile();
  if (!recursive) {
    stdfs::remove(placed->full, code);  // fails on a folder that is not empty
    if (code) Logger::Error(std::string(kWho) + ".DirectoryDelete: " + code.message() + " (\"" + path + "\")");
    return !code;
  }
  std::string error;
  if (!kelvo::fs::RemoveRecursive(placed->root, placed->relative, &error)) {
    Logger::Error(std::string(kWho) + ".DirectoryDelete: " + error);
    return false;
  }
  return true;
}

std::int64_t GameLogUtil::DirectorySize(const std::string& path) {
  const auto placed = ScriptPaths::Place(path, kWho);
  if (!placed) return 0;
  std::error_code code;
  std::int64_t total = 0;
  for (stdfs::directory_iterator it(placed->full, code), end; !code && it != end; it.increment(code)) {
    std::error_code entryCode;
    if (it->is_regular_file(entryCode)) total += static_cast<std::int64_t>(it->file_size(entryCode));
  }
  return total;
}

bool GameLogUtil::SendFileToServer(const std::string& id, const std::string& url, const std::string& account,
                                   const std::string& filepath, const std::string& /*fieldname*/, std::int64_t start,
                                   std::int64_t end) {
  if (LogUpload::RangeIsValid(start, end) &&
      LogUpload::UploadFileName(filepath) == LogUpload::UploadFileName(mLastFileName))
    CloseLogFile();
  auto bytes = LogUpload::ReadRange(filepath, start, end, false);
  if (!bytes) return false;
  LogUpload::StartJson(id, url, account, *bytes);
  return true;
}

bool GameLogUtil::SendFileSegmentToServer(const std::string& id, const std::string& url, const std::string& filepath,
                                          std::int64_t start, std::int64_t end, const std::string& fieldname) {
  if (LogUpload::RangeIsValid(start, end) &&
      LogUpload::UploadFileName(filepath) == LogUpload::UploadFileName(mLastFileName))
    CloseLogFile();
  auto bytes = LogUpload::ReadRange(filepath, start, end, true);
  if (!bytes) return false;
  LogUpload::StartMultipart(id, url, filepath, fieldname, std::move(*bytes));
  return true;
}
