/*
 * Loads assets from downloaded bundles, or from loose resource files in simulation mode, and
 * schedules the download of named asset groups. Loading goes through Load, which keeps a strong
 * reference to each result until UnloadAll hands the batch to a delayed release. Download only
 * queues a group; Update gives it a slot and starts GroupDownload, which checks the version,
 * measures what is missing and lets Transfer fetch it. The progress map ties these together:
 * Update frees a slot when it reads completion there, and the status queries read the same values.
 * Version checks run one at a time, guarded by a shared flag.
 */
#include "res/VersionManager.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <string_view>

#include "base/Logger.h"
#include "engine/app/application.h"
#include "engine/assets/animation_clip.h"
#include "engine/assets/instantiate.h"
#include "engine/assets/resources.h"
#include "engine/audio/audio_clip_asset.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/core/transform.h"
#include "engine/fs/fs.h"
#include "engine/render/layers.h"
#include "engine/render/texture.h"
#include "engine/time/time.h"
#include "res/ResourceManager.h"
#include "toolkit/UITexture.h"

namespace {

AssetVersionEngine& Engine() { return AssetVersionEngine::Instance(); }

void UnknownGroup(const std::string& group) {
  Logger::Error("read CommonDownloadConfig.lua error. not found group = " + group);
}

// Whether the built-in resources folder has a loose file for the resource
// path: the file itself, or one with the same name and any extension (keys
// carry none).
bool LooseResourceExists(const std::string& path) {
  // The resources folder is addressed by relative keys only, so an absolute path never counts as a
  // loose resource.
  if (std::filesystem::path(path).is_absolute()) return false;
  const std::optional<std::filesystem::path> file = kelvo::Resources::Resolve(path);
  if (!file) return false;
  std::error_code error;
  if (std::filesystem::is_regular_file(*file, error)) return true;
  const std::string name = file->filename().string();
  // The error-code forms keep an unreadable folder from throwing; it simply ends the search. For
  // "ui/icon" a file "ui/icon.png" matches, because its stem equals the last part of the key,
  // while "ui/icon.big.png" has the stem "icon.big" and does not.
  for (std::filesystem::directory_iterator it(file->parent_path(), error), end; !error && it != end;
       it.increment(error)) {
    if (it->path().stem().string() == name && it->is_regular_file(error)) return true;
  }
  return false;
}

// Whether a loaded asset can become a texture widget: a texture, or an object
// template whose root carries one.
bool MakesTextureWidget(const kelvo::Asset& asset) {
  if (dynamic_cast<const kelvo::Texture2D*>(&asset) != nullptr) return true;
  const auto* objectTemplate = dynamic_cast<const kelvo::ObjectTemplate*>(&asset);
  return objectTemplate != nullptr && objectTemplate->HasComponentType({VersionManager::kTextureWidgetType}, false);
}

// Templates from downloaded bundles name their pictures and atlases by key:
// the asset of a key the version data places in an installed bundle. An
// asset is decoded once and shared while anyone holds it; a bundle file
// replaced by a newer download is read afresh.
std::shared_ptr<kelvo::Asset> FindDownloadedAsset(std::string_view key, std::string_view typeName) {
  if (Engine().simulation) return nullptr;  // the loose files of the resources folder answer
  const std::string wanted(key);
  const std::optional<std::filesystem::path> file = Engine().BundleFileOf(wanted);
  if (!file) return nullptr;
  std::error_code error;
  const auto written = std::filesystem::last_write_time(*file, error).time_since_epoch().count();
  const auto size = std::filesystem::file_size(*file, error);
  static auto* decoded = new std::map<std::string, std::weak_ptr<kelvo::Asset>>();  // outlives every holder
  // Write time and size are part of the key, so a file replaced under the same name misses the old
  // entry. The type name is included because one key may be asked for as different types.
  const std::string cacheKey = file->string() + "|" + std::to_string(written) + "|" + std::to_string(size) + "|" +
                               wanted + "|" + std::string(typeName);
  // An asset destroyed while someone still holds it is not reused but decoded again. A lookup that
  // misses leaves an empty entry, which the sweep below removes, since an empty weak pointer
  // counts as expired.
  if (std::shared_ptr<kelvo::Asset> kept = (*decoded)[cacheKey].lock(); kept && !kept->destroyed()) return kept;
  const std::shared_ptr<kelvo::AssetBundle> bundle = kelvo::AssetBundle::LoadFromFile(*file);
  if (bundle == nullptr) return nullptr;  // logged
  std::shared_ptr<kelvo::Asset> asset = bundle->LoadAsset(wanted, typeName);
  bundle->Unload(false);  // the asset lives on with its holders
  if (asset != nullptr) (*decoded)[cacheKey] = asset;
  std::erase_if(*decoded, [](const auto& entry) { return entry.second.expired(); });
  return asset;
}

void InstallAssetSource() {
  // The static initialiser registers the source once, however often Load runs. Before the first
  // Load, templates cannot find pictures in downloaded bundles through this source.
  static const int id = kelvo::Resources::AddAssetSource("the downloaded bundles", &FindDownloadedAsset);
  (void)id;
}

std::string WithoutCloneSuffix(std::string name) {
  // Removes every occurrence, 7 characters each, so "Door(Clone)(Clone)" becomes "Door".
  for (std::size_t at; (at = name.find("(Clone)")) != std::string::npos;) name.erase(at, 7);
  return name;
}

}  // namespace

