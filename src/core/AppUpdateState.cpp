/*
 * Runs the version check of an app start and carries out what it decides: a new app package, a
 * data update, or straight on to the run state. One routine fetches the update info, has its
 * signature checked and hands the decision to a switch. A data update then goes step by step
 * through callbacks: Lua list, bundle list, download, apply, with the plan and the local version
 * record as shared state. Files are put in place before the record names them, and the server's
 * bundle list comes into force after the last file is recorded. A fatal problem sets a flag that
 * keeps further files from starting.
 */
#include "core/AppUpdateState.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <memory>

#include "base/FloatText.h"
#include "base/Logger.h"
#include "boot/ContentSignature.h"
#include "boot/HotUpdateData.h"
#include "boot/LocalHotfix.h"
#include "boot/Localizable.h"
#include "boot/TipsManager.h"
#include "core/AppData.h"
#include "core/BuildSettings.h"
#include "core/DateTimeText.h"
#include "core/RoderConst.h"
#include "core/Util.h"
#include "core/VarorAdiviz.h"
#include "engine/app/application.h"
#include "engine/digest/digest.h"
#include "engine/fs/fs.h"
#include "engine/time/time.h"
#include "engine/web/download_file.h"
#include "engine/web/web_request.h"
#include "log/PersistentDataMgr.h"
#include "net/http/VantorHttpClient.h"
#include "net/utils/NetWorkUtils.h"
#include "res/ResourceManager.h"
#include "res/VersionManager.h"
#include "res/ZipUtils.h"
#include "sdk/CrashReporter.h"
#include "sdk/NativeToolkit.h"

#include <nlohmann/json.hpp>

namespace {

namespace stdfs = std::filesystem;
using LuaFramework::Util;

const std::string kStage = "Update:";

void Progress(int step) { VarorAdiviz::UpdateProgress(Localizable::GetVersionCheckStr(step), -1); }

// An empty key switches signature checks off: CheckSignature then accepts at once, and
// CheckResInfo does not read its archive back for checking.
std::string PublicKey() { return BuildSettings::Get("ContentPublicKey"); }

std::string Megabytes(float size) { return FixedText(size, 2) + " MB"; }

// True for the local network alone. A carrier connection and no connection at all both give false,
// so CheckDownload then asks before a larger download.
bool OnWifi() {
  return kelvo::Application::internetReachability() == kelvo::NetworkReachability::ReachableViaLocalAreaNetwork;
}

// Bounds a small request in three ways: total time, connect time and a minimum speed. It serves
// the info, signature and package length requests; file transfers go through ReLoadRes instead.
void ApplyDeadlines(kelvo::WebRequest& request, long totalMs) {
  request.SetTimeoutMs(totalMs);
  request.SetConnectTimeoutMs(VarorAdiviz::BootConnectTimeoutMs);
  request.SetLowSpeedAbort(VarorAdiviz::BootLowSpeedBytesPerSecond, VarorAdiviz::BootLowSpeedSeconds);
}

// The MD5 of a stored file, read in blocks; nothing when it cannot be read.
std::optional<std::string> Md5OfFile(const stdfs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  kelvo::digest::Md5 md5;
  std::vector<char> block(256 * 1024);
  // The last read normally comes up short and ends the loop, so gcount, not the block size, says
  // how much to hash. A file of 300 KiB is hashed as 262144 and then 45056 bytes.
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    md5.Update(std::string_view(block.data(), static_cast<std::size_t>(in.gcount())));
  }
  // Reaching the end of the file is the normal way out; bad() means a real read error, after which
  // the digest would cover only part of the file.
  if (in.bad()) return std::nullopt;
  return md5.FinishHex();
}

// Removes one stored file (a kill-trial point) and says whether it is gone.
bool RemoveStored(const stdfs::path& file) {
  std::error_code code;
  // The status is taken of the link itself, so a dangling link is still removed. A file that is
  // already absent counts as success, which lets callers repeat a removal.
  if (!stdfs::exists(stdfs::symlink_status(file, code))) return true;
  kelvo::fs::DurableWritePoint("remove", file.native());
  stdfs::remove(file, code);
  if (code) Logger::Error("AppUpdate: cannot remove " + file.string() + ": " + code.message());
  return !code;
}

}  // namespace

AppUpdateState::AppUpdateState() : VantorFSMState(Marlo::AppUpdate, "AppUpdate") {}

AppUpdateState::~AppUpdateState() {
  // The handler captures this and must not outlive the state. OnLeave sets the token back to 0, so
  // this acts only when the state is destroyed without having been left.
  if (detectionToken != 0)
    Marlo::Net::VantorHttpClient::getInstance()->ReceiveNetDetectionHandler.Remove(detectionToken);
}

// Holds what has to be unpacked after its transfer: Info.zip, the Lua archives and the
// "AssetBundle" archive. Other bundles are downloaded towards their own final path.
stdfs::path AppUpdateState::TempFolder() { return stdfs::path(Util::DataPath()) / "HotUpdateTemp"; }

void AppUpdateState::Fail(const std::string& cause, const std::string& where) {
  halted = true;
  BootStage::ReportFailure(kStage, cause, where);
}

// For failures after the decision. The code is appended to the message: 8 stands for the Lua list
// or a Lua file, 9 for the bundle list, a bundle, or putting the list in force.
void AppUpdateState::Fatal(int code, const std::string& cause, const std::string& where) {
  halted = true;
  VarorAdiviz::AbortErrorHandler(std::string(Localizable::InitFaild()) + std::to_string(code));
  CrashReporter::ReportException("InitFaild", kStage + LocalDateTimeText() + cause, where);
  Logger::Error(where + ": " + cause);
}

// ---- entry, info, decision ----------------------------------------------------

