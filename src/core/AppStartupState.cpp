/*
 * Brings the data inside the install package into the folders the app reads from. OnEnter starts
 * one of two routines: StartCheck unpacks archives and hands over to the update state, while
 * DebugCheck copies loose files and goes straight to the run state. Both compare the package's
 * stamp with the stored one and skip the work when it matches and the folders they need exist.
 * During unpacking the stored stamp is -1 and gets its real value last, so an interrupted run is
 * repeated. The halted flag tells an outer routine that an inner one gave up.
 */
#include "core/AppStartupState.h"

#include <exception>
#include <filesystem>
#include <random>

#include "base/Logger.h"
#include "boot/BootFiles.h"
#include "boot/LocalHotfix.h"
#include "boot/Localizable.h"
#include "boot/VersionFiles.h"
#include "core/AppConst.h"
#include "core/AppData.h"
#include "core/DateTimeText.h"
#include "core/RoderConst.h"
#include "core/Util.h"
#include "core/VarorAdiviz.h"
#include "engine/fs/fs.h"
#include "log/PersistentDataMgr.h"
#include "res/ResourceManager.h"
#include "res/VersionManager.h"
#include "res/ZipUtils.h"
#include "sdk/CrashReporter.h"
#include "ui/MultiLanguageUtil.h"
#include "ui/PanelManager.h"

namespace {

namespace stdfs = std::filesystem;
using LuaFramework::Util;

const std::string kStage = "StartUp:";

bool IsFolder(const std::string& path) {
  std::error_code code;
  // The overload with an error code answers false for a missing or unreadable path instead of
  // throwing.
  return stdfs::is_directory(path, code);
}

// The packaged file's text, or "" when it is missing (desktop: plain files).
std::string ReadPackaged(const stdfs::path& path) {
  std::error_code code;
  // Missing, unreadable and empty files all give "", so callers can treat them as one case.
  if (!stdfs::is_regular_file(path, code)) return "";
  return kelvo::fs::ReadFile(path).value_or("");
}

// A failure the boot goes on after: a crash report and an error line.
void ReportHandled(const std::string& cause, const std::string& where) {
  CrashReporter::ReportException("InitFaild", kStage + LocalDateTimeText() + cause, where);
  Logger::Error(where + ": " + cause);
}

// The number after the message tells the stops apart: 3 is the bundle list copy, 5 a missing
// archive list, 6 an archive list that does not parse and 7 a missing or empty archive.
std::string Fatal(int code) { return std::string(Localizable::InitFaild()) + std::to_string(code); }

}  // namespace

AppStartupState::AppStartupState() : VantorFSMState(Marlo::AppStartup, "AppStartup") {}

bool AppStartupState::IsLuaFolderComplete() { return IsFolder(Util::LuaDirectory()); }
bool AppStartupState::IsBunldeFolderComplete() { return IsFolder(Util::BundleDirectory()); }
bool AppStartupState::IsLanguageFolderComplete() { return IsFolder(Util::LanguageDirectory()); }
// Only the presence of the folders is tested, not their contents. Half-filled folders are caught
// by the stamp instead.
bool AppStartupState::IsFolderComplete() {
  return IsLuaFolderComplete() && IsBunldeFolderComplete() && IsLanguageFolderComplete();
}

void AppStartupState::Fail(const std::string& cause, const std::string& where) {
  // Set before the report, so a routine that checks the flag afterwards does not go on to the next
  // state.
  halted = true;
  BootStage::ReportFailure(kStage, cause, where);
}

void AppStartupState::OnEnter(Marlo::VantorFSMState*) {
  try {
    const LocalChannelData* channel = AppData::ChannelData();
    if (!channel) return;  // the fatal dialog of the channel record is up
    // The download address contains the app version, so the channel record has to be there first.
    VersionManager::SetDownloadURL(RoderConst::CDNFolderURL() + channel->Version + "/");
    PanelManager::getInstance()->CreatePanel(RoderConst::LoadingViewPath, "Loading", false);
    // A local hotfix in a developer build takes the normal path, with archives and the update
    // state.
    const bool debugPath = LuaFramework::AppConst::DebugMode && !LocalHotfix::isLocalHotfix;
    Logger::Log(std::string("AppStartup: ") +
                (debugPath ? "developer build, copying the loose files" : "checking the package's data"));
    routines.Start(debugPath ? DebugCheck() : StartCheck());
  } catch (const std::exception& error) {
    Fail(error.what(), "AppStartupState.OnEnter");
  }
}