void VersionManager::SetDownloadURL(const std::string& downloadURL) {
  // Kept here as well as in the engine: VersionCheck tests this copy for emptiness, and Init
  // passes it on again.
  downloadBaseURL = downloadURL;
  Engine().SetBaseUrl(downloadURL);
}

// ClearDownloadData removes "Bundles" under the same persistent folder by name, so the two must
// stay in step.
std::string VersionManager::GetDownloadURL() { return kelvo::Application::persistentDataFolder() + "/Bundles"; }

void VersionManager::SetOfflineMode(bool isOffline) { Engine().offline = isOffline; }

void VersionManager::SetSimulationMode(bool simulation) { Engine().simulation = simulation; }

bool VersionManager::IsSimulationMode() { return Engine().simulation; }

kelvo::Routine VersionManager::Init() {
  const std::optional<std::string> channelName = Marlo::ResourceManager::environment().channelAppName();
  std::string name = channelName.value_or("");
  // Turns a channel name such as "My App" into "myapp". The characters are taken as unsigned
  // because std::isspace and std::tolower are undefined for negative values. A missing record
  // leaves the name empty, which switches off the variants in GetRealAssetPath.
  name.erase(std::remove_if(name.begin(), name.end(), [](unsigned char c) { return std::isspace(c); }), name.end());
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  appName = name;
  Engine().SetDownloadFolder(GetDownloadURL());
  Engine().SetBaseUrl(downloadBaseURL);
  Engine().Initialize();
  // Set before the check is awaited: group downloads waiting for this flag may go on, and their
  // own check then queues behind this one.
  isVersionInit = true;
  co_await VersionCheck();
  downloadStatusFile = GetDownloadURL() + "/DownloadStatus.txt";
}

kelvo::RoutineHandle VersionManager::UpdateVersionAsync() {
  // The returned handle lets the caller wait for the check, including any time it spends queued
  // behind one already running.
  return Instance()->StartCoroutine(Instance()->VersionCheck());
}

namespace {

// The check's answer, shared with the engine's callback: it may come after
// the routine was stopped.
struct CheckAnswer {
  bool done = false;
  bool failed = false;
  std::int64_t newer = 0;
};

}  // namespace

kelvo::Routine VersionManager::VersionCheck() {
  while (isChecking) co_await kelvo::NextFrame();
  // Taken only after the wait above and given back on the last line, so two checks never overlap.
  // RealProgress waits on the same flag, to measure sizes after the version data has settled.
  isChecking = true;
  lastCheckAnswered = false;
  const std::shared_ptr<CheckAnswer> answer = std::make_shared<CheckAnswer>();
  // Without a base URL there is nothing to ask, so the check counts as failed at once and skips
  // both the engine call and the wait.
  answer->failed = downloadBaseURL.empty();
  answer->done = answer->failed;
  if (!answer->done) {
    // The callback captures the shared answer by value and nothing of the routine, so an answer
    // that arrives late still writes to live memory.
    Engine().CheckVersion(CheckTimeoutMs, [answer](EngineStatus status, std::int64_t size) {
      answer->failed = status != EngineStatus::Success;
      answer->newer = size;
      answer->done = true;
    });
  }
  // Polled without a capturing wait: the answer's owner stays this frame.
  while (!answer->done) co_await kelvo::NextFrame();
  // The URL is tested again because it may have been emptied during the wait.
  lastCheckAnswered = !answer->failed && !downloadBaseURL.empty();
  if (answer->failed) {
    Logger::Warning(CheckFailedWarning);
  } else if (answer->newer > 0) {
    // Reached only after a successful answer with a size above zero; otherwise the version data in
    // use stays as it is.
    Engine().ApplyNewerVersion();
  }
  isChecking = false;
}