void AppUpdateState::OnEnter(Marlo::VantorFSMState*) {
  try {
    BootStage::LogAppEvent("pj_hot_update_start");
    if (const LocalChannelData* channel = AppData::ChannelData()) {
      // The channel record is only readable through its pointer, so it is copied, changed and set
      // back. Svn becomes the revision UpdateRecord stored after the last finished update, or 0
      // when there is none; the version decision compares against it.
      LocalChannelData record = *channel;
      record.Svn = PersistentDataMgr::GetInt(RoderConst::SvnVersionKey, 0);
      AppData::SetChannelData(record);
    }
    detectionToken = Marlo::Net::VantorHttpClient::getInstance()->ReceiveNetDetectionHandler.Add(
        [this](const std::string& res) { HttpDetectionHandler(res); });
    StartHotUpdateHandle();
  } catch (const std::exception& error) {
    Fail(error.what(), "AppUpdateState.OnEnter");
  }
}

void AppUpdateState::OnLeave(Marlo::VantorFSMState*) {
  BootStage::LogAppEvent("pj_hot_update_end");
  // Without the removal a network detection answer arriving later could restart the check or
  // change the state again after this one was left.
  if (detectionToken != 0)
    Marlo::Net::VantorHttpClient::getInstance()->ReceiveNetDetectionHandler.Remove(detectionToken);
  detectionToken = 0;
}

// Also the way back for the retry button and for the detection answers. Each start runs the whole
// check again, beginning with a new info request.
void AppUpdateState::StartHotUpdateHandle() { routines.Start(HotUpdateHandle()); }

kelvo::Routine AppUpdateState::HotUpdateHandle() {
  try {
    co_await RequestHotUpdateData();
    const std::shared_ptr<HotUpdateData> info = AppData::HotUpdateData;
    // A missing info object is the one sign of failure here: an empty address, a failed request, a
    // refused signature and unusable text all end in this dialog.
    if (!info) {
      TipsManager::Instance()->Push(
          "netError", Localizable::NetWorkError(), [this] { StartHotUpdateHandle(); },
          [] { NetWorkUtils::OpenNetworkDetection(true); }, Localizable::Retry(), Localizable::NetworkDetection());
      co_return;
    }
    VersionManager::SetDownloadURL(info->GetVersionsPath());
    co_await VersionManager::Instance()->Init();
    AppVersionStateHandle(CheckGameVersion());
  } catch (const std::exception& error) {
    // A version text that is not dotted numbers, among others.
    Fail(error.what(), "AppUpdateState.HotUpdateHandle");
  }
}

kelvo::Routine AppUpdateState::RequestHotUpdateData() {
  // Cleared first, so that every early return below leaves null for HotUpdateHandle to see and a
  // retry cannot go on with the info of the attempt before.
  AppData::HotUpdateData = nullptr;
  Progress(1);
  BootStage::LogAppEvent("pj_request_hot_update_info");
  // Computed once: each computation spends one use of an address override.
  const std::string url = Util::HotUpdateInfoUrl();
  Logger::Log("AppUpdate: asking for the hot-update info at " + url);
  if (url.empty()) co_return;
  const auto request = kelvo::WebRequest::Get(url);
  ApplyDeadlines(*request, InfoTimeoutMs);
  request->Send();
  co_await request;
  if (request->errorKind() != kelvo::WebErrorKind::None) {
    Logger::Warning("AppUpdate: the hot-update info request failed: " + request->error());
    co_return;
  }
  const std::string text = request->text();
  bool signedOk = true;
  // The text that is checked is the same copy that is parsed below. The call writes its verdict
  // into signedOk, which lives in this routine's frame until the await is over.
  co_await CheckSignature(url, text, signedOk);
  if (!signedOk) co_return;
  Progress(4);
  std::shared_ptr<HotUpdateData> info = HotUpdateData::FromJson(text);
  // With the local hotfix on, a stored info text replaces the server's, but only once the server's
  // own text has been parsed. A stored text that does not parse gives null and ends in the failure
  // branch below.
  if (info && LocalHotfix::isLocalHotfix) {
    const std::string local = PersistentDataMgr::GetString(RoderConst::LocalHotUpdateVersionKey, "");
    if (!local.empty()) info = HotUpdateData::FromJson(local);
  }
  if (!info) {
    const std::string cause = "OnFinishHotUpdateInfo='" + text.substr(0, 200) + "', not a hot-update info object";
    CrashReporter::ReportException("InitFaild", cause, "AppUpdateState.OnFinishHotUpdateInfo");
    Logger::Error("AppUpdateState.OnFinishHotUpdateInfo: " + cause);
    co_return;
  }
  Logger::Log("AppUpdate: hot-update info: app " + info->MinVersion + " to " + info->Version + ", revisions " +
              std::to_string(info->MinSvnVersion) + " to " + std::to_string(info->SvnVersion) + ", data at " +
              info->ServerURL);
  // Published as the last step, so the shared object is either null or completely parsed.
  AppData::HotUpdateData = std::move(info);
}

// Address and bytes are taken by value, so the routine keeps its own copies across the await. The
// verdict is a reference, so the caller's variable must live until the routine has finished.
kelvo::Routine AppUpdateState::CheckSignature(std::string url, std::string bytes, bool& ok) {
  ok = true;
  const std::string key = PublicKey();
  if (key.empty()) co_return;
  // Refused until proven: with a key set, only a successful Verify turns this back to true. A
  // signature that cannot be fetched therefore refuses the content just like a wrong one.
  ok = false;
  const std::string sigUrl = ContentSignature::SignatureUrl(url);
  const auto request = kelvo::WebRequest::Get(sigUrl);
  ApplyDeadlines(*request, InfoTimeoutMs);
  request->Send();
  co_await request;
  std::string why;
  if (request->errorKind() != kelvo::WebErrorKind::None) {
    why = "its signature could not be fetched: " + request->error();
  } else if (ContentSignature::Verify(key, bytes, request->bytes(), &why)) {
    ok = true;
    co_return;
  }
  Logger::Error("AppUpdate: " + url + " is refused: " + why);
}