kelvo::Routine AppStartupState::StartCheck() {
  try {
    co_await GetAppTimeStamp();
    const int stored = PersistentDataMgr::GetInt(RoderConst::DeviceTimeStampKey, -1);
    // Both tests are needed: the stamp notices a new package, and the folder test notices data
    // deleted while the stamp stayed.
    if (stored == appTimeStamp && IsFolderComplete()) {
      Logger::Log("AppStartup: the package's data is in place (stamp " + std::to_string(appTimeStamp) +
                  "), nothing to extract");
    } else {
      Logger::Log("AppStartup: extracting the package (stamp " + std::to_string(appTimeStamp) + ", stored " +
                  std::to_string(stored) + ")");
      BootStage::LogAppEvent("pj_unzip_start");
      co_await CopyLanguageFile();
      co_await RecoverAppFile();
      // A co_return in the inner routine ends only that routine. Without this check the boot would
      // log the end of the unpacking and enter the update state with incomplete data.
      if (halted) co_return;
      BootStage::LogAppEvent("pj_unzip_end");
    }
    if (VarorAdiviz* root = VarorAdiviz::Instance()) root->ChangeState(Marlo::AppUpdate);
  } catch (const std::exception& error) {
    Fail(error.what(), "AppStartupState.StartCheck");
  }
}

kelvo::Routine AppStartupState::GetAppTimeStamp() {
  const std::string text = ReadPackaged(Util::AppContentPath(false) + "AppVersion.txt");
  std::optional<std::int32_t> stamp;
  std::string error;
  if (VersionFiles::ParseAppTimeStamp(text, stamp, &error)) {
    // Text without a stamp is not an error; appTimeStamp then keeps the value it had.
    if (stamp) appTimeStamp = *stamp;
  } else {
    // A fresh stamp that matches nothing stored: the data is extracted again.
    appTimeStamp = static_cast<std::int32_t>(std::random_device{}() & 0x7fffffff);
    ReportHandled(error, "AppStartupState.GetAppTimeStamp");
  }
  co_await kelvo::NextFrame();
}

kelvo::Routine AppStartupState::CopyLanguageFile() {
  const stdfs::path raw = Util::PackagedLanguageDirectory();
  const stdfs::path target = Util::LanguageDirectory();
  // The list of languages is copied and the cache cleared before the list is asked for, so the
  // loop below works from this package's languages.
  BootFiles::CopyRawAssetToPath(raw / RoderConst::SupportLanguageFileName,
                                target / RoderConst::SupportLanguageFileName);
  co_await kelvo::WaitForEndOfFrame();
  MultiLanguageUtil::ClearCache();
  for (std::string code : MultiLanguageUtil::GetSupportLanguage()) {
    // The loop variable is a copy, so the language list itself is unchanged; "en" gives
    // "CSLocalizable_EN.txt". The cast to unsigned char is needed because toupper is undefined for
    // negative values.
    for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string name = "CSLocalizable_" + code + ".txt";
    const auto source = BootFiles::ConfinedPath(raw, name, "CopyLanguageFile");
    const auto destination = BootFiles::ConfinedPath(target, name, "CopyLanguageFile");
    // The file name contains text taken from the language list. A name that ConfinedPath refuses
    // is skipped, and the other languages are still copied.
    if (!source || !destination) continue;
    BootFiles::CopyRawAssetToPath(*source, *destination);
    co_await kelvo::WaitForEndOfFrame();
  }
}

kelvo::Routine AppStartupState::RecoverAppFile() {
  // The old stamp is withdrawn before any bundle is deleted. If the app is killed from here on,
  // the next start finds -1 and extracts again.
  PersistentDataMgr::SetInt(RoderConst::DeviceTimeStampKey, -1);
  co_await ReleaseAppZipFile();
  if (halted) co_return;
  co_await SaveAppVersionRecord();
}

