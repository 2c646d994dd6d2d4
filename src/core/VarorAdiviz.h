#pragma once
// The root object of the app, one per main scene "Game". It brings the
// process into its run settings, starts the outside services, builds and
// ticks the application state machine, keeps the game-module registry,
// forwards pause and resume to the scripts, passes boot progress on,
// downloads single files for the hot update and owns the fatal dialog.

#include <any>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/IGameModule.h"
#include "base/VantorDelegates.h"
#include "base/VantorFSM.h"
#include "engine/core/component.h"
#include "engine/routine/routine.h"
#include "res/ZipUtils.h"  // DecompressReturnCode

class FrameBudget;

namespace kelvo {
class WebRequest;
}
class LogManager;

// The name of an unpacking result (ZipUtils).
const char* DecompressReturnCodeName(DecompressReturnCode code);  // "OK", "SpaceNotEnough", "FileError"

class VarorAdiviz : public kelvo::Behaviour, public Marlo::IGameModuleManager {
 public:
  using ResArgs = std::map<std::string, std::any>;
  using FinishEvent = std::function<void(kelvo::WebRequest& request, const ResArgs& args)>;
  using ErrorEvent = std::function<void()>;
  // Where a download goes. An empty file keeps the body in memory (for
  // small texts); otherwise the body streams to `file` and is put in place
  // only after a clean finish whose MD5 equals `md5` (when given). The
  // caller confines the path to the app's folders.
  // A resumable target keeps the bytes of a cut-off attempt (a retry or a
  // kill) and asks only for the rest. With a frame budget the routine waits
  // for the transfer inside the frame while the budget lasts, instead of
  // looking again only in the next frame. With `commitLeftToCaller` a clean
  // download is not put in place: the finish action takes the finished
  // file (WebRequest::TakeFinishedFile) and commits it. `beforeFailureDialog`
  // runs when the transfer cannot be made or failed, before its dialog or
  // error action.
  struct ResTarget {
    ResTarget() = default;
    ResTarget(std::filesystem::path file, std::string md5 = {}, bool resumable = false)
        : file(std::move(file)), md5(std::move(md5)), resumable(resumable) {}

    std::filesystem::path file;
    std::string md5;
    bool resumable = false;
    std::shared_ptr<FrameBudget> frameBudget;
    bool commitLeftToCaller = false;
    std::function<void()> beforeFailureDialog;
  };

  VarorAdiviz();
  ~VarorAdiviz() override;

  // The live root object, or null.
  static VarorAdiviz* Instance() { return instance.get(); }

  // Module registry (insertion order is kept).
  bool AddModule(std::unique_ptr<Marlo::IGameModule> module) override;
  void RemoveModule(const std::string& name) override;
  void RemoveAllModules() override;
  Marlo::IGameModule* FindModule(const std::string& name) const override;
  bool HasModule(const std::string& name) const override;
  int ModuleCount() const override;
  // The registered names in registration order (a copy: callers may add or
  // remove modules while they walk it).
  std::vector<std::string> ModuleNames() const;
  // The module of that name if it is a T, otherwise null.
  template <class T>
  T* FindModule(const std::string& name) const {
    return dynamic_cast<T*>(FindModule(name));
  }

  // Forwards to the state machine; the states call it with GameStateType numbers.
  bool ChangeState(std::uint32_t state) { return FSM.ChangeState(state); }

  // Progress of the boot; listeners are called only when there are any.
  static void UpdateProgress(const std::string& info, float progress);
  static void UpdateProgress(const std::string& info, float progress, bool isDownload, const std::string& sizeStr,
                             const std::string& speedStr);
  static void UpdateProgress(float progress, bool isDownload, const std::string& sizeStr, const std::string& speedStr);
  // Speed text of `distance` megabytes in `time` seconds.
  static std::string TransformNetSpeedStr(float distance, float time);
  void UpdateDownloadProgress(float totalProgress, float totalSize, const std::string& netSpeed);

  // Downloads one file, reporting progress against `totalSize` megabytes of
  // the whole batch (-1: no reports). Retries through a dialog on failure
  // unless `errorEvent` is given.
  kelvo::Routine ReLoadRes(std::string url, ResArgs args, FinishEvent finishEvent, ErrorEvent errorEvent, float curSize,
                           float totalSize, bool isRetry);
  // The same, downloading to a file: a bundle never sits whole in memory,
  // and one whose digest differs counts as a failed transfer (retry dialog)
  // and leaves the old file.
  kelvo::Routine ReLoadRes(std::string url, ResArgs args, FinishEvent finishEvent, ErrorEvent errorEvent, float curSize,
                           float totalSize, bool isRetry, ResTarget target);

  static void DecompressErrorHandler(DecompressReturnCode code, const std::string& attachInfo);
  // The fatal dialog: both buttons quit; every hosted boot routine stops.
  static void AbortErrorHandler(const std::string& tipsStr);
  static void QuitApplication();

  // Developer option of the desktop player (--run-scripts): the run state is
  // the machine's start state, the boot states are skipped.
  static inline bool startInRunState = false;
  // The player's --log: the engine log on without developer mode (no log
  // window, no crash-reporter debug mode).
  static inline bool engineLogOn = false;

  // Deadlines of every boot download (settings): the connection set-up, and
  // the abort of a transfer slower than the byte rate for that many seconds.
  static inline long BootConnectTimeoutMs = 10000;
  static inline long BootLowSpeedSeconds = 20;
  static inline long BootLowSpeedBytesPerSecond = 16;

  static inline VantorDelegates::UpdateProgressDelegate updateProgress;
  static inline std::string lastInfo;

  Marlo::VantorFSMStateMachine FSM;
  kelvo::Handle<LogManager> logM;
  bool mIsPause = true;
  float mPauseTime = -1;
  float curTotalSize = 0;
  float passTime = 0;
  float hasLoadSize = 0;
  std::string curNetSpeed;

 protected:
  void Awake() override;
  void Update() override;
  void OnApplicationPause(bool isPause) override;
  void OnDestroy() override;

 private:
  void ApplyRunSettings();
  void StartServices();
  void BuildStateMachine();
  void StartAndroidOCrashFix();
  void SendSocketEventToScripts(int code, float seconds);
  void StartReLoadResAgain(const std::string& url, const ResArgs& args, const FinishEvent& finishEvent,
                           const ErrorEvent& errorEvent, float curSize, float totalSize, bool isRetry,
                           const ResTarget& target);
  void CountDownloadedPart(float delta, float totalSize);

  static inline kelvo::Handle<VarorAdiviz> instance;
  std::vector<std::pair<std::string, std::unique_ptr<Marlo::IGameModule>>> modules;
};