// Needs the info object to be set, which HotUpdateHandle has checked before. A missing channel
// record is thrown and caught there, ending in Fail.
AppVersionState AppUpdateState::CheckGameVersion() const {
  Progress(6);
  const LocalChannelData* channel = AppData::ChannelData();
  if (!channel) throw std::runtime_error("no channel record");
  return VersionDecision::CheckGameVersion(channel->Version, *AppData::HotUpdateData, channel->Svn,
                                           LocalHotfix::isLocalHotfix);
}

// The second decision, on the data revision without the app version. It is taken after the player
// has skipped an optional app update.
AppVersionState AppUpdateState::CheckDataVersion() const {
  const LocalChannelData* channel = AppData::ChannelData();
  if (!channel) throw std::runtime_error("no channel record");
  return VersionDecision::CheckDataVersion(channel->Svn, *AppData::HotUpdateData, LocalHotfix::isLocalHotfix);
}

// Turns a decision into the next step. It is entered from HotUpdateHandle, again from the skip
// button of an optional app update, and from CheckDownload with NotHotUpdate when there was
// nothing to fetch.
void AppUpdateState::AppVersionStateHandle(AppVersionState state) {
  Progress(7);
  const LocalChannelData* channel = AppData::ChannelData();
  Logger::Log(std::string("AppUpdate: decision ") + AppVersionStateName(state) + " (app " +
              (channel ? channel->Version : "?") + ", revision " + std::to_string(channel ? channel->Svn : 0) + ")");
  switch (state) {
    case MustUpdateAPP:
      AskDownloadNewApp(true, &VarorAdiviz::QuitApplication);
      break;
    case HaveNewerApp:
      AskDownloadNewApp(false, [this] {
        // This runs when the dialog is answered, after HotUpdateHandle has ended, so the try block
        // there no longer covers it and the callback needs its own.
        try {
          AppVersionStateHandle(CheckDataVersion());
        } catch (const std::exception& error) {
          Fail(error.what(), "AppUpdateState.AppVersionStateHandle");
        }
      });
      break;
    case MustHotUpdateData:
      AskHotUpdate(true);
      break;
    case HaveNewerData:
      AskHotUpdate(false);
      break;
    case NotHotUpdate:
      UpdateFinish();
      break;
  }
}

// The second button depends on the case: with a required update it reads as exit and the caller
// passes quitting; with an optional one it reads as skip and goes on to the data decision.
void AppUpdateState::AskDownloadNewApp(bool mustUpdateApp, std::function<void()> cancelEvent) {
  TipsManager::Instance()->Push(
      "UpdateApp", Localizable::NewVersionApp(), [this, mustUpdateApp] { ConfirmAppUpdate(mustUpdateApp); },
      std::move(cancelEvent), Localizable::GoDownLoad(), mustUpdateApp ? Localizable::ExitGame() : Localizable::Skip());
}

void AppUpdateState::HttpDetectionHandler(const std::string& res) {
  if (res.empty()) return;
  // With exceptions switched off, text that is not JSON gives a discarded value, which is no
  // object and returns on the next line. {"btn":"skip"} goes on to SkipHotUpdate, while {"btn":3}
  // is ignored.
  const nlohmann::json result = nlohmann::json::parse(res, nullptr, false);
  if (!result.is_object()) return;
  const auto button = result.find("btn");
  if (button == result.end() || !button->is_string()) return;
  const std::string btn = button->get<std::string>();
  if (btn == "retry" || btn == "close") {
    StartHotUpdateHandle();
  } else if (btn == "skip") {
    SkipHotUpdate();
  }
}

// Enters the run state without a data update. A default info object takes the place of the missing
// one, and since UpdateRecord is not called, the stored revision stays as it was.
void AppUpdateState::SkipHotUpdate() {
  Progress(5);
  AppData::HotUpdateData = std::make_shared<HotUpdateData>();
  BootStage::LogAppEvent("pj_skip_hot_update");
  // Drops the stored address override together with its use count, so that it is not taken up
  // again by later checks.
  for (const std::string& key : {RoderConst::HotUpdateURLProtocolKey, RoderConst::HotUpdateURLHostKey,
                                 RoderConst::HotUpdateURLPathKey, RoderConst::HotUpdateURLValidCount}) {
    PersistentDataMgr::DeleteKey(key);
  }
  UpdateFinish();
}

void AppUpdateState::UpdateFinish() {
  if (VarorAdiviz* root = VarorAdiviz::Instance()) root->ChangeState(Marlo::AppRun);
}

// ---- the data update: lists and plan ----------------------------------------------

void AppUpdateState::AskHotUpdate(bool mustUpdateData) {
  Progress(8);
  // Kept for CheckDownload, which runs several callbacks later and needs it to choose between exit
  // and skip in its dialog.
  mustUpdate = mustUpdateData;
  const HotUpdateData& info = *AppData::HotUpdateData;
  std::string error;
  const stdfs::path recordFile = Util::GetKelvoBundleLocalPath(RoderConst::LocalFileVersionName);
  auto record = VersionFiles::VersionRecord::Load(recordFile, &error);
  if (!record)
    Logger::Error("AppUpdate: the local version record is unreadable (" + error + "); every file counts as changed");
  localFileData = record.value_or(VersionFiles::VersionRecord{});
  // The record's write time is taken now, before this run writes it again. KeptWhole uses it to
  // recognise files left behind by a killed run; it stays empty when the record or its time cannot
  // be read, which turns that shortcut off.
  recordWritten.reset();
  std::error_code timeCode;
  if (const auto written = stdfs::last_write_time(recordFile, timeCode); record && !timeCode) recordWritten = written;
  // The Lua and the bundle step both add to the same plan, so it has to start empty for each data
  // update.
  plan = UpdatePlan{};
  const std::string luaInfoUrl = info.GetLuaPath() + RoderConst::LuaVersionFileName;
  VarorAdiviz* root = VarorAdiviz::Instance();
  if (!root) return;
  // The completion callback is a plain function and cannot await, so it starts the check as a
  // routine of its own and hands over the text by value.
  routines.Start(root->ReLoadRes(
      luaInfoUrl, {},
      [this, luaInfoUrl](kelvo::WebRequest& request, const VarorAdiviz::ResArgs&) {
        routines.Start(CheckLuaInfo(luaInfoUrl, request.text()));
      },
      {}, 0, -1, false));
}

