/*
 * Sets up the process in Awake in a fixed order, then ticks the state machine and the resource
 * manager in Update until OnDestroy takes things down. Downloads run as the coroutine ReLoadRes:
 * each round it hands the newly arrived megabytes to CountDownloadedPart and sends the batch total
 * through UpdateDownloadProgress to the static updateProgress listeners. A failed download starts
 * again as a new routine through StartReLoadResAgain. The counters curTotalSize, hasLoadSize and
 * passTime belong to the root object and carry over from file to file, so a retry has to take its
 * own share back first.
 */
#include "core/VarorAdiviz.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

#include "base/CoroutineManager.h"
#include "base/FloatText.h"
#include "base/Logger.h"
#include "base/ScriptCall.h"
#include "boot/FrameBudget.h"
#include "boot/HotUpdateData.h"
#include "boot/LocalHotfix.h"
#include "boot/Localizable.h"
#include "boot/TipsManager.h"
#include "core/AppConst.h"
#include "core/AppRunState.h"
#include "core/AppStartupState.h"
#include "core/AppUpdateState.h"
#include "core/LanguageEnvironment.h"
#include "core/NetworkSettings.h"
#include "core/ResourceEnvironment.h"
#include "core/SdkEnvironment.h"
#include "core/ThirdPartyConst.h"
#include "core/UIEnvironment.h"
#include "core/Util.h"
#include "engine/app/application.h"
#include "engine/bundle/caching.h"
#include "engine/core/game_object.h"
#include "engine/fs/fs.h"
#include "engine/log/log.h"
#include "engine/prefs/prefs.h"
#include "engine/time/time.h"
#include "engine/web/web_request.h"
#include "log/ADLocalLog.h"
#include "log/CommonUtils.h"
#include "log/GameLogUtil.h"
#include "net/tcp/TcpClient.h"
#include "res/ResourceManager.h"
#include "sdk/CrashReporter.h"
#include "sdk/FBToolKit.h"
#include "sdk/NativeToolkit.h"
#include "sdk/ServiceToolKits.h"
#include "ui/IMO.h"
#include "ui/LogManager.h"

namespace {

// Both codes go out as the first argument of kOnSocket. Pausing sends this one with the clock time
// of the pause; resuming sends 60003 with the seconds spent away.
constexpr int kBackgroundEvent = 60004;
constexpr int kForegroundEvent = 60003;
constexpr const char* kOnSocket = "LuaAPI.Tcp.OnSocket";

const char* TrueFalse(bool value) { return value ? "True" : "False"; }

// Evaluated anew at each call, so ApplyRunSettings and StartServices each see the flags as they
// are at that moment.
bool DeveloperLogging() { return LuaFramework::AppConst::DebugMode || LocalHotfix::isLocalHotfix; }

void CreationStep(const std::string& text) { Logger::Log("VarorAdiviz creation: " + text); }

// Retries the Android 8 crash fix once a second until it reports success.
kelvo::Routine FixAndroidOCrashRoutine() {
  while (true) {
    bool fixed = false;
    try {
      fixed = NativeToolkit::FixAndroidOCrash();
    } catch (const std::exception& error) {
      // An exception ends the routine for good; only a plain false leads to another try a second
      // later.
      Logger::Log(std::string("FixAndroidOCrash Error ! ") + error.what());
      co_return;
    }
    if (fixed) {
      Logger::Log("FixAndroidOCrash Suceecss");
      co_return;
    }
    co_await kelvo::WaitForSeconds(1);
  }
}

}  // namespace

const char* DecompressReturnCodeName(DecompressReturnCode code) {
  switch (code) {
    case DecompressReturnCode::OK:
      return "OK";
    case DecompressReturnCode::SpaceNotEnough:
      return "SpaceNotEnough";
    case DecompressReturnCode::FileError:
      return "FileError";
  }
  // Reached only by a value outside the enum, for example an integer cast to it.
  return "Unknown";
}

VarorAdiviz::VarorAdiviz() = default;
VarorAdiviz::~VarorAdiviz() = default;

// ---- creation, frame, destruction ------------------------------------------

