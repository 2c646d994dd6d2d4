#pragma once
// The small text files the boot and the hot update speak in:
// * file lists ("Lua_MD5", "BundleVersion"): a JSON array of entries
//   {"name", "md5", "size"}; the size is megabytes as text ("1.500");
// * the local version record "Info_Version": file name -> digest, written
//   compactly in the order the entries were added;
// * the packaged "AppVersion.txt" (string values; "timestamp" holds the
//   package build's stamp) and "ZipInfo.txt" (an array of archive paths).
// Readers never throw: a text of the wrong shape gives nothing (or false)
// with the reason in `error`. Plain functions; any thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

// A whole number as JSON writers put it: an integer, a number with a zero
// fraction ("123.0") or a decimal text ("123"); nothing for anything else or
// a value outside 32 bits.
std::optional<std::int32_t> WholeNumber32(const nlohmann::json& value);

struct FileVersionStruct {
  std::string name;  // relative to its folder, without ".zip"
  std::string md5;   // compared only for equality
  std::string size;  // megabytes, decimal text

  FileVersionStruct() = default;
  // Stores `size` with three decimals ("0.000"), whatever the locale.
  FileVersionStruct(std::string name, std::string md5, float size);

  // The size in megabytes; 0 for an empty or unreadable text.
  float SizeMB() const;
  bool operator==(const FileVersionStruct&) const = default;
};

namespace VersionFiles {

// A JSON array of entries with string "name" and "md5"; "size" may be missing
// (then "") and is a string or a number.
std::optional<std::vector<FileVersionStruct>> ParseFileList(const std::string& text, std::string* error = nullptr);
std::string WriteFileList(const std::vector<FileVersionStruct>& list);

// The local version record, name -> digest in insertion order.
class VersionRecord {
 public:
  // Adds or replaces; a new name goes to the end.
  void Set(const std::string& name, const std::string& md5);
  // Adds a name that must be new; false when it is there already.
  bool AddNew(const std::string& name, const std::string& md5);
  const std::string* Find(const std::string& name) const;
  bool Erase(const std::string& name);
  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }

  // "" and a missing file are an empty record; other text must be a JSON
  // object of strings.
  static std::optional<VersionRecord> Parse(const std::string& text, std::string* error = nullptr);
  static std::optional<VersionRecord> Load(const std::filesystem::path& file, std::string* error = nullptr);
  // Compact JSON: no blanks, no line breaks.
  std::string ToJson() const;
  // Replaces the file atomically.
  bool Save(const std::filesystem::path& file, std::string* error = nullptr) const;

  // The record of a first run: the Lua list's entries, then the bundle
  // list's. A name in both (or twice in one) fails.
  static std::optional<VersionRecord> FromLists(const std::vector<FileVersionStruct>& lua,
                                                const std::vector<FileVersionStruct>& bundles,
                                                std::string* error = nullptr);

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

// The "timestamp" of "AppVersion.txt": a value when present, nothing when the
// key is missing; false (error set) when the text is not a JSON object or
// the stamp is not a whole 32-bit number (WholeNumber32). Other members are
// ignored whatever their type.
bool ParseAppTimeStamp(const std::string& text, std::optional<std::int32_t>& stamp, std::string* error = nullptr);
std::string WriteAppVersion(std::int32_t stamp);

// "ZipInfo.txt": a JSON array of strings.
std::optional<std::vector<std::string>> ParseZipInfo(const std::string& text, std::string* error = nullptr);
std::string WriteZipInfo(const std::vector<std::string>& paths);

}  // namespace VersionFiles