// ---- the scripts' status file -----------------------------------------------------

std::string VersionManager::GetDownloadData() {
  // The path is built afresh, since downloadStatusFile is set only at the end of Init. A file that
  // is missing or cannot be read gives an empty string.
  const std::string path = GetDownloadURL() + "/DownloadStatus.txt";
  auto text = kelvo::fs::ReadFile(path);
  return text.value_or("");
}

void VersionManager::SaveDownloadData(const std::string& data) {
  // Simulation mode writes nothing. Otherwise a failure is logged and also thrown, so callers must
  // be ready for an exception; ClearDownloadData only logs.
  if (Engine().simulation) return;
  std::string error;
  if (!kelvo::fs::EnsureDirectory(GetDownloadURL(), &error) ||
      !kelvo::fs::AtomicReplace(GetDownloadURL() + "/DownloadStatus.txt", data, &error)) {
    Logger::Error("VersionManager.SaveDownloadData: " + error);
    throw std::runtime_error("VersionManager.SaveDownloadData: " + error);
  }
}

void VersionManager::ClearDownloadData() {
  std::string error;
  // The folder is recreated straight after removal, so later writes find it. The engine is
  // initialised again even when one of these steps failed.
  if (!kelvo::fs::RemoveRecursive(kelvo::Application::persistentDataFolder(), "Bundles", &error) ||
      !kelvo::fs::EnsureDirectory(GetDownloadURL(), &error)) {
    Logger::Error("VersionManager.ClearDownloadData: " + error);
  }
  Engine().Initialize();  // nothing is installed any more
}

// ---- loading -----------------------------------------------------------------------

std::shared_ptr<kelvo::Asset> VersionManager::Load(const std::string& path, const std::string& type) {
  // The source must be registered before any template is loaded, because templates look up their
  // pictures by key through it.
  InstallAssetSource();
  // A texture widget is made from a texture or a template carrying one.
  const bool widget = type == kTextureWidgetType;
  // The widget type is no asset type, so the load asks for no particular type and
  // MakesTextureWidget judges the result further down.
  const std::string assetType = widget ? std::string() : type;
  std::shared_ptr<kelvo::Asset> asset;
  std::string where;
  if (Engine().simulation) {
    where = "the loose files of " + kelvo::Resources::root().string();
    if (!std::filesystem::path(path).is_absolute()) asset = kelvo::Resources::Load(path, assetType);
    // Two cases are told apart here: no such file is reported now, while a file that exists but
    // did not load as the wanted type falls through to the type error below.
    if (asset == nullptr && !LooseResourceExists(path)) {
      Logger::Error("VersionManager.Load: \"" + path + "\" is not in " + where);
      return nullptr;
    }
  } else {
    const std::optional<std::filesystem::path> file = Engine().BundleFileOf(path);
    if (!file) {
      Logger::Error("VersionManager.Load: \"" + path + "\" is not in a downloaded bundle");
      return nullptr;
    }
    where = file->string();
    // The bundle is opened and closed within this one call.
    const std::shared_ptr<kelvo::AssetBundle> bundle = kelvo::AssetBundle::LoadFromFile(*file);
    asset = bundle != nullptr ? bundle->LoadAsset(path, assetType) : nullptr;
    if (bundle != nullptr) bundle->Unload(false);  // the asset lives on with its holders
  }
  if (asset == nullptr) {
    Logger::Error("VersionManager.Load: no asset \"" + path + "\" of type \"" + type + "\" in " + where);
    return nullptr;
  }
  if (widget && !MakesTextureWidget(*asset)) {
    Logger::Error("VersionManager.Load: \"" + path + "\" is neither a texture nor a template whose root carries a " +
                  kTextureWidgetType);
    return nullptr;
  }
  // A strong reference is added for each successful call, so the same asset loaded twice stands
  // here twice. It stays until UnloadAll takes the list.
  Instance()->cached.push_back(asset);
  return asset;
}