void VarorAdiviz::Awake() {
  // Set before all other steps, so code they reach can already find the root through Instance().
  instance = kelvo::Handle<VarorAdiviz>(this);
  InstallResourceEnvironment();
  InstallLanguageEnvironment();
  InstallUIEnvironment();
  InstallSdkEnvironment();
  HotUpdateData::osFolder = VantorAppUtil::osDir();
  CreationStep("1 Instance set");
  // The member starts as true. From here on the root counts as running, so a first
  // OnApplicationPause(false) is no change and sends no event to the scripts.
  mIsPause = false;
  CreationStep("2 mIsPause = False");
  ApplyRunSettings();
  StartServices();
  BuildStateMachine();
  StartAndroidOCrashFix();
}

void VarorAdiviz::ApplyRunSettings() {
  const bool developer = DeveloperLogging();
  CreationStep(std::string("3 engine log output ") + (developer || engineLogOn ? "on" : "off"));
  kelvo::Log::SetEnabled(developer || engineLogOn);
  kelvo::Time::setTargetFrameRate(LuaFramework::AppConst::GameFrameRate);
  kelvo::Time::setNeverSleep(true);
  CreationStep("4 target frame rate 30, screen never sleeps");
  ApplyNetworkSettings();
}

void VarorAdiviz::StartServices() {
  const bool developer = DeveloperLogging();
  CreationStep("5.1 local log recorder");
  // The folder is a static of the recorder and is filled in before the component exists, so the
  // recorder never runs without it.
  ADLocalLog::cacheFolder = LuaFramework::Util::TempCachePath();
  gameObject()->AddComponent<ADLocalLog>();
  CreationStep("5.2 social SDK");
  FBToolKit::FacebookInit();
  CreationStep("5.3 push notifications");
  OnesignalUtil::Init();
  CreationStep("5.4 crash reporter");
  CrashReporter::Init(ThirdPartyConst::CrashReporterAppId(), developer);
  CrashReporter::EnableExceptionCapture();
  if (developer) {
    CreationStep("5.5 log window");
    // The window gets a game object of its own. In other builds logM stays an empty handle, so
    // code using it must test it first.
    kelvo::GameObject* window = kelvo::GameObject::Create("LogManager");
    logM = kelvo::Handle<LogManager>(window->AddComponent<LogManager>());
  } else {
    CreationStep("5.5 log window skipped (not a developer build)");
  }
  CreationStep("5.6 app analytics");
  FirebaseUtils::Instance();
  CreationStep("5.7 second analytics service");
  TalkingDataToolKit::Init("");
  CreationStep("5.8 attribution service");
  AppsFlyerToolKit::Init();
  CreationStep("5.9 third analytics service");
  UmengToolKit::Init();
  const std::string analyticsKey = ThirdPartyConst::ProductAnalyticsApiKey();
  // Without a key no ProductAnalytics call is made here at all, not even the one for logging.
  if (!analyticsKey.empty()) {
    CreationStep("5.10 product analytics");
    ProductAnalytics::SetLogging(true);
    ProductAnalytics::Init(analyticsKey);
  } else {
    CreationStep("5.10 product analytics skipped (no API key)");
  }
  CreationStep("5.11 second attribution service");
  AdjustToolKit::Init();
}

// The second argument of AddState marks the start state. The startup and run states get opposite
// values, so exactly one of them is chosen: normally true, false, false in the order added, and
// false, false, true with startInRunState. Keep this when adding a state.
void VarorAdiviz::BuildStateMachine() {
  // The developer option makes the run state the start state instead.
  FSM.AddState(std::make_unique<AppStartupState>(), !startInRunState);
  FSM.AddState(std::make_unique<AppUpdateState>(), false);
  FSM.AddState(std::make_unique<AppRunState>(), startInRunState);
  CreationStep("6 state machine built with " + std::to_string(FSM.StateMap().size()) + " states");
}