kelvo::Routine AppStartupState::ReleaseAppZipFile() {
  // Only marks the failure and shows the dialog. A lambda cannot end the routine around it, so
  // each use is followed by a co_return.
  const auto stop = [this](const std::string& text) {
    halted = true;
    VarorAdiviz::AbortErrorHandler(text);
  };
  std::string error;
  // The bundle folder is removed and made anew, so no bundle of an earlier package is left among
  // the new ones.
  if (!kelvo::fs::RemoveRecursive(Util::DataPath(), "AssetBundle", &error) ||
      !kelvo::fs::EnsureDirectory(Util::BundleDirectory(), &error)) {
    throw std::runtime_error("cannot empty the bundle folder: " + error);
  }
  const std::string zipInfo = ReadPackaged(Util::AppContentPath(false) + "ZipInfo.txt");
  if (zipInfo.empty()) {
    stop(Fatal(5));
    co_await kelvo::NextFrame();
    co_return;
  }
  const auto paths = VersionFiles::ParseZipInfo(zipInfo, &error);
  if (!paths) {
    stop(Fatal(6));
    co_await kelvo::NextFrame();
    co_return;
  }
  const std::size_t count = paths->size();
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& p = (*paths)[i];
    if (p.find(".zip") == std::string::npos) continue;
    std::string target;
    // The folder inside the path chooses the target: "zip/ab/x.zip" goes to the bundles and
    // "zip/code/x.zip" to the scripts. The slashes on both sides are part of the match, so
    // "code/x.zip" would be skipped with a warning.
    if (p.find("/ab/") != std::string::npos) {
      target = Util::BundleDirectory();
    } else if (p.find("/code/") != std::string::npos) {
      target = Util::LuaDirectory();
    } else {
      Logger::Warning("[VarorAdiviz.ReleaseAppZipFile]can not recognize the zip type !path = " + p);
      continue;
    }
    // The archive list is read from the package, but its paths stay inside it.
    const auto archive = BootFiles::ConfinedPath(Util::AppContentPath(true), p, "ReleaseAppZipFile");
    std::error_code code;
    // The order of the tests matters: the path may be used only after it is known to hold a value.
    if (!archive || !stdfs::is_regular_file(*archive, code) || stdfs::file_size(*archive, code) == 0) {
      stop(Fatal(7) + ">>" + p);
      co_await kelvo::NextFrame();
      co_return;
    }
    const DecompressReturnCode result = ZipUtils::DecompressFileGZip(archive->string(), target);
    if (result != DecompressReturnCode::OK) {
      halted = true;
      VarorAdiviz::DecompressErrorHandler(result, "UnzipSFile:" + p);
      co_await kelvo::NextFrame();
      co_return;
    }
    // Skipped paths count as well, so the third of four listed paths reports 0.75 whether or not
    // the first two were unpacked.
    const float progress = static_cast<float>(i + 1) / static_cast<float>(count);
    Logger::Log("AppStartup: unpacked " + std::to_string(i + 1) + "/" + std::to_string(count) + " " + p);
    VarorAdiviz::UpdateProgress(Localizable::GetGameStateStr(Marlo::AppStartup), progress);
    // Unpacking blocks until an archive is done; giving up the frame here lets the new progress be
    // drawn between archives.
    co_await kelvo::NextFrame();
  }
  // The package's bundle list becomes the list in force.
  const std::string info = Util::GetBundleLocalPathByName(RoderConst::ServerInfoBundleName);
  const std::string local = Util::GetBundleLocalPathByName(RoderConst::LocalInfoBundleName);
  const auto bytes = kelvo::fs::ReadFile(info, &error);
  // The copy replaces the local list as a whole, so a failure does not leave a half-written one,
  // and the package's own list stays beside it.
  if (!bytes || !kelvo::fs::AtomicReplace(local, *bytes, &error)) {
    stop(Fatal(3));
    ReportHandled("cannot copy Info to Info_Local: " + error, "AppStartupState.ReleaseAppZipFile");
    co_await kelvo::NextFrame();
    co_return;
  }
  // Reached only when every recognized archive was unpacked and the local list was replaced.
  BootStage::PutBundleIndexInForce();
}