kelvo::Routine AppUpdateState::CheckLuaInfo(std::string url, std::string content) {
  bool signedOk = true;
  co_await CheckSignature(url, content, signedOk);
  try {
    Progress(9);
    // Thrown rather than handled here, so that a refused signature and an unreadable list share
    // the one fatal exit below.
    if (!signedOk) throw std::runtime_error("the Lua list's signature is refused (" + url + ")");
    std::string error;
    const auto list = VersionFiles::ParseFileList(content, &error);
    if (!list) throw std::runtime_error("the Lua list " + url + ": " + error);
    std::vector<std::string> warnings;
    UpdatePlanning::AddLuaFiles(plan, *list, localFileData, AppData::HotUpdateData->GetLuaPath(), &warnings);
    for (const std::string& warning : warnings) Logger::Warning("AppUpdate: " + warning);
    Logger::Warning("更新大小 +Lua:" + FloatText(plan.downloadTotalSize));
  } catch (const std::exception& error) {
    Fatal(8, error.what(), "AppUpdateState.CheckLuaInfo");
    co_return;
  }
  // Reached only when the Lua part is in the plan; the bundle step adds its files and sizes to
  // that same plan.
  RequestBundleList();
}

// Also called by the retry button of CheckResInfo, so it has to work when the archive was already
// fetched once. The list arrives as a file because it must be unpacked, unlike the Lua list, which
// is read from the response.
void AppUpdateState::RequestBundleList() {
  VarorAdiviz* root = VarorAdiviz::Instance();
  if (!root) return;
  const std::string resInfoUrl = AppData::HotUpdateData->GetBundlePath() + RoderConst::ServerInfoBundleName + ".zip";
  const stdfs::path zipFile = TempFolder() / "Info.zip";
  routines.Start(root->ReLoadRes(
      resInfoUrl, {},
      [this, resInfoUrl, zipFile](kelvo::WebRequest&, const VarorAdiviz::ResArgs&) {
        routines.Start(CheckResInfo(resInfoUrl, zipFile));
      },
      {}, 0, -1, false, VarorAdiviz::ResTarget{zipFile, "", false}));
}

kelvo::Routine AppUpdateState::CheckResInfo(std::string url, stdfs::path zipFile) {
  bool signedOk = true;
  std::string zipBytes;
  // The archive is read back only when a key is set. One that cannot be read goes to the signature
  // check as empty bytes.
  if (!PublicKey().empty()) zipBytes = kelvo::fs::ReadFile(zipFile).value_or("");
  co_await CheckSignature(url, zipBytes, signedOk);
  try {
    Progress(10);
    if (!signedOk) throw std::runtime_error("the bundle list's signature is refused (" + url + ")");
    // The previous server list must not pass for this one when the new
    // archive does not unpack.
    const stdfs::path infoBundle = Util::GetBundleLocalPathByName(RoderConst::ServerInfoBundleName);
    if (!RemoveStored(infoBundle)) throw std::runtime_error("cannot remove the old " + infoBundle.string());
    const DecompressReturnCode unpacked = ZipUtils::DecompressEntryGZip(
        zipFile.string(), Util::BundleDirectory(), std::string(RoderConst::ServerInfoBundleName) + ".assetbundle");
    // Removed whether or not it unpacked, so that a retry does not meet the old archive.
    RemoveStored(zipFile);
    // This returns before AddBundleFiles, so the plan still holds just the Lua part and the next
    // pass adds the bundles once, not twice.
    if (unpacked != DecompressReturnCode::OK) {
      // A broken Info.zip is a failed transfer: fetch it again.
      Logger::Error("AppUpdate: " + url + " does not unpack; it is fetched again");
      TipsManager::Instance()->Push(
          "loadError", Localizable::UpgradeError(), [this] { RequestBundleList(); }, &VarorAdiviz::QuitApplication,
          Localizable::Retry(), "");
      co_return;
    }
    Marlo::ResourceManager::OnRelease();  // the Info bundle just changed on disk
    std::string error;
    serverBundles = VersionFiles::ParseFileList(
        Marlo::ResourceManager::LoadTextAssetBundle(infoBundle.string(), "BundleVersion"), &error);
    if (!serverBundles) throw std::runtime_error("the bundle list " + url + ": " + error);
    bundlesInForce.reset();
    const stdfs::path localInfo = Util::GetBundleLocalPathByName(RoderConst::LocalInfoBundleName);
    std::error_code code;
    // No local list means none is in force yet, and the planner gets a null pointer. A list that
    // exists but cannot be parsed is fatal instead of being treated as absent.
    if (stdfs::exists(localInfo, code)) {
      bundlesInForce = VersionFiles::ParseFileList(
          Marlo::ResourceManager::LoadTextAssetBundle(localInfo.string(), "BundleVersion"), &error);
      if (!bundlesInForce) throw std::runtime_error("the bundle list in force: " + error);
    }
    std::vector<std::string> warnings;
    UpdatePlanning::AddBundleFiles(plan, *serverBundles, bundlesInForce ? &*bundlesInForce : nullptr, localFileData,
                                   AppData::HotUpdateData->GetBundlePath(), Util::BundleDirectory(), &warnings);
    for (const std::string& warning : warnings) Logger::Warning("AppUpdate: " + warning);
    Logger::Warning("更新大小 +Lua +Res:" + FloatText(plan.downloadTotalSize));
    // Still inside the try block, so an exception from the space check or from applying an empty
    // plan also ends in Fatal with code 9.
    CheckDownload();
  } catch (const std::exception& error) {
    Fatal(9, error.what(), "AppUpdateState.CheckResInfo");
  }
}

