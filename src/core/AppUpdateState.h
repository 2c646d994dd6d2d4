#pragma once
// The update state (number 1, "AppUpdate"): asks the content server for the
// hot-update info of the channel, decides between replacing the app,
// updating the data and going on, and updates the data: the server's Lua
// and bundle lists are compared with the local version record, changed
// files are downloaded one after another (each streamed to a file with its
// MD5 checked, resumed with an HTTP range after a cut), archives unpacked
// from their file, other files put in place and the record written after
// every archive and every few files (kRecordEveryFiles); at the end the
// dropped bundles are removed, the server's bundle list is put in force and
// the new revision recorded, in that order, so a kill at any point leaves a
// start that finishes the job. With a public key in the settings, the info
// and the lists must carry valid signatures. Main thread; the work runs as
// routines on CoroutineManager, stopped when the state goes away.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/VantorFSM.h"
#include "boot/FrameBudget.h"
#include "boot/UpdatePlan.h"
#include "boot/VersionDecision.h"
#include "boot/VersionFiles.h"
#include "core/BootStage.h"
#include "engine/routine/routine.h"
#include "engine/web/download_file.h"

namespace kelvo {
class WebRequest;
}

class AppUpdateState : public Marlo::VantorFSMState {
 public:
  AppUpdateState();
  ~AppUpdateState() override;

  void OnEnter(Marlo::VantorFSMState* pre) override;
  void Update(float, float) override {}
  void OnLeave(Marlo::VantorFSMState* next) override;

  // The network test screen's result ({"btn": "retry" | "close" | "skip", ...}).
  void HttpDetectionHandler(const std::string& res);
  AppVersionState CheckGameVersion() const;
  AppVersionState CheckDataVersion() const;
  void AppVersionStateHandle(AppVersionState state);
  void AskDownloadNewApp(bool mustUpdateApp, std::function<void()> cancelEvent);
  void SkipHotUpdate();
  void UpdateFinish();

  // Deadlines (settings): the info request and the app package's length request.
  static inline long InfoTimeoutMs = 30000;
  static inline long AppPackageLengthTimeoutMs = 10000;
  // Below this many megabytes a mobile network downloads without asking.
  static constexpr float kMobileAskMB = 5.0f;
  // The record's durable write costs two flushes. It is made after every
  // archive (whose file is gone once unpacked), otherwise once this many
  // files are done or this long after the last write, before a dialog
  // stops the batch, and at its end; downloaded bundles and manifests wait
  // finished beside their target and are flushed and put in place together
  // just before it. So a kill loses the work of fewer than
  // kRecordEveryFiles bundles and manifests and never leaves a torn file:
  // the next start plans them again and takes each bundle without a request,
  // whether it is still a whole kept download (its digest matches) or was
  // put in place unrecorded (KeptWhole); only manifests, which carry no
  // digest of their own, are fetched again.
  static constexpr int kRecordEveryFiles = 16;
  static constexpr double kRecordEverySeconds = 0.5;
  // Of each frame, the download may spend this long waiting on the network
  // and putting files in place, for at most this many files.
  static constexpr double kFrameShareSeconds = 0.010;
  static constexpr int kMaxFilesPerFrame = 32;

  // The state of a data update (read by tests).
  int mDownloadResIndex = -1;
  std::map<std::string, int> mRetryTimes;
  UpdatePlan plan;
  VersionFiles::VersionRecord localFileData;
  bool mustUpdate = false;

 private:
  kelvo::Routine HotUpdateHandle();
  kelvo::Routine RequestHotUpdateData();
  // Fetches the signature of `url`'s bytes and checks it when a public key
  // is set; `ok` tells the verdict (true without a key).
  kelvo::Routine CheckSignature(std::string url, std::string bytes, bool& ok);
  void StartHotUpdateHandle();
  void AskHotUpdate(bool mustUpdateData);
  kelvo::Routine CheckLuaInfo(std::string url, std::string content);
  void RequestBundleList();
  kelvo::Routine CheckResInfo(std::string url, std::filesystem::path zipFile);
  void CheckDownload();
  void HotUpdateDownLoad();
  void DownLoadRes(bool isRetry);
  void FinishOneRes(kelvo::WebRequest& request);
  // Sets the record entry of the planned file at `index` (in memory); false
  // for a bundle, whose entry waits for its manifest.
  bool RecordFinished(std::size_t index);
  // Writes the record when it holds entries not on disk yet; on failure
  // the batch stops in the space dialog or the retry dialog.
  bool SaveRecord();
  // Puts the finished files in place, flushes their folders, then writes
  // the record. False (error set) when a file or the record fails.
  bool WriteRecordFile(std::string* error);
  bool CommitFinishedFiles(std::string* error);
  // Before a dialog stops the batch: what is done is kept (a quit from the
  // dialog loses nothing); a failure is only logged.
  void SavePendingRecord();
  // Whether the planned bundle is stored whole already: written after the
  // record was last saved (a download whose record entry a kill lost) and
  // of the listed digest.
  bool KeptWhole(const FileStruct& entry) const;
  void RetryFile(const std::string& why);
  void ApplyAndFinish();
  void DelBundle();
  bool MoveServerInfoBundld();
  void UpdateRecord();
  void ConfirmAppUpdate(bool mustUpdateApp);
  void DownloadApk(bool mustUpdateApp);
  kelvo::Routine DownloadApp(std::string url);
  void Fail(const std::string& cause, const std::string& where);
  void Fatal(int code, const std::string& cause, const std::string& where);

  static std::filesystem::path TempFolder();

  BootRoutines routines;
  std::uint64_t detectionToken = 0;
  bool halted = false;
  std::optional<std::vector<FileVersionStruct>> serverBundles;
  std::optional<std::vector<FileVersionStruct>> bundlesInForce;
  std::shared_ptr<FrameBudget> frameBudget;
  int unsavedRecordFiles = 0;
  std::set<std::filesystem::path> unsyncedFolders;
  // Downloads finished but not yet in place, with their place in the plan.
  struct FinishedFile {
    std::size_t index;
    std::unique_ptr<kelvo::DownloadFile> file;
  };
  std::vector<FinishedFile> uncommitted;
  // Where the download goes on after files failed to be put in place.
  std::optional<std::size_t> refetchFrom;
  std::chrono::steady_clock::time_point recordSavedAt;
  // The record file's modification time when the plan was made.
  std::optional<std::filesystem::file_time_type> recordWritten;
  // What the download batch moved, for the log.
  std::uint64_t batchBytes = 0;
  double batchStart = 0;
};
