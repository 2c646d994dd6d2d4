#pragma once
// The group download manager. The scripts register optional content groups
// (each a list of asset names of the asset-and-version engine) and download
// them on demand: a queue admits at most maxDownloadGroup groups at a time
// (one per frame), each download retries maxRetryTimes, a combined group
// "A_B" completes "A" and "B" too, and the scripts keep their own status in
// "DownloadStatus.txt" in the download folder. The boot sets the download
// base address (SetDownloadURL) and runs Init.
//
// Progress of a group (GetDownloadProgress): -1 never asked or failed for
// good, 0 queued or starting, 0..1 downloading, 100 complete.
//
// The version check asks the base address for the group version data
// ("versions.json") with a deadline (CheckTimeoutMs); a server without such
// data (404) has nothing newer, and a failed or late answer only logs the
// warning: groups are optional content, the boot goes on either way.
// Simulation mode (a development setting) reads every asset from the loose
// files of the built-in resources folder instead of downloaded bundles: no
// bundle has to be built, every group counts as downloaded and the status
// file is not written.
// Main thread; routines run on the manager's own scene object.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/SingletonComponent.h"
#include "base/VantorDelegates.h"
#include "engine/assets/asset.h"
#include "engine/core/game_object.h"
#include "engine/routine/routine.h"
#include "res/AssetVersionEngine.h"

namespace kelvo::gui {
class UITexture;
}

struct GroupAssetConfig {
  GroupAssetConfig() = default;
  GroupAssetConfig(std::vector<std::string> assets, bool isAutoDownload)
      : assets(std::move(assets)), isAutoDownload(isAutoDownload) {}
  std::vector<std::string> assets;
  bool isAutoDownload = false;
};

class VersionManager : public SingletonComponent<VersionManager> {
 public:
  using DownloadHandler = std::function<void(float)>;
  static constexpr const char* VersionDataFile = "versions.json";
  static constexpr const char* CheckFailedWarning =
      "Failed to update version information, please check the network status and try again.";
  static constexpr float kComplete = 100.0f;
  // The type name scripts give LoadAsync for a texture widget.
  static constexpr const char* kTextureWidgetType = "UITexture";

  // The asset engine's download base address.
  static void SetDownloadURL(const std::string& downloadURL);
  static const std::string& DownloadBaseURL() { return downloadBaseURL; }
  // The local download folder: persistent data + "/Bundles".
  static std::string GetDownloadURL();
  static void SetOfflineMode(bool isOffline);
  // Loose files instead of bundles (see above).
  static void SetSimulationMode(bool simulation);
  static bool IsSimulationMode();

  // Start-up: the channel's app name, the engine set-up, then the version
  // check; the caller waits for it.
  kelvo::Routine Init();
  // Starts the version check on the manager; two overlapping checks run one
  // after the other.
  static kelvo::RoutineHandle UpdateVersionAsync();

  // The scripts' own status text ("" when there is none). Saving writes it
  // atomically and throws when that fails; skipped in simulation mode.
  static std::string GetDownloadData();
  static void SaveDownloadData(const std::string& data);
  // Deletes the download folder with everything in it and makes it again.
  static void ClearDownloadData();

  static void AddGroupBuildInfo(const std::string& group, const std::string& build);
  static std::string GetBuildInfo(const std::string& group);
  static void AddGroupData(const std::string& group, const std::vector<std::string>& assets, bool isAutoDownload);
  static void InitDownloadStatus();
  static void Download(const std::string& group);
  static void StopDownload(const std::string& group);
  static void PauseDownload(const std::string& group);
  static void ResumeDownload(const std::string& group);
  static bool IsDownloading(const std::string& group);
  static bool IsDownloaded(const std::string& group);
  static float GetDownloadProgress(const std::string& group);
  static bool IsAutoDownloadGroup(const std::string& group);
  static void GetRealDownloadProgress(const std::string& group, DownloadHandler handler);
  static void GetDownloadSize(const std::string& group, DownloadHandler handler);

  bool isVersionInit = false;
  std::string downloadStatusFile;
  static inline std::string appName;
  static inline bool isChecking = false;
  // Deadline of the version check's request (a setting).
  static inline long CheckTimeoutMs = 10000;
  // Whether the last check got an answer (tests and logs).
  static inline bool lastCheckAnswered = false;

  static inline std::map<std::string, std::string> groupBuildMap = {
      {"Slots1", "Slots"}, {"Slots2", "Slots"}, {"Slots4", "Slots"}, {"SaBong", "SaBong"}};
  static inline std::map<std::string, GroupAssetConfig> groupBundlesMap;
  static inline std::vector<std::string> PreparedGroup;
  static inline std::vector<std::string> ProgressingGroup;
  static inline std::int32_t maxDownloadGroup = 1;
  static inline std::map<std::string, std::int32_t> groupRetryTimes;