kelvo::Routine AppStartupState::SaveAppVersionRecord() {
  // The try block covers the version record alone. The revision and the stamp below it are written
  // even when the record failed, so the boot goes on without it.
  try {
    std::string error;
    const auto lua = VersionFiles::ParseFileList(
        ReadPackaged(Util::AppContentPath(false) + "zip/code/" + RoderConst::LuaVersionFileName), &error);
    if (!lua) throw std::runtime_error("the packaged Lua list: " + error);
    // The Lua list is a plain packaged file, but the bundle list sits inside a bundle that
    // ReleaseAppZipFile has just unpacked, so this routine must run after it.
    const std::string bundleText = Marlo::ResourceManager::LoadTextAssetBundle(
        Util::GetBundleLocalPathByName(RoderConst::ServerInfoBundleName), "BundleVersion");
    const auto bundles = VersionFiles::ParseFileList(bundleText, &error);
    if (!bundles) throw std::runtime_error("the packaged bundle list: " + error);
    const auto record = VersionFiles::VersionRecord::FromLists(*lua, *bundles, &error);
    if (!record) throw std::runtime_error(error);
    if (!record->Save(Util::GetKelvoBundleLocalPath(RoderConst::LocalFileVersionName), &error)) {
      throw std::runtime_error(error);
    }
  } catch (const std::exception& error) {
    // The update then counts every file as changed.
    ReportHandled(error.what(), "AppStartupState.SaveAppVersionRecord");
  }
  // The revision first: a kill between the two writes leaves the stamp at -1,
  // so the next start extracts again instead of trusting a newer revision.
  const LocalChannelData* channel = AppData::ChannelData();
  PersistentDataMgr::SetInt(RoderConst::SvnVersionKey, channel ? channel->Svn : 0);
  PersistentDataMgr::SetInt(RoderConst::DeviceTimeStampKey, appTimeStamp);
  Logger::Log("AppStartup: extraction done, revision " + std::to_string(channel ? channel->Svn : 0));
  co_await kelvo::NextFrame();
}

kelvo::Routine AppStartupState::DebugCheck() {
  try {
    co_await GetAppTimeStamp();
    const int stored = PersistentDataMgr::GetInt(RoderConst::DeviceTimeStampKey, -1);
    // Unlike StartCheck, this test leaves out the bundle folder, so a missing one does not cause a
    // new copy.
    if (!(stored == appTimeStamp && IsLuaFolderComplete() && IsLanguageFolderComplete())) {
      co_await CopyLanguageFile();
      VarorAdiviz::UpdateProgress(Localizable::GetGameStateStr(Marlo::AppStartup), -1);
      const stdfs::path app = Util::AppContentPath(false);
      const stdfs::path data = Util::DataPath();
      std::string error;
      if (!kelvo::fs::EnsureDirectory(data, &error)) throw std::runtime_error(error);
      BootFiles::CopyRawAssetToPath(app / "files.txt", data / "files.txt");
      const std::string list = kelvo::fs::ReadFile(data / "files.txt").value_or("");
      for (const std::string& line : BootFiles::ReadCopyList(list)) {
        // Each line is confined twice, once under the package and once under the data folder, and
        // is copied only when both paths are accepted.
        const auto source = BootFiles::ConfinedPath(app, line, "DebugCheck");
        const auto destination = BootFiles::ConfinedPath(data, line, "DebugCheck");
        if (source && destination) BootFiles::CopyRawAssetToPath(*source, *destination);
      }
      co_await kelvo::WaitForSeconds(0.05);
      Logger::Log("手机测试版：复制本地文件完成");
      // Stored after the last copy, so when a new package's copy is cut short the old stamp
      // remains and the next start copies again.
      PersistentDataMgr::SetInt(RoderConst::DeviceTimeStampKey, appTimeStamp);
    }
    // This path never enters the update state, so the version manager is initialized here before
    // the scripts start.
    co_await VersionManager::Instance()->Init();
    if (VarorAdiviz* root = VarorAdiviz::Instance()) root->ChangeState(Marlo::AppRun);
  } catch (const std::exception& error) {
    Fail(error.what(), "AppStartupState.DebugCheck");
  }
}
