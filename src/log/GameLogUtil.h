#pragma once
// The scripts' log file writer and small file operations. Lines go to one
// open file at a time (root + file name, joined as text, so the root ends
// with a separator); switching names closes the previous file. Every path is
// confined to the app's data and cache folders (ScriptPaths): a refused path
// is an error log line and a false or empty result. Deletes never follow a
// symlink and never delete a root. A move or delete of the open log file
// closes it first. Class-wide state, main thread only.

#include <cstdint>
#include <cstdio>
#include <string>

class GameLogUtil {
 public:
  static void SetRootPath(std::string root) { mRootPath = std::move(root); }
  static const std::string& RootPath() { return mRootPath; }

  // Appends `content` and a line end to root + `file`, flushed at once.
  static void Write(const std::string& file, const std::string& content);
  static void CloseLogFile();
  // Length of root + `file` (the open file's current length); -1 when the
  // file is missing or its path refused.
  static std::int64_t GetFileLength(const std::string& file);

  static bool FileMove(const std::string& from, const std::string& to);
  static bool FileDelete(const std::string& path);
  static bool FileExists(const std::string& path);
  static bool DirectoryCreate(const std::string& path);
  static bool DirectoryExist(const std::string& path);
  static bool DirectoryDelete(const std::string& path, bool recursive);
  // Sum of the lengths of the files directly inside (subfolders not counted).
  static std::int64_t DirectorySize(const std::string& path);

  // JSON upload of the bytes [start, end) of `filepath`; `fieldname` is not used.
  static bool SendFileToServer(const std::string& id, const std::string& url, const std::string& account,
                               const std::string& filepath, const std::string& fieldname, std::int64_t start,
                               std::int64_t end);
  // Multipart upload of the bytes [start, end) of `filepath`.
  static bool SendFileSegmentToServer(const std::string& id, const std::string& url, const std::string& filepath,
                                      std::int64_t start, std::int64_t end, const std::string& fieldname);

  // The open file's name relative to the root (empty when none is open).
  static const std::string& LastFileName() { return mLastFileName; }

 private:
  // Closes the open file when `fullPath` names it.
  static void CloseIfOpen(const std::string& fullPath);

  static inline std::FILE* mLogFile = nullptr;
  static inline std::string mLastFileName;
  static inline std::string mOpenPath;  // the confined full path of the open file
  static inline std::string mRootPath;
};
