// The JSON records a content server or an install package hands the shell
// (hot-update info, file lists, the local version record, "AppVersion.txt",
// "ZipInfo.txt"): any text gives a record or nothing, never a crash; what is
// read back writes out and reads again to the same record.

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "boot/HotUpdateData.h"
#include "boot/VersionFiles.h"

namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

void FileLists(const std::string& text) {
  const auto list = VersionFiles::ParseFileList(text);
  if (!list) return;
  for (const FileVersionStruct& entry : *list) (void)entry.SizeMB();
  const auto again = VersionFiles::ParseFileList(VersionFiles::WriteFileList(*list));
  Require(again && *again == *list);
}

void VersionRecord(const std::string& text) {
  const auto record = VersionFiles::VersionRecord::Parse(text);
  if (!record) return;
  const auto again = VersionFiles::VersionRecord::Parse(record->ToJson());
  Require(again && again->entries() == record->entries());
}

void AppVersionAndZipInfo(const std::string& text) {
  std::optional<std::int32_t> stamp;
  if (VersionFiles::ParseAppTimeStamp(text, stamp) && stamp) {
    std::optional<std::int32_t> again;
    Require(VersionFiles::ParseAppTimeStamp(VersionFiles::WriteAppVersion(*stamp), again) && again == stamp);
  }
  if (const auto paths = VersionFiles::ParseZipInfo(text)) {
    Require(VersionFiles::ParseZipInfo(VersionFiles::WriteZipInfo(*paths)) == paths);
  }
}

void HotUpdateInfo(const std::string& text) {
  if (const auto info = HotUpdateData::FromJson(text)) {
    (void)info->ToString();
    (void)info->GetBundlePath();
    (void)info->GetLuaPath();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  FileLists(text);
  VersionRecord(text);
  AppVersionAndZipInfo(text);
  HotUpdateInfo(text);
  return 0;
}