std::string VersionManager::LoadTextAsset(const std::string& path) {
  // Casting a null result gives null, so a failed load and an asset of another type both end as an
  // empty string.
  const auto text = std::dynamic_pointer_cast<kelvo::TextAsset>(Load(path, kelvo::TextAsset::kTypeName));
  return text != nullptr ? text->text() : std::string();
}

std::string VersionManager::GetRealAssetPath(const std::string& path) {
  // Variants exist only in simulation mode with a known app name; in all other cases the path
  // comes back unchanged.
  if (!Engine().simulation || appName.empty()) return path;
  const std::string stem = std::filesystem::path(path).stem().string();
  if (stem.empty()) return path;
  // With the app name "myapp", "ui/icon" becomes "ui/icon@@myapp". Every occurrence of the stem is
  // replaced, so a folder called "icon" would change as well.
  const std::string replaced = Marlo::ResourceManager::VariantPath(path, stem, appName);
  std::error_code error;
  return std::filesystem::exists(replaced, error) || LooseResourceExists(replaced) ? replaced : path;
}

void VersionManager::LoadAsync(const std::string& path, const std::string& type) {
  // The path is resolved now, not a frame later, so the mode and app name at the time of the call
  // decide.
  Instance()->StartCoroutine(Instance()->LoadLater(path, GetRealAssetPath(path), type, true));
}

kelvo::Routine VersionManager::LoadLater(std::string path, std::string resolved, std::string type, bool instantiate) {
  // The strings are taken by value because the routine outlives the caller's arguments. After this
  // wait, loading and callback happen in a later frame than the request.
  co_await kelvo::NextFrame();
  const std::shared_ptr<kelvo::Asset> asset = Load(resolved, type);  // kept in `cached`
  if (!instantiate || asset == nullptr) co_return;
  if (type == kTextureWidgetType) {
    kelvo::gui::UITexture* widget = MakeTextureWidget(asset, path, resolved, false);
    if (widget != nullptr && !Marlo::ResourceManager::InitCallBack.empty()) {
      // The callback receives the path as the caller wrote it, not the resolved variant, so
      // listeners can match it to their request.
      Marlo::ResourceManager::InitCallBack(path, std::any(kelvo::ObjectRef(widget->gameObject())));
    }
    co_return;
  }
  const auto* objectTemplate = dynamic_cast<const kelvo::ObjectTemplate*>(asset.get());
  if (objectTemplate == nullptr) co_return;
  kelvo::GameObject* instance = kelvo::Instantiate(*objectTemplate);
  if (instance == nullptr) co_return;
  // Asynchronous instances arrive inactive, unlike those of LoadAndInstance; whoever handles the
  // callback has to activate them.
  instance->SetActive(false);
  instance = Marlo::ResourceManager::environment().relabel(instance, resolved);
  if (!Marlo::ResourceManager::InitCallBack.empty()) {
    Marlo::ResourceManager::InitCallBack(path, std::any(kelvo::ObjectRef(instance)));
  }
}

std::shared_ptr<kelvo::Asset> VersionManager::LoadAudioClip(const std::string& path) {
  return Load(GetRealAssetPath(path), kelvo::AudioClipAsset::kTypeName);
}

void VersionManager::LoadAudioClipAsync(const std::string& path) {
  Instance()->StartCoroutine(
      Instance()->LoadLater(path, GetRealAssetPath(path), kelvo::AudioClipAsset::kTypeName, false));
}

kelvo::gui::UITexture* VersionManager::LoadUITexture(const std::string& path) {
  const std::string resolved = GetRealAssetPath(path);
  const std::shared_ptr<kelvo::Asset> asset = Load(resolved, kTextureWidgetType);
  return asset != nullptr ? MakeTextureWidget(asset, path, resolved, true) : nullptr;
}

void VersionManager::LoadUITextureAsync(const std::string& path) {
  // The first routine only loads the asset into `cached`; the second also builds the widget,
  // inactive, and raises the callback.
  Instance()->StartCoroutine(Instance()->LoadLater(path, GetRealAssetPath(path), kTextureWidgetType, false));
  LoadAsync(path, kTextureWidgetType);
}