// Decides how to go on with the finished plan: stop for lack of space, download at once, ask
// first, or, with nothing to fetch, finish directly.
void AppUpdateState::CheckDownload() {
  Progress(11);
  if (!plan.downloadList.empty()) {
    // The plan counts in MB, the free space in bytes. A plan of 20 MB needs 20971520 bytes plus
    // the fixed reserve MinFreeSpace. When the free space cannot be queried, the check is passed
    // over.
    const double bytes = static_cast<double>(plan.downloadTotalSize) * 1024 * 1024;
    const auto free = ZipUtils::QueryFreeSpace(Util::BundleDirectory());
    if (free && static_cast<double>(*free) < bytes + static_cast<double>(ZipUtils::MinFreeSpace)) {
      Logger::Error("AppUpdate: " + Megabytes(plan.downloadTotalSize) + " to download, but only " +
                    std::to_string(*free) + " bytes free");
      halted = true;
      VarorAdiviz::AbortErrorHandler(Localizable::SpaceNoEnough());
      return;
    }
    // The question is put only when both hold: no local network and a size of at least
    // kMobileAskMB.
    if (OnWifi() || plan.downloadTotalSize < kMobileAskMB) {
      HotUpdateDownLoad();
      return;
    }
    const bool must = mustUpdate;
    TipsManager::Instance()->Push(
        "update", Localizable::GetHotUpgradeTips(FixedText(plan.downloadTotalSize, 2)), [this] { HotUpdateDownLoad(); },
        [this, must] {
          // Declining a required update quits. Declining an optional one enters the run state
          // without recording the new revision, so the next start compares with the old one again.
          if (must) {
            VarorAdiviz::QuitApplication();
          } else {
            UpdateFinish();
          }
        },
        Localizable::Update(), must ? Localizable::ExitGame() : Localizable::Skip());
    return;
  }
  // Nothing to fetch. A server list that differs from the one in force (an
  // apply cut off after its last file) is still put in force first.
  if (serverBundles && (!bundlesInForce || !UpdatePlanning::SameBundles(*serverBundles, *bundlesInForce))) {
    Logger::Log("AppUpdate: nothing to download; putting the server's bundle list in force");
    DelBundle();
    if (!MoveServerInfoBundld()) return;
  }
  // Stored even though nothing was downloaded; otherwise the next start would see the old revision
  // and go through both lists again.
  UpdateRecord();
  AppVersionStateHandle(NotHotUpdate);
}

// ---- the data update: downloads -----------------------------------------------------

void AppUpdateState::HotUpdateDownLoad() {
  VarorAdiviz::UpdateProgress(Localizable::GetUpdateCheckStr(1), -1);
  Logger::Log("AppUpdate: downloading " + std::to_string(plan.downloadList.size()) + " files, " +
              Megabytes(plan.downloadTotalSize) + " (frame " + std::to_string(kelvo::Time::frameCount()) + ")");
  // DownLoadRes counts up before it picks a file, so -1 makes it begin with entry 0.
  mDownloadResIndex = -1;
  batchBytes = 0;
  batchStart = kelvo::Time::realtimeSinceStartup();
  // One budget object is shared by all transfers of the batch, so its limits hold across files and
  // do not start anew with each one.
  frameBudget = std::make_shared<FrameBudget>(kFrameShareSeconds, kMaxFilesPerFrame);
  unsavedRecordFiles = 0;
  recordSavedAt = std::chrono::steady_clock::now();
  DownLoadRes(false);
}

// One step of the download loop: it picks the next file and starts its transfer, FinishOneRes
// takes the result and starts the next step. Retry paths first step the index back, so the
// increment below lands on the same file.
void AppUpdateState::DownLoadRes(bool isRetry) {
  VarorAdiviz* root = VarorAdiviz::Instance();
  if (!root || halted) return;
  // Files that could not be put in place are fetched again first.
  if (refetchFrom) mDownloadResIndex = static_cast<int>(*refetchFrom) - 1;
  refetchFrom.reset();
  mDownloadResIndex += 1;
  const int count = static_cast<int>(plan.downloadList.size());
  // Bundles a kill left in place unrecorded are not fetched again.
  for (; mDownloadResIndex < count; ++mDownloadResIndex) {
    const std::size_t index = static_cast<std::size_t>(mDownloadResIndex);
    // KeptWhole never accepts a manifest, so a bundle found in place is skipped while its manifest
    // is still fetched, and the loop stops there.
    if (!KeptWhole(plan.downloadList[index])) break;
    Logger::Log("AppUpdate: file " + std::to_string(mDownloadResIndex + 1) + "/" + std::to_string(count) + " " +
                plan.downloadList[index].name + " is in place whole already; not fetched");
    // The file survived, but its folder entry may not be flushed yet. Queuing the folder gets that
    // done before the record names the file.
    unsyncedFolders.insert(plan.downloadList[index].localPath.parent_path());
    RecordFinished(index);
  }
  if (mDownloadResIndex >= count) {
    // The rest of the batch must be in place and recorded before anything is applied. When the
    // save fails, SaveRecord has already put up a dialog that decides how it goes on.
    if (SaveRecord()) ApplyAndFinish();
    return;
  }
  const FileStruct& entry = plan.downloadList[static_cast<std::size_t>(mDownloadResIndex)];
  VarorAdiviz::ResTarget target;
  target.resumable = true;
  target.frameBudget = frameBudget;
  if (entry.type == FileStruct::Lua || entry.name == "AssetBundle") {
    // Archives are unpacked from their file, which waits in the temp folder.
    std::string error;
    kelvo::fs::EnsureDirectory(TempFolder(), &error);
    // Server names become file names here; Confine accepts only a place inside the temp folder,
    // and a name without one is fatal.
    const auto file =
        kelvo::fs::Confine(TempFolder(), entry.name + (entry.type == FileStruct::Lua ? ".lua.zip" : ".zip"));
    if (!file) {
      Fatal(entry.type == FileStruct::Lua ? 8 : 9, "no place for " + entry.name, "AppUpdateState.DownLoadRes");
      return;
    }
    target.file = *file;
  } else {
    target.file = entry.localPath;
    target.commitLeftToCaller = true;  // put in place with the batch, before the record (WriteRecordFile)
  }
  // A stop in a dialog leaves the record naming every file in place.
  target.beforeFailureDialog = [this] { SavePendingRecord(); };
  // Manifests carry their bundle's digest: theirs is not checked.
  if (!entry.isManifest) target.md5 = entry.md5;
  // A small plan passes -1 in place of its total, the value the list requests pass too: 0.3 MB
  // becomes -1, 12 MB stays 12.
  const float total = plan.downloadTotalSize <= 0.5f ? -1.0f : plan.downloadTotalSize;
  Logger::Log("AppUpdate: file " + std::to_string(mDownloadResIndex + 1) + "/" +
              std::to_string(plan.downloadList.size()) + " " + entry.serverPath);
  routines.Start(root->ReLoadRes(
      entry.serverPath, {}, [this](kelvo::WebRequest& request, const VarorAdiviz::ResArgs&) { FinishOneRes(request); },
      {}, entry.size, total, isRetry, target));
}