  std::map<std::string, float> downloadGroup;
  std::map<std::string, std::shared_ptr<DownloadTask>> downloadTasks;
  std::vector<std::string> startGroup;
  std::int32_t maxRetryTimes = 2;

  // Loading from the downloaded bundles (in simulation mode from the loose
  // files): the asset at `path` (a key of the version data) of the engine
  // type `type` ("" any), or null with a log line; the handle is kept in
  // `cached` until UnloadAll.
  static std::shared_ptr<kelvo::Asset> Load(const std::string& path, const std::string& type);
  static std::string LoadTextAsset(const std::string& path);
  // Loads in a later frame; a game object asset is then instantiated
  // inactive, relabelled and handed to ResourceManager::InitCallBack with
  // the requested path. Other types are only kept in `cached`, except the
  // texture widget type (kTextureWidgetType), whose object is made as
  // LoadUITexture makes it, inactive, and handed on the same way.
  static void LoadAsync(const std::string& path, const std::string& type);
  // The audio clip at the variant path, or null with a log line.
  static std::shared_ptr<kelvo::Asset> LoadAudioClip(const std::string& path);
  // Preloads: loaded in a later frame and kept in `cached` until UnloadAll,
  // nothing else is done with them.
  static void LoadAudioClipAsync(const std::string& path);
  static void LoadAndInstanceAsync(const std::string& path);
  // A texture widget from the asset at the variant path: an object template
  // whose root carries a UITexture gives an active instance of it (no
  // "(Clone)" in its name, relabelled) and that widget; a texture gives a
  // new active object named after the asset carrying a UITexture that shows
  // it at its own size. Null with a log line for a missing path or an asset
  // that is neither. The asset's handle is kept in `cached`.
  static kelvo::gui::UITexture* LoadUITexture(const std::string& path);
  // A preload of the texture widget's asset, then LoadAsync(path,
  // kTextureWidgetType).
  static void LoadUITextureAsync(const std::string& path);
  // An active instance of the object template at the variant path, without
  // "(Clone)" in its name and relabelled; InitCallBack hears (path,
  // instance). Null with a log line when there is no such template. The
  // overloads place (under `parent` at the origin, scale 1) and name it (when
  // `name` is not empty), then tell InitCallBack again.
  static kelvo::GameObject* LoadAndInstance(const std::string& path);
  static kelvo::GameObject* LoadAndInstance(const std::string& path, kelvo::Transform* parent);
  static kelvo::GameObject* LoadAndInstance(const std::string& path, const std::string& name);
  static kelvo::GameObject* LoadAndInstance(const std::string& path, const std::string& name, kelvo::Transform* parent);
  // ResourceManager::PlayAnimation with the clip loaded from the bundles.
  static void PlayAnimation(kelvo::GameObject* obj, const std::string& animationKey, const std::string& animationPath,
                            bool ignoreTimeScale);
  // In simulation mode with an app name: the path with its file stem
  // replaced by "<stem>@@<appName>" when a file exists there (a file at that
  // path, or a loose file of that resource path), else the path.
  static std::string GetRealAssetPath(const std::string& path);
  // Told (path, kelvo::ObjectRef) after every LoadAndInstance.
  static inline VantorDelegates::ObjectDelegate InitCallBack;
  // Releases everything loaded since the last call after `waitTime`
  // seconds; each call's batch has its own key (frame number + counter).
  static void UnloadAll(float waitTime);

  std::vector<std::shared_ptr<kelvo::Asset>> cached;
  std::map<std::string, std::vector<std::shared_ptr<kelvo::Asset>>> cachedRelease;

  // Forgets every group, queue and progress (tests).
  static void ResetGroups();

 protected:
  void Initialize() override {}
  void Update() override;

 private:
  kelvo::Routine VersionCheck();
  kelvo::Routine GroupDownload(std::string group, std::vector<std::string> assets, bool updateManifest, bool download);
  kelvo::Routine Transfer(SizeQuery query, std::string group);
  kelvo::Routine RealProgress(std::string group, DownloadHandler handler);
  kelvo::Routine ReleaseLater(std::string key, float waitTime);
  // `instantiate`: the completion of LoadAsync; otherwise a preload.
  kelvo::Routine LoadLater(std::string path, std::string resolved, std::string type, bool instantiate);
  // The asset without logging; `where` says where it was looked for.
  static std::shared_ptr<kelvo::Asset> FindAsset(const std::string& path, const std::string& type, std::string& where);
  // The texture widget made from `asset` (see LoadUITexture), or null with
  // a log line naming `path`.
  static kelvo::gui::UITexture* MakeTextureWidget(const std::shared_ptr<kelvo::Asset>& asset, const std::string& path,
                                                  const std::string& resolved, bool active);
  static inline std::uint64_t releaseCounter = 0;
  static bool Contains(const std::vector<std::string>& list, const std::string& group);
  static void Remove(std::vector<std::string>& list, const std::string& group);
  static inline std::string downloadBaseURL;
};