kelvo::gui::UITexture* VersionManager::MakeTextureWidget(const std::shared_ptr<kelvo::Asset>& asset,
                                                         const std::string& path, const std::string& resolved,
                                                         bool active) {
  if (auto texture = std::dynamic_pointer_cast<kelvo::Texture2D>(asset)) {
    const std::string name = std::filesystem::path(resolved).stem().string();
    // A plain texture has no object of its own, so one is created and named after the file,
    // "ui/icon.png" giving "icon". A path without a stem serves as the name itself.
    kelvo::GameObject* object = kelvo::GameObject::Create(name.empty() ? resolved : name);
    // A negative index means no layer called "UI" is defined; the object then keeps the layer it
    // was created with.
    if (const int ui = kelvo::LayerMask::NameToLayer("UI"); ui >= 0) object->setLayer(ui);
    object->SetActive(active);
    auto* widget = object->AddComponent<kelvo::gui::UITexture>();
    widget->setMainTexture(std::move(texture));
    widget->MakePixelPerfect();
    return widget;
  }
  const auto* objectTemplate = dynamic_cast<const kelvo::ObjectTemplate*>(asset.get());
  kelvo::GameObject* instance =
      objectTemplate != nullptr ? Marlo::ResourceManager::InstanceGameObject(*objectTemplate, "", nullptr) : nullptr;
  if (instance == nullptr) {
    Logger::Error("VersionManager.LoadUITexture: \"" + path + "\" gave no object");
    return nullptr;
  }
  instance->setName(WithoutCloneSuffix(instance->name()));
  // InstanceGameObject hands out active objects, so only the inactive case needs a step.
  if (!active) instance->SetActive(false);
  instance = Marlo::ResourceManager::environment().relabel(instance, resolved);
  // Looked up after relabelling, because the hook may hand back a different object or none.
  auto* widget = instance != nullptr ? instance->GetComponent<kelvo::gui::UITexture>() : nullptr;
  if (widget == nullptr) Logger::Error("VersionManager.LoadUITexture: \"" + path + "\" lost its texture widget");
  return widget;
}

void VersionManager::LoadAndInstanceAsync(const std::string& path) {
  Instance()->StartCoroutine(Instance()->LoadLater(path, path, "", false));
}

kelvo::GameObject* VersionManager::LoadAndInstance(const std::string& path) {
  const std::string resolved = GetRealAssetPath(path);
  const std::shared_ptr<kelvo::Asset> asset = Load(resolved, "");
  const auto* objectTemplate = dynamic_cast<const kelvo::ObjectTemplate*>(asset.get());
  if (objectTemplate == nullptr) {
    // A null asset has already been reported by Load, so only an asset of the wrong kind is logged
    // here.
    if (asset != nullptr) Logger::Error("VersionManager.LoadAndInstance: \"" + path + "\" is no object template");
    return nullptr;
  }
  kelvo::GameObject* instance = Marlo::ResourceManager::InstanceGameObject(*objectTemplate, "", nullptr);
  if (instance == nullptr) return nullptr;
  instance->setName(WithoutCloneSuffix(instance->name()));
  instance = Marlo::ResourceManager::environment().relabel(instance, resolved);
  if (instance != nullptr && !InitCallBack.empty()) InitCallBack(path, std::any(kelvo::ObjectRef(instance)));
  return instance;
}

kelvo::GameObject* VersionManager::LoadAndInstance(const std::string& path, kelvo::Transform* parent) {
  // The empty name makes the full overload leave the object's name alone.
  return LoadAndInstance(path, "", parent);
}

kelvo::GameObject* VersionManager::LoadAndInstance(const std::string& path, const std::string& name) {
  kelvo::GameObject* instance = LoadAndInstance(path);
  if (instance == nullptr) return nullptr;
  if (!name.empty()) instance->setName(name);
  // The inner call has already raised the callback once, before the name was set; this second call
  // lets listeners see the final name.
  if (!InitCallBack.empty()) InitCallBack(path, std::any(kelvo::ObjectRef(instance)));
  return instance;
}

