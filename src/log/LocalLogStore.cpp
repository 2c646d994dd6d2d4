/*
 * Writes log lines to one file per day and remembers, for each hour, the byte offset at which that
 * hour's lines begin. Open must come first, because it makes the folder and loads the saved
 * offsets into records_. Append saves the offset of a new hour before it writes the batch, and
 * Interval later turns those offsets into a byte range. records_ is the working copy from which
 * SaveIndex rewrites the entire index; lastDay_ and lastHour_ let Append leave the index alone
 * while the hour stays the same.
 */
#include "log/LocalLogStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "base/Logger.h"
#include "engine/fs/fs.h"

namespace {

namespace stdfs = std::filesystem;
using Json = nlohmann::json;

// The check is strict, so an index of exactly 16777216 bytes is still read; anything larger is
// treated like a corrupt one and never loaded into memory.
constexpr std::uintmax_t kIndexSizeCap = 16u * 1024 * 1024;

std::string ErrnoText(const std::string& what, const stdfs::path& path) {
  return what + " \"" + path.string() + "\": " + std::strerror(errno);
}

// write() may take fewer bytes than offered, so the loop resumes at `done`, and a call interrupted
// by a signal is repeated. On failure errno still belongs to the failed write, which Append relies
// on for its message.
bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// An hour key of the index: a whole number 0..23 written as text.
std::optional<int> HourKey(const std::string& key) {
  // Two digits at most keep the sum below 100, so it cannot overflow. "7" and "07" both give 7,
  // while "24", "-1" and "" are refused.
  if (key.empty() || key.size() > 2) return std::nullopt;
  int hour = 0;
  for (char c : key) {
    if (c < '0' || c > '9') return std::nullopt;
    hour = hour * 10 + (c - '0');
  }
  if (hour > 23) return std::nullopt;
  return hour;
}

}  // namespace

LocalLogStore::LocalLogStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::string LocalLogStore::DayName(const std::tm& time) {
  char text[64];
  // tm_year counts from 1900 and tm_mon from 0, so 124, 2 and 5 give "20240305".
  std::snprintf(text, sizeof text, "%04d%02d%02d", time.tm_year + 1900, time.tm_mon + 1, time.tm_mday);
  return text;
}

std::string LocalLogStore::TimeText(const std::tm& time) {
  char text[64];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.tm_hour, time.tm_min, time.tm_sec);
  return text;
}

bool LocalLogStore::Open(std::string* error) {
  if (!kelvo::fs::EnsureDirectory(folder_, error)) return false;
  // The probe has a name of its own, so testing the folder never touches the real index.
  const stdfs::path probe = folder_ / (std::string(kIndexFileName) + "_t");
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (error) *error = ErrnoText("cannot write", probe);
    return false;
  }
  ::close(fd);
  ::unlink(probe.c_str());
  LoadIndex();
  return true;
}

void LocalLogStore::LoadIndex() {
  records_.clear();
  std::error_code code;
  const stdfs::path file = IndexFile();
  // No index is the normal state of a new folder, so it gives empty records without an error line.
  if (!stdfs::exists(file, code)) return;
  const auto size = stdfs::file_size(file, code);
  std::string reason;
  std::optional<std::string> text;
  if (code || size > kIndexSizeCap) {
    reason = "unreadable or larger than 16 MiB";
  } else {
    text = kelvo::fs::ReadFile(file, &reason);
  }
  if (text) {
    try {
      const Json document = Json::parse(*text);
      if (!document.is_object()) throw std::runtime_error("not a JSON object");
      for (const auto& [day, hours] : document.items()) {
        if (!hours.is_object()) throw std::runtime_error("the entry of a day is not an object");
        // This creates the day even when it holds no hours, which is a state Append itself can
        // save.
        DayRecords& records = records_[day];
        for (const auto& [hourText, position] : hours.items()) {
          const auto hour = HourKey(hourText);
          if (!hour || !position.is_number_integer() || position.get<std::int64_t>() < 0)
            throw std::runtime_error("a record is not an hour with a byte position");
          records[*hour] = position.get<std::int64_t>();
        }
      }
      return;
    } catch (const std::exception& problem) {
      reason = problem.what();
    }
  }
  // Days read before the fault are dropped too, so the index in memory is either complete or
  // empty.
  records_.clear();
  Logger::Error("ADLocalLog: the hour index \"" + file.string() + "\" is corrupt (" + reason +
                "); starting with an empty index");
}

