#pragma once
// The asset-and-version engine under VersionManager: the version data of the
// optional content groups, the bundles on disk and their downloads.
//
// Server layout (under the download base address, the hot-update info's
// VDic; tools/pack writes it):
//   versions.json  {"version": n, "bundles": {name: {"file": "bundles/x",
//                   "size": bytes, "hash": sha256 hex, "dependencies": [..]}},
//                   "assets": {asset name: bundle name}}
//   bundles/...    the bundle files
// Local layout (the download folder, persistent data + "/Bundles"): the
// version data in force ("versions.json"), the verified bundles under their
// names, and "installed.json" (bundle → the SHA-256 it was verified with).
//
// Every bundle is downloaded to a staging file beside it (resumed with HTTP
// ranges after an interruption, even across runs), checked against its
// SHA-256 and only then renamed into place and recorded; a bundle whose
// digest differs is refused and deleted. At most kMaxPerHost transfers run at
// once; a task that asks for a bundle already in flight joins that transfer.
// Main thread only; transfers are pumped by the engine's web requests.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/delegate/multicast.h"

namespace kelvo {
class WebRequest;
}

class AssetVersionEngine;

enum class EngineStatus { Idle, Processing, Success, Failed };

// What a size query found: bytes still to fetch and the list's whole size.
struct SizeQuery {
  std::vector<std::string> bundles;  // every bundle the assets need, dependencies first
  std::int64_t downloadSize = 0;
  std::int64_t totalSize = 0;
  bool known = true;  // every asset is in the version data
};

// One bundle's transfer, shared by every task that needs it.
struct BundleTransfer {
  std::string bundle;
  std::int64_t size = 0;
  std::int64_t received = 0;
  EngineStatus status = EngineStatus::Idle;
  std::string error;
  std::shared_ptr<kelvo::WebRequest> request;
  bool queued = false;
};

// A download of a list of bundles with a progress fraction, a status, pause,
// resume and retry. "updated" is raised whenever its progress or status moves.
class DownloadTask {
 public:
  float progress() const;
  EngineStatus status() const { return status_; }
  bool isDone() const { return status_ == EngineStatus::Success || status_ == EngineStatus::Failed; }
  const std::string& error() const { return error_; }
  void Pause();
  void Resume();
  // Starts the failed bundles again (the kept bytes resume).
  void Retry();
  kelvo::Multicast<DownloadTask&> updated;

 private:
  friend class AssetVersionEngine;
  void Refresh();
  AssetVersionEngine* engine_ = nullptr;
  std::vector<std::shared_ptr<BundleTransfer>> transfers_;
  std::int64_t total_ = 0;
  EngineStatus status_ = EngineStatus::Processing;
  std::string error_;
  bool paused_ = false;
};

class AssetVersionEngine {
 public:
  static constexpr int kMaxPerHost = 8;
  static constexpr const char* kVersionFile = "versions.json";
  static constexpr const char* kInstalledFile = "installed.json";

  static AssetVersionEngine& Instance();

  void SetBaseUrl(std::string url) { baseUrl_ = std::move(url); }
  const std::string& baseUrl() const { return baseUrl_; }
  void SetDownloadFolder(std::filesystem::path folder) { folder_ = std::move(folder); }
  const std::filesystem::path& downloadFolder() const { return folder_; }
  bool offline = false;
  bool simulation = false;  // assets read without bundles (development)

  // Reads the local version data and the installed records. False (logged)
  // when a file there is damaged; the engine then starts from none.
  bool Initialize();
  // Fetches the server's version data; Success with the size of newer data
  // (0: nothing newer), or Failed. `done` is called once.
  void CheckVersion(long timeoutMs, std::function<void(EngineStatus, std::int64_t newerSize)> done);
  // Puts the fetched newer version data in force (written atomically).
  bool ApplyNewerVersion();

  SizeQuery QuerySize(const std::vector<std::string>& assets) const;
  std::shared_ptr<DownloadTask> StartDownload(const SizeQuery& query);
  bool IsDownloaded(const std::string& asset) const;
  // The verified local file of the bundle holding `asset`, or nothing.
  std::optional<std::filesystem::path> BundleFileOf(const std::string& asset) const;

  int activeTransfers() const { return active_; }
  int peakTransfers() const { return peak_; }
  // Forgets everything in memory (tests, a cleared download folder).
  void Reset();

 private:
  friend class DownloadTask;
  std::vector<std::string> BundlesOf(const std::string& asset) const;
  bool BundleInstalled(const std::string& bundle) const;
  void Enqueue(const std::shared_ptr<BundleTransfer>& transfer);
  void StartWaiting();
  void Finish(const std::shared_ptr<BundleTransfer>& transfer);
  void Notify(const std::string& bundle);
  bool SaveInstalled();

  std::string baseUrl_;
  std::filesystem::path folder_;
  nlohmann::json version_ = nlohmann::json::object();
  std::optional<nlohmann::json> newer_;
  std::map<std::string, std::string> installed_;  // bundle → sha256
  std::map<std::string, std::weak_ptr<BundleTransfer>> inFlight_;
  std::vector<std::shared_ptr<BundleTransfer>> waiting_;
  std::vector<std::weak_ptr<DownloadTask>> tasks_;
  int active_ = 0;
  int peak_ = 0;
};
