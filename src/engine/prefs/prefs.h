#pragma once
// Stored preferences: a small typed key-value store kept in one SQLite file.
// Each key holds one value of one type (int, float or string); setting a key
// with another type replaces the old value. Reading a key as another type
// than it holds gives the default. Every set is committed at once, so a
// crash loses nothing that was set. Safe to call from any thread.
//
// The player opens the file at start (Open) and closes it at exit; until then
// reads give defaults and writes are refused with an error log line.

#include <filesystem>
#include <string>
#include <string_view>

namespace kelvo {

class Prefs {
 public:
  // Opens (creating when missing) the database file; closes a previous one.
  // Its folder must exist. False with an error log line on failure.
  static bool Open(const std::filesystem::path& file);
  static void Close();
  static bool IsOpen();

  static int GetInt(std::string_view key, int defaultValue = 0);
  static float GetFloat(std::string_view key, float defaultValue = 0.0f);
  static std::string GetString(std::string_view key, std::string_view defaultValue = {});

  // False (with an error log line) when the store is closed or the write fails.
  static bool SetInt(std::string_view key, int value);
  static bool SetFloat(std::string_view key, float value);
  static bool SetString(std::string_view key, std::string_view value);

  static bool HasKey(std::string_view key);
  static bool DeleteKey(std::string_view key);
  static bool DeleteAll();
  // Every set is already committed; Save checkpoints the journal so the main
  // file holds everything. False when the store is closed.
  static bool Save();
};

}  // namespace kelvo