bool LocalLogStore::SaveIndex() {
  Json document = Json::object();
  for (const auto& [day, hours] : records_) {
    Json entry = Json::object();
    // JSON object keys are text: hour 7 is saved as "7", and HourKey turns it back on loading.
    for (const auto& [hour, position] : hours) entry[std::to_string(hour)] = position;
    document[day] = std::move(entry);
  }
  std::string error;
  Reached("index save");
  // By default dump throws on invalid UTF-8; the replace handler substitutes a replacement
  // character instead.
  if (!kelvo::fs::AtomicReplace(IndexFile(), document.dump(-1, ' ', false, Json::error_handler_t::replace), &error)) {
    Logger::Error("ADLocalLog: cannot save the hour index: " + error);
    return false;
  }
  Reached("index saved");
  return true;
}

bool LocalLogStore::Append(const std::vector<std::string>& lines, const std::tm& now) {
  if (lines.empty()) return true;
  const std::string day = DayName(now);
  const stdfs::path file = DayFile(day);
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    Logger::Error("ADLocalLog: " + ErrnoText("cannot open", file));
    return false;
  }
  struct stat info {};
  // The size is taken before anything is written, so it is the offset at which this batch's time
  // line will start.
  const std::int64_t length = ::fstat(fd, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0;

  if (day != lastDay_) {
    lastDay_ = day;
    lastHour_ = -1;  // the same hour of a new day is a new record
    // After a restart lastDay_ is empty although the day may already be in the loaded index; then
    // no extra save is needed here.
    if (records_.find(day) == records_.end()) {
      records_[day];
      SaveIndex();
    }
  }
  if (now.tm_hour != lastHour_) {
    lastHour_ = now.tm_hour;
    // emplace keeps a position that is already recorded. If hour 14 began at 500 and the app
    // restarts at 14:30 with 900 bytes in the file, the record stays 500; assigning 900 would cut
    // the earlier lines out of Interval's range.
    records_[day].emplace(now.tm_hour, length);
    SaveIndex();
  }

  // The batch is joined in one buffer so that its time line and its lines are offered to the file
  // in a single write.
  std::string batch = TimeText(now) + "\n";
  for (const std::string& line : lines) batch += line + "\n";
  Reached("append");
  const bool written = WriteAll(fd, batch);
  // The text is built before close(), which may change errno.
  const std::string writeError = written ? "" : ErrnoText("cannot write", file);
  ::close(fd);
  Reached("appended");
  if (!written) Logger::Error("ADLocalLog: " + writeError);
  return written;
}

// With records 9→0, 10→400 and 12→900, the moment 10:05 gives 0 to 900 and 10:30 gives 400 to 900,
// because hour 11 has no record.
std::optional<std::pair<std::int64_t, std::int64_t>> LocalLogStore::Interval(const std::string& day, int hour,
                                                                             int minute) const {
  const auto entry = records_.find(day);
  const DayRecords empty;
  const DayRecords& records = entry == records_.end() ? empty : entry->second;

  int startHour = hour;
  // Hour 0 has no predecessor here: -1 is never a recorded hour, so the range does not reach into
  // the previous day's file.
  if (minute <= 10 && records.count(hour - 1)) startHour = hour - 1;
  const auto start = records.find(startHour);
  if (start == records.end()) {
    Logger::Warning("GetTimeInterval error. not found hour=" + std::to_string(startHour));
    return std::nullopt;
  }
  const int endHour = hour + (minute >= 50 ? 1 : 0);
  // upper_bound skips endHour itself, so that hour is covered in full. At 23:50 endHour is 24,
  // nothing follows, and the range runs to the file's end.
  const auto after = records.upper_bound(endHour);
  std::int64_t end = 0;
  if (after != records.end()) {
    end = after->second;
  } else {
    std::error_code code;
    const auto size = stdfs::file_size(DayFile(day), code);
    end = code ? 0 : static_cast<std::int64_t>(size);
  }
  return std::make_pair(start->second, end);
}