kelvo::GameObject* VersionManager::LoadAndInstance(const std::string& path, const std::string& name,
                                                   kelvo::Transform* parent) {
  kelvo::GameObject* instance = LoadAndInstance(path);
  if (instance == nullptr) return nullptr;
  if (parent != nullptr) {
    // The parent is set first because the next two values are relative to it. Rotation is not
    // reset.
    instance->transform()->SetParent(parent);
    instance->transform()->setLocalPosition(kelvo::Vector3(0, 0, 0));
    instance->transform()->setLocalScale(kelvo::Vector3(1, 1, 1));
  }
  if (!name.empty()) instance->setName(name);
  if (!InitCallBack.empty()) InitCallBack(path, std::any(kelvo::ObjectRef(instance)));
  return instance;
}

void VersionManager::PlayAnimation(kelvo::GameObject* obj, const std::string& animationKey,
                                   const std::string& animationPath, bool ignoreTimeScale) {
  Marlo::ResourceManager::PlayAnimation(
      obj, animationKey,
      [&animationPath] {
        // The path is captured by reference, so this loader must not be kept beyond the call. The
        // clip goes through Load and is therefore released by UnloadAll like other assets.
        return std::dynamic_pointer_cast<kelvo::AnimationClip>(Load(animationPath, kelvo::AnimationClip::kTypeName));
      },
      ignoreTimeScale);
}

void VersionManager::UnloadAll(float waitTime) {
  VersionManager* self = Instance();
  if (self->cached.empty()) return;
  // The frame number plus a running counter: two calls in one frame never share a key.
  const std::string key = std::to_string(kelvo::Time::frameCount()) + "." + std::to_string(++releaseCounter);
  // The whole list moves into a batch of its own, so assets loaded during the wait land in a new
  // list and survive this release. In frame 120 with the counter going from 3 to 4, the key is
  // "120.4".
  self->cachedRelease[key] = std::move(self->cached);
  // A moved-from vector has unspecified contents, so it is emptied explicitly before reuse.
  self->cached.clear();
  self->StartCoroutine(self->ReleaseLater(key, waitTime));
}

kelvo::Routine VersionManager::ReleaseLater(std::string key, float waitTime) {
  co_await kelvo::WaitForSeconds(waitTime);
  const auto batch = cachedRelease.find(key);
  if (batch == cachedRelease.end()) {
    Logger::Error("Version ReleaseCache error. not found key=" + key);
    co_return;
  }
  for (const auto& asset : batch->second) {
    // Destroys the asset even if other code still holds a pointer to it, so waitTime is the time
    // its users have to let go.
    if (asset) asset->DestroyAsset();
  }
  cachedRelease.erase(batch);
}

// ---- groups -----------------------------------------------------------------------

bool VersionManager::Contains(const std::vector<std::string>& list, const std::string& group) {
  return std::find(list.begin(), list.end(), group) != list.end();
}

void VersionManager::Remove(std::vector<std::string>& list, const std::string& group) {
  list.erase(std::remove(list.begin(), list.end(), group), list.end());
}

void VersionManager::ResetGroups() {
  groupBundlesMap.clear();
  PreparedGroup.clear();
  ProgressingGroup.clear();
  groupRetryTimes.clear();
  maxDownloadGroup = 1;
  // The instance's maps are touched only when IsValid holds. Build information survives the reset.
  if (IsValid()) {
    Instance()->downloadGroup.clear();
    Instance()->downloadTasks.clear();
    Instance()->startGroup.clear();
  }
}

void VersionManager::AddGroupBuildInfo(const std::string& group, const std::string& build) {
  groupBuildMap[group] = build;
}

std::string VersionManager::GetBuildInfo(const std::string& group) {
  const auto found = groupBuildMap.find(group);
  return found == groupBuildMap.end() ? std::string() : found->second;
}

void VersionManager::AddGroupData(const std::string& group, const std::vector<std::string>& assets,
                                  bool isAutoDownload) {
  groupBundlesMap[group] = GroupAssetConfig(assets, isAutoDownload);
  // emplace leaves an existing retry count alone, whereas the line above replaces the group's
  // configuration outright.
  groupRetryTimes.emplace(group, 0);
}

void VersionManager::InitDownloadStatus() {
  for (const auto& [group, config] : groupBundlesMap) {
    // A group without assets passes this test and counts as complete. Groups with something
    // missing get no entry, so their progress reads as -1.
    const bool all = std::all_of(config.assets.begin(), config.assets.end(),
                                 [](const std::string& asset) { return Engine().IsDownloaded(asset); });
    if (all) Instance()->downloadGroup[group] = kComplete;
  }
}