void VarorAdiviz::StartAndroidOCrashFix() {
  const int requested = kelvo::Prefs::GetInt("fixAndroidO", 0);
  const int apiLevel = NativeToolkit::GetAPILevel();
  // Both conditions must hold: a stored setting of at least 1, which defaults to 0 and so leaves
  // the fix off, and API level 26, which is Android 8.0, or higher. The else branch covers either
  // one failing.
  if (requested >= 1 && apiLevel >= 26) {
    CreationStep("7 Android 8 crash fix started");
    Marlo::CoroutineManager::AddCoroutine(FixAndroidOCrashRoutine());
  } else {
    CreationStep("7 Android 8 crash fix not needed (OS API level " + std::to_string(apiLevel) + ")");
  }
}

void VarorAdiviz::Update() {
  // States run before the resource manager, so a load that a state asks for can be picked up in
  // the same frame. The machine gets scaled and real time, since the two differ when the time
  // scale is not 1.
  FSM.Update(kelvo::Time::deltaTime(), kelvo::Time::unscaledDeltaTime());
  Marlo::ResourceManager::Update();
}

void VarorAdiviz::OnDestroy() {
  Logger::Log("------OnDestroy------");
  // A module that fails to release must not keep the state machine, the TCP
  // connection or the log file open.
  try {
    RemoveAllModules();
  } catch (const std::exception& error) {
    Logger::Error(std::string("VarorAdiviz.OnDestroy: a module failed to release: ") + error.what());
  }
  // Comes after the modules, whose OnRelease may therefore still find the machine and its states
  // in place.
  FSM.Release();
  Marlo::TCP::TcpClient::getInstance()->disConnect();
  IMO::OnRelease();
  GameLogUtil::CloseLogFile();
  // A newer root object may have put itself into the handle in its own Awake; clearing it without
  // this test would hide that one.
  if (instance.get() == this) instance.reset();
}

// ---- pause and resume ---------------------------------------------------------

void VarorAdiviz::OnApplicationPause(bool isPause) {
  // The second flag tells whether the call changes anything; a repeated call with the same value
  // logs but sends no event.
  Logger::Warning(std::string("ApplicationStateChange:") + TrueFalse(isPause) + TrueFalse(isPause != mIsPause));
  if (isPause != mIsPause) {
    mIsPause = isPause;
    const float now = kelvo::Time::realtimeSinceStartup();
    if (isPause) {
      mPauseTime = now;
      Logger::Log("暂停" + FloatText(now));
      // The scripts get the time since startup here, not a duration.
      SendSocketEventToScripts(kBackgroundEvent, mPauseTime);
    } else {
      Logger::Log("运行" + FloatText(now));
      const float away = kelvo::Time::realtimeSinceStartup() - mPauseTime;
      // A pause at 120 and a resume at 150.5 send 30.5. mPauseTime is -1 until the first pause, so
      // a resume with no pause before it sends nothing.
      if (mPauseTime > 0 && away > 0) SendSocketEventToScripts(kForegroundEvent, away);
    }
  }
  // Outside the change test on purpose of order: it runs for every call that reports a running
  // app, also when mIsPause was already false.
  if (!isPause) FBToolKit::FacebookActivateApp();
}

void VarorAdiviz::SendSocketEventToScripts(int code, float seconds) {
  auto* scripts = FindModule<Marlo::IScriptModule>("LuaModule");
  // The event is dropped, not queued, when no script module is registered or the one of that name
  // has another type.
  if (!scripts) return;
  scripts->CallFunction(kOnSocket, {static_cast<long long>(code), 0LL, FloatText(seconds)});
}

// ---- module registry -----------------------------------------------------------

bool VarorAdiviz::AddModule(std::unique_ptr<Marlo::IGameModule> module) {
  if (!module) return false;
  // The name is read once and stored beside the module; lookups compare this copy and do not ask
  // the module again.
  const std::string name = module->Name();
  // The first module of a name stays. The registry owns what it accepts; a rejected module is
  // destroyed with the parameter, without OnRelease being called.
  if (HasModule(name)) {
    Logger::Error("VarorAdiviz.AddModule Failed ," + name + " always added");
    return false;
  }
  modules.emplace_back(name, std::move(module));
  return true;
}