void AppUpdateState::RetryFile(const std::string& why) {
  // The same file comes again; the record is not touched.
  Logger::Error("AppUpdate: " + why);
  // With index 7 failing, this gives 6 and the retry counts up to 7 again. After a failed save at
  // the end of 10 files, 10 becomes 9 and then 10, so just the save is repeated, unless
  // refetchFrom names an earlier file.
  mDownloadResIndex -= 1;
  TipsManager::Instance()->Push(
      "loadError", Localizable::UpgradeError(), [this] { DownLoadRes(true); }, &VarorAdiviz::QuitApplication,
      Localizable::Retry(), "");
}

// Updates the record in memory only, and returns whether it now names the file. With a bundle at
// entry 3 and its manifest at 4, entry 3 erases the name and returns false, entry 4 sets it and
// returns true.
bool AppUpdateState::RecordFinished(std::size_t index) {
  const FileStruct& entry = plan.downloadList[index];
  // A bundle is in place only with its manifest, which comes next: until
  // the manifest is done the record names neither (the old digest would
  // not be the file in place), so a stop between the two fetches both again.
  const bool manifestFollows = !entry.isManifest && index + 1 < plan.downloadList.size() &&
                               plan.downloadList[index + 1].isManifest &&
                               plan.downloadList[index + 1].name == entry.name;
  if (manifestFollows) {
    // Counted only when there was an entry to erase, since otherwise the stored record needs no
    // change.
    if (localFileData.Erase(entry.name)) ++unsavedRecordFiles;
    return false;
  }
  localFileData.Set(entry.name, entry.md5);
  ++unsavedRecordFiles;
  return true;
}

bool AppUpdateState::CommitFinishedFiles(std::string* error) {
  // Flushed and renamed one after another (cheaper than each between two
  // downloads), then their folders flushed: in place for good before the
  // record names them.
  bool ok = true;
  for (FinishedFile& finished : uncommitted) {
    // After the first failure ok is false, so no later file is committed. The argument false
    // leaves the folder flush to the loop at the end.
    if (ok && finished.file->Commit(false)) {
      unsyncedFolders.insert(finished.file->target().parent_path());
      continue;
    }
    // Neither this one nor those after it are in place (their kept bytes
    // stay for the next attempt): off the record, and fetched again from
    // the first of them.
    if (ok && error) *error = finished.file->error();
    ok = false;
    // The name may already have been set by RecordFinished, although the file is not in place.
    // Counting the erasure as a change makes sure it gets written.
    if (localFileData.Erase(plan.downloadList[finished.index].name)) ++unsavedRecordFiles;
    // A bundle and its manifest are fetched as a pair, so a failed manifest at entry 6 means
    // starting again at 5. This relies on the plan listing a manifest directly after its bundle.
    const std::size_t first = plan.downloadList[finished.index].isManifest ? finished.index - 1 : finished.index;
    if (!refetchFrom || first < *refetchFrom) refetchFrom = first;
  }
  uncommitted.clear();
  // Being a set, each folder is flushed once however many files went into it. This runs after a
  // failure too, for the files that did get in place.
  for (const stdfs::path& folder : unsyncedFolders) kelvo::fs::SyncFolder(folder);
  unsyncedFolders.clear();
  return ok;
}

// True only when every file was put in place and the record was saved. The order matters: a record
// written first could name files that a kill then keeps from arriving.
bool AppUpdateState::WriteRecordFile(std::string* error) {
  std::string commitError;
  const bool committed = CommitFinishedFiles(&commitError);
  // Saved even after a failed commit, because the erased names must reach the disk. If the save
  // itself fails, the count of unsaved changes stays, so a later call tries again.
  if (!localFileData.Save(Util::GetKelvoBundleLocalPath(RoderConst::LocalFileVersionName), error)) return false;
  unsavedRecordFiles = 0;
  recordSavedAt = std::chrono::steady_clock::now();
  if (!committed && error) *error = commitError;
  return committed;
}

// Used before dialogs in which the player may quit. A failure is only logged, as the dialog about
// to open already decides how things go on.
void AppUpdateState::SavePendingRecord() {
  std::string error;
  if ((unsavedRecordFiles > 0 || !uncommitted.empty()) && !WriteRecordFile(&error))
    Logger::Error("AppUpdate: cannot write the version record: " + error);
}