void VersionManager::Download(const std::string& group) {
  if (Contains(PreparedGroup, group)) return;
  // Complete but still holding its slot (the scheduler frees it a frame
  // later): free it now, or the new run would wait behind its own old one.
  if (GetDownloadProgress(group) >= kComplete) {
    Remove(ProgressingGroup, group);
    Remove(Instance()->startGroup, group);
  }
  PreparedGroup.push_back(group);
  // Zero makes IsDownloading true from now on, while the group is still waiting for a slot.
  Instance()->downloadGroup[group] = 0;
}

void VersionManager::StopDownload(const std::string& group) {
  VersionManager* self = Instance();
  // Without a task entry nothing changes. Transfer calls this after its last failed try, while the
  // entry still exists, to free the slot and allow a new start.
  if (!self->downloadTasks.count(group)) return;
  Remove(PreparedGroup, group);
  Remove(ProgressingGroup, group);
  Remove(self->startGroup, group);
}

void VersionManager::PauseDownload(const std::string& group) {
  const auto task = Instance()->downloadTasks.find(group);
  if (task != Instance()->downloadTasks.end() && task->second) task->second->Pause();
}

void VersionManager::ResumeDownload(const std::string& group) {
  const auto task = Instance()->downloadTasks.find(group);
  if (task != Instance()->downloadTasks.end() && task->second) task->second->Resume();
}

float VersionManager::GetDownloadProgress(const std::string& group) {
  const auto& progress = Instance()->downloadGroup;
  const auto found = progress.find(group);
  // -1 has two meanings: the group has no entry, or its download failed and Transfer stored -1.
  // RealProgress checks the map to tell them apart.
  return found == progress.end() ? -1.0f : found->second;
}

bool VersionManager::IsDownloading(const std::string& group) {
  const auto& progress = Instance()->downloadGroup;
  const auto found = progress.find(group);
  // Zero is included, so queued groups count as downloading; a failed group, at -1, does not.
  return found != progress.end() && found->second >= 0 && found->second < 1;
}

bool VersionManager::IsDownloaded(const std::string& group) {
  if (Engine().simulation) return true;
  const auto& progress = Instance()->downloadGroup;
  const auto found = progress.find(group);
  return found != progress.end() && found->second >= kComplete;
}

bool VersionManager::IsAutoDownloadGroup(const std::string& group) {
  const auto found = groupBundlesMap.find(group);
  if (found == groupBundlesMap.end()) {
    UnknownGroup(group);
    return false;
  }
  return found->second.isAutoDownload;
}

void VersionManager::GetRealDownloadProgress(const std::string& group, DownloadHandler handler) {
  if (!groupBundlesMap.count(group)) {
    UnknownGroup(group);
    return;
  }
  Instance()->StartCoroutine(Instance()->RealProgress(group, std::move(handler)));
}

kelvo::Routine VersionManager::RealProgress(std::string group, DownloadHandler handler) {
  while (isChecking) co_await kelvo::NextFrame();
  const SizeQuery query = Engine().QuerySize(groupBundlesMap[group].assets);
  // An entry holding -1 means a failed download, which is passed on as -1. A group never started
  // also reads as -1 but has no entry, and gets the measured fraction: with 50 of 200 still
  // missing, 1 - 50/200 = 0.75.
  if (GetDownloadProgress(group) == -1.0f && downloadGroup.count(group)) {
    handler(-1.0f);
    co_return;
  }
  // A group with nothing in it is complete, not NaN.
  const double fraction =
      query.totalSize > 0 ? 1.0 - static_cast<double>(query.downloadSize) / static_cast<double>(query.totalSize) : 1.0;
  handler(static_cast<float>(fraction));
}

void VersionManager::GetDownloadSize(const std::string& group, DownloadHandler handler) {
  const auto found = groupBundlesMap.find(group);
  if (found == groupBundlesMap.end()) {
    UnknownGroup(group);
    return;
  }
  // Answers within the call and, unlike RealProgress, does not wait for a running version check.
  handler(static_cast<float>(Engine().QuerySize(found->second.assets).downloadSize));
}