void VarorAdiviz::RemoveModule(const std::string& name) {
  const auto found =
      std::find_if(modules.begin(), modules.end(), [&](const auto& entry) { return entry.first == name; });
  if (found == modules.end()) return;
  // The module is still registered during its release, so lookups by name find it, and it stays
  // registered if the release throws. OnRelease must not add or remove modules, as that can
  // invalidate `found`.
  found->second->OnRelease();
  modules.erase(found);
}

// Releases in registration order and destroys nothing until all releases are through, so a module
// can still reach the others from its OnRelease. The same rule holds as for RemoveModule: a
// release must not change the registry while the loop walks it.
void VarorAdiviz::RemoveAllModules() {
  // An exception from a release leaves the registry as it is.
  for (const auto& entry : modules) entry.second->OnRelease();
  modules.clear();
}

// The returned pointer stays owned by the registry and is valid only until that module is removed.
Marlo::IGameModule* VarorAdiviz::FindModule(const std::string& name) const {
  for (const auto& entry : modules) {
    if (entry.first == name) return entry.second.get();
  }
  return nullptr;
}

bool VarorAdiviz::HasModule(const std::string& name) const { return FindModule(name) != nullptr; }

int VarorAdiviz::ModuleCount() const { return static_cast<int>(modules.size()); }

std::vector<std::string> VarorAdiviz::ModuleNames() const {
  std::vector<std::string> names;
  names.reserve(modules.size());
  for (const auto& entry : modules) names.push_back(entry.first);
  return names;
}

// ---- progress --------------------------------------------------------------------

void VarorAdiviz::UpdateProgress(const std::string& info, float progress) {
  UpdateProgress(info, progress, false, "", "");
}

void VarorAdiviz::UpdateProgress(const std::string& info, float progress, bool isDownload, const std::string& sizeStr,
                                 const std::string& speedStr) {
  // Stored even when nobody listens, because the overload without a text repeats it.
  lastInfo = info;
  if (!updateProgress.empty()) updateProgress(info, progress, isDownload, sizeStr, speedStr);
}

void VarorAdiviz::UpdateProgress(float progress, bool isDownload, const std::string& sizeStr,
                                 const std::string& speedStr) {
  // A copy, because the call below assigns lastInfo, and a listener reporting progress itself
  // would otherwise change the text while it is being delivered.
  const std::string info = lastInfo;
  UpdateProgress(info, progress, isDownload, sizeStr, speedStr);
}

std::string VarorAdiviz::TransformNetSpeedStr(float distance, float time) {
  return CommonUtils::TransformNetSpeedStr(distance, time);
}

void VarorAdiviz::UpdateDownloadProgress(float totalProgress, float totalSize, const std::string& netSpeed) {
  // totalProgress is a fraction of the batch: 0.25 of 40 megabytes shows 10 of 40.
  const std::string sizeStr = FixedText(totalSize * totalProgress, 2) + "MB/" + FixedText(totalSize, 2) + "MB";
  UpdateProgress(Localizable::GetGameStateStr(Marlo::AppUpdate), totalProgress, true, sizeStr, netSpeed);
}

// ---- single-file download ----------------------------------------------------------

void VarorAdiviz::StartReLoadResAgain(const std::string& url, const ResArgs& args, const FinishEvent& finishEvent,
                                      const ErrorEvent& errorEvent, float curSize, float totalSize, bool isRetry,
                                      const ResTarget& target) {
  // ReLoadRes takes its parameters by value, so the new routine has its own copies and the
  // caller's may end right after this call.
  Marlo::CoroutineManager::AddCoroutine(
      ReLoadRes(url, args, finishEvent, errorEvent, curSize, totalSize, isRetry, target));
}

void VarorAdiviz::CountDownloadedPart(float delta, float totalSize) {
  // The cap keeps the batch fraction at 1 or below. hasLoadSize is not capped, as it only measures
  // speed.
  curTotalSize = std::min(curTotalSize + delta, totalSize);
  hasLoadSize += delta;
  passTime += kelvo::Time::deltaTime();
  // Half a second is subtracted instead of setting zero, so the excess counts towards the next
  // window: 0.48 plus a frame of 0.04 gives 0.52 and leaves 0.02. The speed text changes only at
  // these points and keeps its old value in between.
  if (passTime > 0.5f) {
    passTime -= 0.5f;
    curNetSpeed = TransformNetSpeedStr(hasLoadSize, 0.5f);
    hasLoadSize = 0;
  }
}

