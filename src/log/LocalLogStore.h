#pragma once
// The files behind ADLocalLog: one log file per local day ("yyyyMMdd") and
// the hour index "AllLogFileRecord" (JSON: day → hour → the day file's length
// before the first write within that hour).
//
// Crash safety: the index is replaced atomically and always saved before the
// lines it points at are appended, and one batch of lines goes to the day
// file in one append, so a kill at any step leaves the old state or the new
// one: every recorded position lies at the start of a time line within the
// file. Main thread only.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class LocalLogStore {
 public:
  using DayRecords = std::map<int, std::int64_t>;  // hour → byte position
  using HourIndex = std::map<std::string, DayRecords>;
  static constexpr const char* kIndexFileName = "AllLogFileRecord";

  // Tests stop the process at named steps of a write ("index saved",
  // "appended") to check what survives.
  static inline void (*writePoint)(const char* step) = nullptr;

  explicit LocalLogStore(std::filesystem::path folder);

  // Creates the folder, proves it writable with a probe file and reads the
  // index (a corrupt one is replaced by an empty index with a log line).
  // False, with the reason in `error`, when the folder cannot be written.
  bool Open(std::string* error);

  // Appends the time line and `lines` to the day file of `now` (local
  // time), recording the hour's start in the index first. False with a log
  // line when the file cannot be written.
  bool Append(const std::vector<std::string>& lines, const std::tm& now);

  // The byte range of `day`'s file that covers the moment hour:minute: from
  // the start of its hour (the previous recorded hour in its first ten
  // minutes) to the start of the first recorded hour after its end (the next
  // hour in its last ten minutes), or the file's end.
  std::optional<std::pair<std::int64_t, std::int64_t>> Interval(const std::string& day, int hour, int minute) const;

  const HourIndex& index() const { return records_; }
  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path DayFile(const std::string& day) const { return folder_ / day; }
  std::filesystem::path IndexFile() const { return folder_ / kIndexFileName; }

  static std::string DayName(const std::tm& time);   // yyyyMMdd
  static std::string TimeText(const std::tm& time);  // HH:mm:ss

 private:
  void LoadIndex();
  bool SaveIndex();
  static void Reached(const char* step) {
    if (writePoint) writePoint(step);
  }

  std::filesystem::path folder_;
  std::string lastDay_;
  int lastHour_ = -1;
  HourIndex records_;
};