void VersionManager::Update() {
  // At most one group gets a slot per frame, in the order of the requests. Slots are freed in the
  // loop below, after this step, so a waiting group moves up one frame later.
  if (!PreparedGroup.empty() && static_cast<std::int32_t>(ProgressingGroup.size()) < maxDownloadGroup) {
    ProgressingGroup.push_back(PreparedGroup.front());
    PreparedGroup.erase(PreparedGroup.begin());
  }
  for (std::size_t i = 0; i < ProgressingGroup.size();) {
    // A copy, because erasing from the vector below would leave a reference pointing at another
    // element.
    const std::string group = ProgressingGroup[i];
    const auto config = groupBundlesMap.find(group);
    if (config == groupBundlesMap.end()) {
      ++i;  // not registered: keeps its slot
      continue;
    }
    if (GetDownloadProgress(group) >= kComplete) {
      // The index stays put here, since the next group has moved into this position.
      ProgressingGroup.erase(ProgressingGroup.begin() + static_cast<std::ptrdiff_t>(i));
      Remove(startGroup, group);
      continue;
    }
    if (!Contains(startGroup, group)) {
      // The group joins startGroup only after the routine has been started, because GroupDownload
      // returns at once for a group already listed there.
      StartCoroutine(GroupDownload(group, config->second.assets, true, true));
      startGroup.push_back(group);
    }
    ++i;
  }
}

kelvo::Routine VersionManager::GroupDownload(std::string group, std::vector<std::string> assets, bool updateManifest,
                                             bool download) {
  if (Contains(startGroup, group)) co_return;
  if (download) downloadGroup[group] = 0;
  if (updateManifest) {
    while (!isVersionInit) co_await kelvo::NextFrame();
    co_await VersionCheck();
  }
  // Measured after the version check, so the sizes refer to the version now in force. Nothing left
  // to fetch completes the group without creating a task.
  const SizeQuery query = Engine().QuerySize(assets);
  if (query.downloadSize <= 0) {
    downloadGroup[group] = kComplete;
    co_return;
  }
  if (download) co_await Transfer(query, group);
}

kelvo::Routine VersionManager::Transfer(SizeQuery query, std::string group) {
  // Each transfer starts with a full allowance of retries, whatever an earlier run used up.
  groupRetryTimes[group] = 0;
  std::shared_ptr<DownloadTask> task = Engine().StartDownload(query);
  downloadTasks[group] = task;
  task->updated.Add([this, group](DownloadTask& t) {
    // The cap keeps IsDownloading true until the task reports success. Completion is never written
    // here but at the end of the routine, so Update cannot free the slot early.
    if (t.status() != EngineStatus::Success) downloadGroup[group] = std::min(t.progress(), 0.999f);
  });
  while (task->status() != EngineStatus::Success) {
    // Done without success means the attempt failed. With maxRetryTimes at 3, the first three
    // failures each retry the same task and the fourth leaves the loop.
    if (task->isDone()) {
      if (groupRetryTimes[group] < maxRetryTimes) {
        ++groupRetryTimes[group];
        Logger::Warning("Group Download retry " + std::to_string(groupRetryTimes[group]) + ". group=" + group + " (" +
                        task->error() + ")");
        task->Retry();
      } else {
        break;
      }
    }
    downloadGroup[group] = std::min(task->progress(), 0.999f);
    co_await kelvo::NextFrame();
  }
  if (task->status() != EngineStatus::Success) {
    // Stored before the slot is freed, so the status queries show a failure, not a run still in
    // progress.
    downloadGroup[group] = -1;
    StopDownload(group);
    Logger::Warning("Group Download Error. group=" + group);
    co_return;
  }
  // A joined group also completes its parts: "a_b" marks "a" and "b" as complete and drops their
  // tasks, then "a_b" itself follows below. The loop runs up to and including the full length, so
  // a trailing underscore yields an empty last part.
  if (group.find('_') != std::string::npos) {
    std::size_t start = 0;
    while (start <= group.size()) {
      const std::size_t end = group.find('_', start);
      const std::string part = group.substr(start, end == std::string::npos ? std::string::npos : end - start);
      downloadGroup[part] = kComplete;
      downloadTasks.erase(part);
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  downloadGroup[group] = kComplete;
  downloadTasks.erase(group);
  Logger::Warning("Group DOWNLOAD completed. " + group);
}