// On false a dialog is already up, either the final one for a full disk or a retry, so the caller
// must return without starting another file.
bool AppUpdateState::SaveRecord() {
  if (unsavedRecordFiles == 0 && uncommitted.empty()) return true;
  std::string error;
  if (WriteRecordFile(&error)) return true;
  // The error arrives as text only, so a full disk is recognised by the system's own message for
  // ENOSPC inside it. A retry would not help there, so the update halts.
  if (error.find(std::strerror(ENOSPC)) != std::string::npos) {
    halted = true;
    VarorAdiviz::AbortErrorHandler(Localizable::SpaceNoEnough());
    return false;
  }
  RetryFile("cannot write the version record: " + error);
  return false;
}

// Tells whether a bundle already lies complete in its place from a run that was cut off. Archives
// and manifests are excluded, and without a known record time nothing qualifies.
bool AppUpdateState::KeptWhole(const FileStruct& entry) const {
  if (!recordWritten || entry.type != FileStruct::Resource || entry.isManifest || entry.name == "AssetBundle" ||
      entry.localPath.empty()) {
    return false;
  }
  std::error_code code;
  const auto written = stdfs::last_write_time(entry.localPath, code);
  // A file older than the record was in place when the record was written, so its entry there can
  // be relied on. Only files of the same age or newer can be unrecorded, and this cheap test
  // spares hashing the rest.
  if (code || written < *recordWritten) return false;
  const auto md5 = Md5OfFile(entry.localPath);
  return md5 && kelvo::digest::SameHex(*md5, entry.md5);
}

void AppUpdateState::FinishOneRes(kelvo::WebRequest& request) {
  // Taken before the branches below, some of which step mDownloadResIndex back for a retry.
  const std::size_t index = static_cast<std::size_t>(mDownloadResIndex);
  const FileStruct entry = plan.downloadList[index];
  batchBytes += request.downloadedBytes();
  const bool isArchive = entry.type == FileStruct::Lua || entry.name == "AssetBundle";
  if (isArchive) {
    const std::string archive = request.downloadFile().string();
    // A Lua archive is unpacked whole into the Lua folder; from the "AssetBundle" archive just the
    // entry of that name is taken.
    const DecompressReturnCode code = entry.type == FileStruct::Lua
                                          ? ZipUtils::DecompressFileGZip(archive, Util::LuaDirectory())
                                          : ZipUtils::DecompressEntryGZip(archive, Util::BundleDirectory(), entry.name);
    if (code == DecompressReturnCode::SpaceNotEnough) {
      halted = true;
      VarorAdiviz::DecompressErrorHandler(DecompressReturnCode::SpaceNotEnough, "");
      return;
    }
    if (code == DecompressReturnCode::FileError) {
      // The broken archive goes, so that the next attempt starts from an absent file.
      RemoveStored(request.downloadFile());
      mDownloadResIndex -= 1;
      const int times = ++mRetryTimes[entry.name];
      // Counted per file name: the first and second failure offer a retry, the third (3 > 2) stops
      // the update for good.
      if (times > 2) {
        halted = true;
        VarorAdiviz::DecompressErrorHandler(DecompressReturnCode::FileError, "UnzipUFile:" + entry.name);
        return;
      }
      SavePendingRecord();
      TipsManager::Instance()->Push(
          "zipError", Localizable::DecompressFileError(), [this] { DownLoadRes(true); }, &VarorAdiviz::QuitApplication,
          Localizable::Retry(), "");
      return;
    }
    RemoveStored(request.downloadFile());
  } else if (std::unique_ptr<kelvo::DownloadFile> file = request.TakeFinishedFile()) {
    // Downloaded but not yet at its final path. The object is kept until CommitFinishedFiles puts
    // the whole group in place.
    uncommitted.push_back({index, std::move(file)});
  }
  // Never written between a bundle and its manifest: every file put in place
  // before a record write is in it, so what a kill leaves unrecorded was
  // written after the record (KeptWhole).
  const bool recorded = RecordFinished(index);
  // The record is saved in groups to spare disk writes: after an archive, after kRecordEveryFiles
  // changes, at the last file, or once kRecordEverySeconds have passed. A bundle still waiting for
  // its manifest never triggers it.
  const bool due =
      recorded &&
      (isArchive || unsavedRecordFiles >= kRecordEveryFiles || index + 1 == plan.downloadList.size() ||
       std::chrono::steady_clock::now() - recordSavedAt >= std::chrono::duration<double>(kRecordEverySeconds));
  if (due && !SaveRecord()) return;
  // The next step gets its own routine, so that the callbacks of successive files do not nest. The
  // state is passed as a parameter because a coroutine copies its parameters into its frame, while
  // a capture would vanish with the temporary lambda.
  routines.Start([](AppUpdateState* self) -> kelvo::Routine {
    self->DownLoadRes(false);
    co_return;
  }(this));
}

// ---- the data update: apply ------------------------------------------------------------

void AppUpdateState::ApplyAndFinish() {
  const double seconds = kelvo::Time::realtimeSinceStartup() - batchStart;
  // A batch that took no measurable time reports a speed of 0 instead of dividing by zero.
  const double speed = seconds > 0 ? static_cast<double>(batchBytes) / seconds : 0;
  char line[200];
  std::snprintf(line, sizeof line, "AppUpdate: downloaded %zu files, %llu bytes in %.2f s (%.1f KB/s) (frame %d)",
                plan.downloadList.size(), static_cast<unsigned long long>(batchBytes), seconds, speed / 1024,
                kelvo::Time::frameCount());
  Logger::Log(line);
  // Old bundles go first, then the new list comes into force, and the revision is stored last. A
  // stop before that leaves the old revision recorded, so the next start compares again and can
  // finish the job.
  DelBundle();
  if (!MoveServerInfoBundld()) return;
  UpdateRecord();
  UpdateFinish();
}

void AppUpdateState::DelBundle() {
  for (const FileStruct& removal : plan.removeList) {
    // A bundle that cannot be removed does not stop the update; RemoveStored has logged it
    // already.
    if (RemoveStored(removal.localPath)) Logger::Log("AppUpdate: removed " + removal.name);
  }
}