kelvo::Routine VarorAdiviz::ReLoadRes(std::string url, ResArgs args, FinishEvent finishEvent, ErrorEvent errorEvent,
                                      float curSize, float totalSize, bool isRetry) {
  // Not a coroutine itself: it hands back the routine of the overload below, with an empty target
  // that keeps the body in memory.
  return ReLoadRes(std::move(url), std::move(args), std::move(finishEvent), std::move(errorEvent), curSize, totalSize,
                   isRetry, ResTarget{});
}

kelvo::Routine VarorAdiviz::ReLoadRes(std::string url, ResArgs args, FinishEvent finishEvent, ErrorEvent errorEvent,
                                      float curSize, float totalSize, bool isRetry, ResTarget target) {
  // The routine may outlive the root object (retries run on CoroutineManager):
  // after every wait it goes on only while the root object lives.
  const kelvo::Handle<VarorAdiviz> self(this);
  Logger::Log("ReloadRes = " + url);
  kelvo::Caching::ClearCache();

  // Returns a dialog action with the retry flag fixed in it. Everything is captured by copy, since
  // the button is pressed after this routine has ended, and the root is reached through the handle
  // because it may be gone by then.
  const auto retryWith = [=](bool retry) {
    return [=] {
      if (VarorAdiviz* root = self.get()) {
        root->StartReLoadResAgain(url, args, finishEvent, errorEvent, curSize, totalSize, retry, target);
      }
    };
  };

  // Being offline ends the routine before a request exists, so neither finishEvent nor errorEvent
  // is called on this path.
  if (kelvo::Application::internetReachability() == kelvo::NetworkReachability::NotReachable) {
    if (target.beforeFailureDialog) target.beforeFailureDialog();
    TipsManager::Instance()->Push("DownLoadRes", Localizable::NetWorkError(), retryWith(false), &QuitApplication,
                                  Localizable::Retry(), "");
    co_return;
  }
  // Takes this file's size off the batch total so that it is not counted twice. With a file of 5,
  // a total of 12 goes back to 7, and a total of 3 goes to 0, not -2.
  if (isRetry) curTotalSize = std::max(0.0f, curTotalSize - curSize);

  const std::shared_ptr<kelvo::WebRequest> request = kelvo::WebRequest::Get(url);
  if (!target.file.empty()) {
    // A missing folder would fail the request; its creation failing does too.
    kelvo::fs::EnsureDirectory(target.file.parent_path());
    if (target.resumable) {
      request->SetResumableDownloadFile(target.file, target.md5);
    } else {
      request->SetDownloadFile(target.file, target.md5);
    }
    request->SetCommitLeftToCaller(target.commitLeftToCaller);
  }
  request->SetConnectTimeoutMs(BootConnectTimeoutMs);
  request->SetLowSpeedAbort(BootLowSpeedBytesPerSecond, BootLowSpeedSeconds);
  request->Send();
  // The megabytes of this file already added to the batch total; progress arrives as a running
  // fraction, while the counters need differences.
  float lastLoaded = 0;
  float lastProgress = 0;
  while (true) {
    if (totalSize != -1) {
      const float fraction = request->downloadProgress();
      // For a file of 8 megabytes, fractions of 0.25 and then 0.5 give 2 and 2. A fraction that
      // falls gives a negative part, which lowers the total again.
      const float delta = curSize * fraction - lastLoaded;
      lastLoaded = curSize * fraction;
      CountDownloadedPart(delta, totalSize);
      // A batch size of 0 cannot be divided by, so the file's own fraction stands in.
      lastProgress = totalSize > 0 ? curTotalSize / totalSize : fraction;
      UpdateDownloadProgress(lastProgress, totalSize, curNetSpeed);
    }
    // Tested after the counting, so the last bytes are in the total before the loop ends.
    if (request->isDone()) break;
    if (target.frameBudget) {
      const double left = target.frameBudget->Take(kelvo::Time::frameCount());
      // Going round without co_await keeps the work in this frame. Once the budget is used up or
      // the wait returns false, the routine gives the frame back below.
      if (left > 0 && request->WaitBlocking(left)) continue;  // once more round for the progress
    }
    co_await kelvo::NextFrame();
    if (!self.alive()) {
      // Nobody is left to take the result, so the transfer is stopped and no event is called.
      // Members must not be touched on this path.
      request->Abort();
      co_return;
    }
  }
  // Rounding can leave the sum of the files just short of the batch size. A fraction of 0.99 is
  // shown as complete, 0.97 stays as it is; curTotalSize itself is not changed.
  if (totalSize != -1 && 1 - lastProgress < 0.02f) UpdateDownloadProgress(1, totalSize, "");

  if (request->errorKind() == kelvo::WebErrorKind::None) {
    if (finishEvent) finishEvent(*request, args);
    co_return;
  }
  // The kept bytes of a cut-off attempt reach past the file (it was whole
  // already, or it changed): they are dropped, and the file comes again at
  // once. A 416 to a request without a range is the server's failure.
  if (target.resumable && request->responseCode() == 416 && request->rangeStart() > 0) {
    Logger::Log("ReLoadRes: the kept part of " + url + " does not fit it; fetching it whole");
    // Goes straight to a new attempt without a dialog, report or errorEvent, and passes true so
    // that the share counted so far comes off first.
    StartReLoadResAgain(url, args, finishEvent, errorEvent, curSize, totalSize, true, target);
    co_return;
  }
  const std::string failure = "ReLoadRes. Download Error. url = " + url + " ,error = " + request->error() + " ";
  Logger::Log(failure);
  if (target.beforeFailureDialog) target.beforeFailureDialog();
  CrashReporter::ReportException("下载资源出错", failure, "VarorAdiviz.ReLoadRes()");
  // The caller's action replaces the dialogs below, including the one for a full disk; the crash
  // report has gone out by then.
  if (errorEvent) {
    errorEvent();
    co_return;
  }
  // A full disk will not heal by downloading again.
  if (request->errorKind() == kelvo::WebErrorKind::File &&
      request->error().find(std::strerror(ENOSPC)) != std::string::npos) {
    // The File kind alone does not tell a full disk from other file trouble, so the system's text
    // for ENOSPC is looked for in the error message.
    AbortErrorHandler(Localizable::SpaceNoEnough());
    co_return;
  }
  // The flag is true because this attempt may have added to the batch total.
  TipsManager::Instance()->Push("loadError", Localizable::UpgradeError(), retryWith(true), &QuitApplication,
                                Localizable::Retry(), "");
}

