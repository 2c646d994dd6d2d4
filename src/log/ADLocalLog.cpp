/*
 * Collects log lines in memory, appends them in batches to a local store under the cache folder,
 * and uploads whole files or slices of them. Awake has to come first, since it sets the base path,
 * the store and the enabled flag that buffering and flushing depend on. A segment upload turns a
 * timestamp into a local day name, gets an interval from the store, then reads that range and
 * starts a multipart send.
 */
#include "log/ADLocalLog.h"

#include <ctime>
#include <filesystem>

#include "base/Logger.h"
#include "base/ScriptPaths.h"
#include "engine/app/application.h"
#include "engine/time/time.h"
#include "log/CommonUtils.h"
#include "log/LogUpload.h"

namespace {

std::tm LocalTime(std::time_t instant) {
  std::tm local{};
  localtime_r(&instant, &local);
  return local;
}

// The pattern with every "{index}" replaced by the percent-encoded value,
// literally (a value containing "{1}" is not expanded again).
std::string FillPattern(const std::string& pattern, const std::string& first, const std::string& second) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // In "u={0}&d={1}" the first token matches at index 2; the added 2 plus the loop's own step
    // resume at index 5, the "&".
    if (pattern.compare(i, 3, "{0}") == 0) {
      out += CommonUtils::EscapeURL(first);
      i += 2;
    } else if (pattern.compare(i, 3, "{1}") == 0) {
      out += CommonUtils::EscapeURL(second);
      i += 2;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

}  // namespace

void ADLocalLog::Awake() {
  Instance = this;
  // Only the fallback gets a slash added, so a configured cacheFolder must already end in one:
  // "/data" would give "/dataLogicLog/".
  std::string root = cacheFolder.empty() ? kelvo::Application::temporaryCacheFolder() + "/" : cacheFolder;
  basePath = root + "LogicLog/";
  recordFilePath = basePath + LocalLogStore::kIndexFileName;
  store_ = std::make_unique<LocalLogStore>(basePath);
  std::string error;
  isEnable = store_->Open(&error);
  if (!isEnable) Logger::Error("ADLocalLog: local logging is off: " + error);
}

void ADLocalLog::Update() {
  // Unscaled time keeps the flush interval independent of the game's time scale.
  passtime += kelvo::Time::unscaledDeltaTime();
  if (passtime > kFlushSeconds) {
    WriteCache();
    passtime = 0;
  }
}

void ADLocalLog::OnDestroy() {
  // The flush has to precede clearing isEnable, because WriteCache returns early when logging is
  // off.
  WriteCache();
  // A newer instance that has taken over the pointer stays registered when an older one is
  // destroyed.
  if (Instance == this) {
    Instance = nullptr;
    isEnable = false;
  }
}

void ADLocalLog::AddLog(const std::string& content) {
  if (isEnable) caches.push_back(content);
}

void ADLocalLog::WriteCache() {
  if (caches.empty() || !store_ || !isEnable) return;
  // The batch is passed with the time of the flush, not the time of each AddLog.
  store_->Append(caches, LocalTime(std::time(nullptr)));
  caches.clear();
}

std::int64_t ADLocalLog::GetFileLength(const std::string& file) {
  const auto placed = ScriptPaths::TryPlace(basePath + file);
  std::error_code code;
  const auto size = placed ? std::filesystem::file_size(placed->full, code) : 0;
  // -1 marks a path that cannot be placed or a size that cannot be read, so 0 still means an empty
  // file.
  if (!placed || code) return -1;
  return static_cast<std::int64_t>(size);
}

std::optional<std::pair<std::int64_t, std::int64_t>> ADLocalLog::GetTimeInterval(const std::string& filename,
                                                                                 std::int64_t time) const {
  if (!store_) return std::nullopt;
  const std::tm local = LocalTime(static_cast<std::time_t>(time));
  // Seconds are dropped: 14:05:00 and 14:05:59 ask for the same interval.
  return store_->Interval(filename, local.tm_hour, local.tm_min);
}

bool ADLocalLog::SendFileToServer(const std::string& id, const std::string& url, const std::string& filepath,
                                  const std::string& fieldname) {
  std::error_code code;
  const auto size = std::filesystem::file_size(filepath, code);
  return SendFileSegmentToServer(id, url, filepath, 0, code ? 0 : static_cast<std::int64_t>(size), fieldname);
}

bool ADLocalLog::SendFileSegmentToServer(const std::string& id, const std::string& url, const std::string& filepath,
                                         std::int64_t start, std::int64_t end, const std::string& fieldname) {
  auto bytes = LogUpload::ReadRange(filepath, start, end, true);
  if (!bytes) return false;
  LogUpload::StartMultipart(id, url, filepath, fieldname, std::move(*bytes));
  // True means the range was read and the upload started, not that the server accepted it.
  return true;
}

void ADLocalLog::SendSegmentLogFile(const std::string& uid, std::int64_t timestamp) {
  const std::string day = LocalLogStore::DayName(LocalTime(static_cast<std::time_t>(timestamp)));
  // Without a live instance the lookup ends like a missing interval: an error is logged and
  // nothing is sent.
  const auto interval = Instance ? Instance->GetTimeInterval(day, timestamp) : std::nullopt;
  if (!interval) {
    const std::tm local = LocalTime(static_cast<std::time_t>(timestamp));
    Logger::Error("SendSegmentLog Error, not found time=" + LocalLogStore::DayName(local) + " " +
                  LocalLogStore::TimeText(local));
    return;
  }
  const std::string url = FillPattern(logUrl, uid, day);
  Logger::Warning(url);
  if (!SendFileSegmentToServer("SendLog", url, basePath + day, interval->first, interval->second, "txt")) {
    Logger::Error("send log error. local error.");
  }
}