bool AppUpdateState::MoveServerInfoBundld() {
  const stdfs::path server = Util::GetBundleLocalPathByName(RoderConst::ServerInfoBundleName);
  const stdfs::path local = Util::GetBundleLocalPathByName(RoderConst::LocalInfoBundleName);
  std::error_code code;
  // Without a server list there is nothing to rename, and the local one stays as it is; the index
  // is put in force in either case.
  if (stdfs::exists(server, code)) {
    // One rename: the old list or the new one is in force, never neither.
    kelvo::fs::DurableWritePoint("rename", local.native());
    stdfs::rename(server, local, code);
    kelvo::fs::SyncFolder(local.parent_path());
    if (code) {
      Fatal(9, "cannot put the server's bundle list in force: " + code.message(),
            "AppUpdateState.MoveServerInfoBundld");
      return false;
    }
  }
  BootStage::PutBundleIndexInForce();
  Logger::Log("AppUpdate: applied; the server's bundle list is in force");
  return true;
}

void AppUpdateState::UpdateRecord() {
  if (!AppData::HotUpdateData) return;
  // The next OnEnter reads this value back into the channel record, so from then on the decision
  // sees this revision as the installed one.
  PersistentDataMgr::SetInt(RoderConst::SvnVersionKey, AppData::HotUpdateData->SvnVersion);
  Logger::Log("AppUpdate: revision " + std::to_string(AppData::HotUpdateData->SvnVersion) + " recorded");
}

// ---- the app package -----------------------------------------------------------------

void AppUpdateState::ConfirmAppUpdate(bool mustUpdateApp) {
  // The desktop takes the Android branch: the package goes to the native
  // host's installer (answered by the scripted host in tests).
  if (kelvo::Application::internetReachability() != kelvo::NetworkReachability::ReachableViaCarrierDataNetwork) {
    DownloadApk(mustUpdateApp);
    return;
  }
  TipsManager::Instance()->Push(
      "update", Localizable::DownLoadTips(), [this, mustUpdateApp] { DownloadApk(mustUpdateApp); },
      [this, mustUpdateApp] {
        if (mustUpdateApp) {
          VarorAdiviz::QuitApplication();
        } else {
          DownloadApk(mustUpdateApp);
        }
      },
      Localizable::UseFlow(), "");
}

void AppUpdateState::DownloadApk(bool) {
  const std::string url = AppData::HotUpdateData ? AppData::HotUpdateData->DownLoadURL : "";
  // Query and fragment are cut off before the ending is tested, so "app.apk?v=2" counts as a
  // package and is downloaded here. An address without that ending is opened outside the app,
  // which then quits.
  const std::string path = url.substr(0, url.find_first_of("?#"));
  if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".apk") == 0) {
    routines.Start(DownloadApp(url));
    return;
  }
  kelvo::Application::OpenURL(url);
  VarorAdiviz::QuitApplication();
}

kelvo::Routine AppUpdateState::DownloadApp(std::string url) {
  VarorAdiviz::UpdateProgress("", -1);
  // Address and state are captured by value because the dialog is answered after this routine has
  // ended, when its locals are gone.
  const auto retry = [this, url](const std::string& message) {
    TipsManager::Instance()->Push(
        "loadError", message, [this, url] { routines.Start(DownloadApp(url)); }, &VarorAdiviz::QuitApplication,
        Localizable::Retry(), "");
  };
  // The file name after the last "/", kept inside the package folder.
  const std::string path = url.substr(0, url.find_first_of("?#"));
  // From "x/y/app.apk?v=2" this leaves "app.apk". Without any slash rfind gives npos, and adding 1
  // wraps to 0, so the whole text is the name.
  const std::string name = path.substr(path.rfind('/') + 1);
  const stdfs::path folder = stdfs::path(kelvo::Application::persistentDataFolder()) / "apk";
  std::string error;
  std::optional<stdfs::path> file;
  // All three must hold before a path is formed: an acceptable name, no slash in it, and an
  // existing folder. If one fails, file stays empty and the retry dialog follows.
  if (UpdatePlanning::IsSafeRemoteName(name, &error) && name.find('/') == std::string::npos &&
      kelvo::fs::EnsureDirectory(folder, &error)) {
    file = kelvo::fs::Confine(folder, name);
  }
  if (!file) {
    Logger::Error("AppUpdate: the app package address " + path.substr(0, 200) +
                  " names no file for the package folder: " + error);
    retry("the app package address names no file");
    co_return;
  }
  // The length, asked in this routine with a deadline (never blocking the frame).
  const auto head = kelvo::WebRequest::Head(url);
  ApplyDeadlines(*head, AppPackageLengthTimeoutMs);
  head->Send();
  co_await head;
  if (head->errorKind() != kelvo::WebErrorKind::None) {
    Logger::Error("AppUpdate: the app package's length request failed: " + head->error());
    retry(head->error());
    co_return;
  }
  // Bytes become MB, the unit ReLoadRes gets for the other files too: 52428800 gives 50. A header
  // text without a number gives 0.
  const float size =
      static_cast<float>(std::strtod(head->GetResponseHeader("Content-Length").c_str(), nullptr) / 1024 / 1024);
  VarorAdiviz* root = VarorAdiviz::Instance();
  if (!root) co_return;
  const stdfs::path apk = *file;
  // The package is the whole transfer, so its size is passed both as the file's and as the total.
  routines.Start(root->ReLoadRes(
      url, {},
      [apk](kelvo::WebRequest&, const VarorAdiviz::ResArgs&) {
        Logger::Log("AppUpdate: the app package is at " + apk.string());
        VarorAdiviz::QuitApplication();
        NativeToolkit::InstallApk(apk.string());
      },
      {}, size, size, false, VarorAdiviz::ResTarget{apk, "", true}));
}
