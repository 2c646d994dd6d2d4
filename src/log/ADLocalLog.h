#pragma once
// The local log recorder, a component on the root object: lines the scripts
// add are buffered and appended every 2 seconds (and once more when the
// component goes) to one file per local day under basePath, with an hour
// index so an upload can send the hour or two around a moment instead of the
// whole day (LocalLogStore). An unwritable folder leaves it disabled: lines
// are dropped. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "log/LocalLogStore.h"

class ADLocalLog : public kelvo::Behaviour {
 public:
  static constexpr float kFlushSeconds = 2.0f;

  // The folder basePath is made under ("LogicLog/" is appended); the root
  // object sets it to the framework's temporary cache folder before it adds
  // the component. Empty: the engine's temporary cache folder.
  static inline std::string cacheFolder;

  static inline ADLocalLog* Instance = nullptr;
  static inline bool isEnable = false;
  static inline std::string logUrl;  // {0} = user id, {1} = day file name
  static inline std::string basePath;
  static inline std::string recordFilePath;
  static inline std::vector<std::string> caches;

  static void AddLog(const std::string& content);
  static bool IsCanLog() { return isEnable; }
  // Length of basePath + `file`; -1 when it is missing or its path refused.
  static std::int64_t GetFileLength(const std::string& file);
  // The byte range of the day file `filename` around `time` (seconds since
  // 1970, read in local time).
  std::optional<std::pair<std::int64_t, std::int64_t>> GetTimeInterval(const std::string& filename,
                                                                       std::int64_t time) const;
  static bool SendFileToServer(const std::string& id, const std::string& url, const std::string& filepath,
                               const std::string& fieldname);
  static bool SendFileSegmentToServer(const std::string& id, const std::string& url, const std::string& filepath,
                                      std::int64_t start, std::int64_t end, const std::string& fieldname);
  static void SendSegmentLogFile(const std::string& uid, std::int64_t timestamp);

  // Writes the buffered lines now (what the 2-second tick does).
  void WriteCache();
  const LocalLogStore* store() const { return store_.get(); }

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  std::unique_ptr<LocalLogStore> store_;
  float passtime = 0;
};
