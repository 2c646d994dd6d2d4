/*
 * Brings the preference file to its current name and then opens it. Open makes the folder, lets
 * MoveOlderStore rename a store left under the older name, and hands the path to the preference
 * engine. Each step runs only when the one before it succeeded.
 */
#include "core/PreferenceStore.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/fs/fs.h"
#include "engine/log/log.h"
#include "engine/prefs/prefs.h"
#include "log/PersistentDataMgr.h"

namespace PreferenceStore {

namespace {

namespace stdfs = std::filesystem;

stdfs::path WithSuffix(const stdfs::path& file, const char* suffix) { return stdfs::path(file.string() + suffix); }

// The journal goes first: a crash between the two renames leaves the main
// file under the old name, which the next start moves after it.
bool MoveOlderStore(const stdfs::path& older, const stdfs::path& file) {
  std::error_code code;
  // True also when there is nothing to move. An existing new file wins, and an older store beside
  // it then stays untouched.
  if (stdfs::exists(file, code) || !stdfs::exists(older, code)) return true;
  const stdfs::path olderJournal = WithSuffix(older, "-wal");
  if (stdfs::exists(olderJournal, code)) {
    stdfs::rename(olderJournal, WithSuffix(file, "-wal"), code);
    if (code) {
      kelvo::Log::Error("PreferenceStore: cannot move " + olderJournal.string() + ": " + code.message());
      return false;
    }
  }
  stdfs::remove(WithSuffix(older, "-shm"), code);  // an index SQLite rebuilds
  stdfs::rename(older, file, code);
  if (code) {
    kelvo::Log::Error("PreferenceStore: cannot move " + older.string() + " to " + file.string() + ": " +
                      code.message());
    return false;
  }
  kelvo::Log::Info("PreferenceStore: moved the preferences from " + older.string() + " to " + file.string());
  return true;
}

}  // namespace

bool Open() {
  const stdfs::path file = PersistentDataMgr::preferenceFile();
  std::string error;
  if (!kelvo::fs::EnsureDirectory(file.parent_path(), &error)) {
    kelvo::Log::Error("PreferenceStore: " + error);
    return false;
  }
  // Has to run before Prefs::Open: once a file exists under the new name, MoveOlderStore leaves
  // the older store where it is.
  if (!MoveOlderStore(file.parent_path() / kOlderFileName, file)) return false;
  return kelvo::Prefs::Open(file);
}

}  // namespace PreferenceStore