// ---- fatal errors ---------------------------------------------------------------------

void VarorAdiviz::DecompressErrorHandler(DecompressReturnCode code, const std::string& attachInfo) {
  Logger::Warning(std::string("DecompressErrorHandler::") + DecompressReturnCodeName(code) + ">>" + attachInfo);
  // Only a file error shows attachInfo to the player; lack of space has a fixed text, and OK does
  // nothing beyond the log line above.
  switch (code) {
    case DecompressReturnCode::FileError:
      AbortErrorHandler(std::string(Localizable::DecompressFileError()) + "(" + attachInfo + ")");
      break;
    case DecompressReturnCode::SpaceNotEnough:
      AbortErrorHandler(Localizable::SpaceNoEnough());
      break;
    case DecompressReturnCode::OK:
      break;
  }
}

void VarorAdiviz::AbortErrorHandler(const std::string& tipsStr) {
  TipsManager::Instance()->Push("AError", tipsStr, &QuitApplication, &QuitApplication, "", "");
  // Stops the hosted routines so that none carries the boot on behind the dialog. ReLoadRes calls
  // this from inside a routine and therefore returns right afterwards.
  Marlo::CoroutineManager::StopAllCoroutine();
}

// Static, so its address serves directly as a button action that needs no live root object.
void VarorAdiviz::QuitApplication() {
  Logger::Log("VarorAdiviz.QuitApplication");
  kelvo::Application::Quit();
}
