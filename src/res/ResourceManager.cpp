/*
 * Finds, caches and instantiates assets from the resources folder or from asset bundles. LoadAsync
 * is the central route: in developer mode it reads the resources folder; otherwise it looks in
 * loadedAssets and, on a miss, opens the bundle listed for the key together with its dependencies
 * and copies the listed assets into that cache. Bundles that are not base bundles are then queued,
 * and stay open until Update or OnRelease closes them. The static methods share one State.
 * SetEnvironment belongs before the first load, because start-up runs once and reads the
 * environment at that moment.
 */
#include "res/ResourceManager.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "base/CoroutineManager.h"
#include "base/Logger.h"
#include "engine/anim/animation.h"
#include "engine/app/application.h"
#include "engine/assets/instantiate.h"
#include "engine/assets/resources.h"
#include "engine/core/transform.h"
#include "engine/fs/fs.h"
#include "engine/routine/scheduler.h"
#include "res/VantorAssetbundleConfig.h"

namespace Marlo {

struct ResourceManager::State {
  std::unique_ptr<ResourceManager> instance;  // m_pInstance; holds nothing itself
  // Asset key to asset. Holding shared pointers here keeps what was taken from a bundle usable
  // after the bundle is closed with Unload(false).
  std::map<std::string, std::shared_ptr<kelvo::Asset>> loadedAssets;
  // Open bundles by name: base bundles, dependencies, and for a moment the one being loaded.
  std::map<std::string, std::shared_ptr<kelvo::AssetBundle>> loadedAssetbundles;
  // Bundles whose assets have been taken and which wait to be closed by UnloadAssetbundles.
  std::vector<std::shared_ptr<kelvo::AssetBundle>> unloadAssetbundles;
  // Bundles whose load is under way: a dependency cycle ends here.
  std::set<std::string> loading;
  bool started = false;
  Environment environment;
};

VantorDelegates::ObjectDelegate ResourceManager::InitCallBack;
std::string ResourceManager::appName;

namespace {

// The editor-side rule: several assets share the name; the one that is a
// UI object (a canvas renderer, or a widget-toolkit rectangle on itself or
// below) is the one meant.
bool IsUiObject(const kelvo::Asset& asset) {
  const auto* objectTemplate = dynamic_cast<const kelvo::ObjectTemplate*>(&asset);
  // Pictures, texts and other assets that are not object templates can never be the UI object.
  if (objectTemplate == nullptr) return false;
  return objectTemplate->HasComponentType({"CanvasRenderer"}, false) ||
         objectTemplate->HasComponentType(
             {"UIRect", "UIWidget", "UISprite", "UILabel", "UITexture", "UI2DSprite", "UIPanel"}, true);
}

std::string WithoutBlanksLower(const std::string& text) {
  std::string out;
  // The unsigned type matters: isspace and tolower are undefined for negative char values, which
  // bytes outside ASCII can be. "My App" comes out as "myapp".
  for (unsigned char c : text) {
    if (std::isspace(c)) continue;
    out.push_back(static_cast<char>(std::tolower(c)));
  }
  return out;
}

// Drops the folders and only the last extension: "ui/Cell.v2.png" gives "Cell.v2".
std::string StemOf(const std::string& path) { return std::filesystem::path(path).stem().string(); }

// Script-given bundle files are read only from the app's own folders.
bool InsideAppFolders(const std::string& file, const Marlo::ResourceManager::Environment& env) {
  std::vector<std::string> roots = {kelvo::Application::persistentDataFolder(),
                                    kelvo::Application::temporaryCacheFolder(),
                                    kelvo::Application::packagedAssetsFolder()};
  if (env.bundleDirectory) roots.push_back(env.bundleDirectory());
  if (env.streamingBundleDirectory) roots.push_back(env.streamingBundleDirectory());
  // Folders that are not configured come through as empty strings and are skipped, so they never
  // admit a file.
  return std::any_of(roots.begin(), roots.end(),
                     [&](const std::string& root) { return !root.empty() && kelvo::fs::IsInside(root, file); });
}

// Marks a bundle as loading for the length of a scope.
class LoadingMark {
 public:
  LoadingMark(std::set<std::string>& set, std::string name) : set_(set), name_(std::move(name)) { set_.insert(name_); }
  // Runs on an exception too, so a bundle whose load failed is not taken for one still loading.
  ~LoadingMark() { set_.erase(name_); }
  // A copy would erase the name when the first of the two is destroyed and end the mark too early.
  LoadingMark(const LoadingMark&) = delete;
  LoadingMark& operator=(const LoadingMark&) = delete;

 private:
  std::set<std::string>& set_;
  std::string name_;
};

}  // namespace

ResourceManager::State& ResourceManager::state() {
  // The static initialiser runs once, so the asset source is registered once. FindLoadedAsset
  // itself calls state() and therefore must not run before this initialiser has finished.
  static auto* instance = [] {
    auto* created = new State();  // never destroyed: bundles may be asked for until exit
    // Templates taken from bundles name their pictures and atlases by key.
    kelvo::Resources::AddAssetSource("the loaded bundles", &ResourceManager::FindLoadedAsset);
    return created;
  }();
  return *instance;
}

namespace {

// An empty typeName accepts an entry of any type; a closed bundle has no match.
bool HasKey(const kelvo::AssetBundle& bundle, std::string_view key, std::string_view typeName) {
  return bundle.isOpen() && std::any_of(bundle.entries().begin(), bundle.entries().end(), [&](const auto& entry) {
           return entry.key == key && (typeName.empty() || entry.type == typeName);
         });
}

}  // namespace

std::shared_ptr<kelvo::Asset> ResourceManager::FindLoadedAsset(std::string_view key, std::string_view typeName) {
  if (DeveloperMode()) return nullptr;  // everything comes from the resources folder
  State& s = state();
  const std::string wanted(key);
  // A cached asset of another type does not count as a hit, and the search goes on in the open
  // bundles.
  if (auto it = s.loadedAssets.find(wanted);
      it != s.loadedAssets.end() && it->second && (typeName.empty() || it->second->typeName() == typeName)) {
    return it->second;
  }
  // Not listed by the index, or of another type: the open bundles, the one
  // being loaded (queued for closing) first, then the base bundles and
  // dependencies. What is taken is cached like any asset taken from a bundle.
  std::vector<std::shared_ptr<kelvo::AssetBundle>> open(s.unloadAssetbundles.rbegin(), s.unloadAssetbundles.rend());
  for (const auto& [name, bundle] : s.loadedAssetbundles) open.push_back(bundle);
  for (const auto& bundle : open) {
    if (!HasKey(*bundle, key, typeName)) continue;
    std::shared_ptr<kelvo::Asset> asset = bundle->LoadAsset(key, typeName);
    if (asset == nullptr) continue;  // the bundle logged why
    // The first asset cached under a key stays. One of another type found here is returned but
    // does not replace it.
    if (!s.loadedAssets.contains(wanted)) s.loadedAssets[wanted] = asset;
    return asset;
  }
  return nullptr;
}

// The registries exist before the channel record is asked for, and the
// record's own load (a text through this manager) does not start up again.
void ResourceManager::StartUp() {
  State& s = state();
  if (s.started) return;
  s.started = true;
  appName.clear();
  // Outside debug mode and the editor appName stays empty and the channel record is not read.
  if (!s.environment.debugMode() && !s.environment.editorPlatform()) return;
  const std::optional<std::string> name = s.environment.channelAppName();
  // A missing record is reported once: started is already true, so later calls return at the top.
  if (!name) {
    s.environment.channelRecordMissing();
    return;
  }
  appName = WithoutBlanksLower(*name);
}

// Does not repeat start-up. Once that has run, a new environment's channel name is read only after
// ResetStaticState.
void ResourceManager::SetEnvironment(Environment environment) { state().environment = std::move(environment); }

const ResourceManager::Environment& ResourceManager::environment() { return state().environment; }

// Debug mode with the local hotfix switched on goes through the bundles, just as a run without
// debug mode does.
bool ResourceManager::DeveloperMode() {
  const Environment& env = state().environment;
  return env.debugMode() && !env.localHotfix();
}

ResourceManager* ResourceManager::getInstance() {
  StartUp();
  State& s = state();
  if (!s.instance) s.instance.reset(new ResourceManager());
  return s.instance.get();
}

std::string ResourceManager::GetRealAssetPath(const std::string& path) {
  StartUp();
  if (!state().environment.debugMode()) return path;
  const std::string stem = StemOf(path);
  // An empty stem, as from "UI/", must not reach VariantPath: it would match at every position
  // without moving forward, and the loop would never end.
  if (stem.empty()) return path;
  const std::string replaced = VariantPath(path, stem, appName);
  // Loading the variant is the test for its existence; when there is none, the plain path is used.
  return kelvo::Resources::Load(replaced) != nullptr ? replaced : path;
}

// Replaces every occurrence of the stem, in folder names as well. For "Cell/Cell.png", stem "Cell"
// and app name "demo", the matches at 0 and 5 give "Cell@@demo/Cell@@demo.png".
std::string ResourceManager::VariantPath(const std::string& path, const std::string& stem, const std::string& appName) {
  const std::string variant = stem + "@@" + appName;
  std::string replaced;
  for (std::size_t at = 0;;) {
    const std::size_t found = path.find(stem, at);
    if (found == std::string::npos) {
      replaced += path.substr(at);
      break;
    }
    replaced += path.substr(at, found - at) + variant;
    // The position moves through the original path, so the stem inside the inserted variant is not
    // found again.
    at = found + stem.size();
  }
  return replaced;
}

std::shared_ptr<kelvo::Asset> ResourceManager::ResourcesLoad(const std::string& path) {
  return kelvo::Resources::Load(GetRealAssetPath(path));
}

// --- built-in loads ----------------------------------------------------------

std::shared_ptr<kelvo::ObjectTemplate> ResourceManager::Load(const std::string& path) {
  return std::dynamic_pointer_cast<kelvo::ObjectTemplate>(ResourcesLoad(path));
}

std::shared_ptr<kelvo::Asset> ResourceManager::LoadAudio(const std::string& path, bool isAB) {
  kelvo::ObjectRef loaded;
  if (isAB) {
    loaded = LoadAsync(path);
  } else {
    const std::string real = GetRealAssetPath(path);
    // The resolved path is passed along so that LoadAssetFinish need not resolve it a second time.
    loaded = LoadAssetFinish(path, kelvo::Resources::Load(real), real);
  }
  const std::shared_ptr<kelvo::Asset>& asset = loaded.asset();
  // The type is checked last, so InitCallBack has already run even when the path turns out not to
  // be audio and null is returned.
  return asset && asset->typeName() == "AudioClip" ? asset : nullptr;
}

// The string returned holds encoded image bytes, not a path or text; it is empty when the asset is
// missing or cannot be encoded.
std::string ResourceManager::LoadTexture2D(const std::string& path) {
  const std::shared_ptr<kelvo::Asset> asset = ResourcesLoad(path);
  const auto* image = dynamic_cast<const kelvo::EncodableImage*>(asset.get());
  if (image == nullptr) return "";
  return image->EncodeToJPG(100);
}

// Text loads need no start-up: the channel record itself is read through
// here, so the start-up (which asks for that record) never runs inside it.
std::string ResourceManager::LoadTextAsset(const std::string& path) {
  // Checked separately so that a refused path leaves an error line, while a text that merely does
  // not load gives an empty string with no line from here.
  if (!kelvo::Resources::Resolve(path)) {
    Logger::Error("ResourceManager.LoadTextAsset: refused path " + path);
    return "";
  }
  const auto text = kelvo::Resources::Load<kelvo::TextAsset>(path);
  return text ? text->text() : "";
}

std::string ResourceManager::LoadTextAssetBundle(const std::string& filePath, const std::string& textassetName) {
  std::shared_ptr<kelvo::AssetBundle> bundle;
  std::string result;
  if (!InsideAppFolders(filePath, state().environment)) {
    Logger::Error("ResourceManager.LoadTextAssetBundle: refused path " + filePath);
    return "";
  }
  try {
    bundle = kelvo::AssetBundle::LoadFromFile(filePath);
    // Thrown only to reach the handler below, so a bundle that does not open is logged the same
    // way as one that fails while reading.
    if (!bundle) throw std::runtime_error("cannot open the bundle " + filePath);
    auto text = bundle->Contains(textassetName) ? bundle->LoadAsset<kelvo::TextAsset>(textassetName) : nullptr;
    if (text) {
      result = text->text();
    } else {
      Logger::Warning("在当前assetbundle（" + filePath + "）找不到文本资源" + textassetName + "!");
    }
  } catch (const std::exception& error) {
    Logger::Error(std::string("ResourceManager.LoadTextAssetBundle: ") + error.what());
    result.clear();
  }
  // Reached after success and failure alike. The text was copied into result, so the bundle can be
  // closed together with its assets. It was never listed in State, so nothing else here refers to
  // it.
  if (bundle) bundle->Unload(true);
  return result;
}

namespace {

// Where a new instance goes, for built-in and bundle loads alike: its name
// (kept when empty), under `parent` at the origin with scale 1, active.
kelvo::GameObject* PlaceInstance(kelvo::GameObject* instance, const std::string& name, kelvo::Transform* parent) {
  if (instance == nullptr) return nullptr;
  if (!name.empty()) instance->setName(name);
  // Without a parent the instance keeps its own position and scale. Rotation is left alone in both
  // cases.
  if (parent != nullptr) {
    instance->transform()->SetParent(parent);
    instance->transform()->setLocalPosition(kelvo::Vector3(0, 0, 0));
    instance->transform()->setLocalScale(kelvo::Vector3(1, 1, 1));
  }
  instance->SetActive(true);
  return instance;
}

}  // namespace

kelvo::GameObject* ResourceManager::InstanceGameObject(const kelvo::ObjectTemplate& objectTemplate,
                                                       const std::string& name, kelvo::Transform* parent) {
  return PlaceInstance(kelvo::Instantiate(objectTemplate), name, parent);
}

kelvo::GameObject* ResourceManager::LoadAndInstance(const std::string& path) {
  const std::string real = GetRealAssetPath(path);  // once: the relabelling takes it as it is
  const auto objectTemplate = std::dynamic_pointer_cast<kelvo::ObjectTemplate>(kelvo::Resources::Load(real));
  if (!objectTemplate) {
    Logger::Error("[ResourceManager.LoadAndInstance] the game(path =  " + path + ") is null! ");
    return nullptr;
  }
  kelvo::GameObject* instance = InstanceGameObject(*objectTemplate, "", nullptr);
  // The caller gets what the relabel hook returns, and the hook is given the resolved path, so it
  // sees the variant that was really loaded.
  return instance == nullptr ? nullptr : state().environment.relabel(instance, real);
}

kelvo::GameObject* ResourceManager::LoadAndInstance(const std::string& path, const std::string& name,
                                                    kelvo::GameObject* parent) {
  return LoadAndInstance(path, name, parent == nullptr ? nullptr : parent->transform());
}

kelvo::GameObject* ResourceManager::LoadAndInstance(const std::string& path, const std::string& name,
                                                    kelvo::Transform* parent) {
  const std::string real = GetRealAssetPath(path);
  const auto objectTemplate = std::dynamic_pointer_cast<kelvo::ObjectTemplate>(kelvo::Resources::Load(real));
  if (!objectTemplate) {
    Logger::Error("[ResourceManager.LoadAndInstance] the game(path = " + path + ") is null! ");
    return nullptr;
  }
  kelvo::GameObject* instance = InstanceGameObject(*objectTemplate, name, parent);
  return instance == nullptr ? nullptr : state().environment.relabel(instance, real);
}

// --- bundle loads ------------------------------------------------------------

kelvo::GameObject* ResourceManager::LoadAndInstanceInBundle(const std::string& path) {
  // LoadAsync has already built the instance when the key names a template, so the bundle forms
  // only rename or place it and must not instantiate again.
  return LoadAsync(path).gameObject();
}

kelvo::GameObject* ResourceManager::LoadAndInstanceInBundle(const std::string& path, const std::string& name) {
  kelvo::GameObject* instance = LoadAsync(path).gameObject();
  if (instance != nullptr) instance->setName(name);
  return instance;
}

kelvo::GameObject* ResourceManager::LoadAndInstanceInBundle(const std::string& path, const std::string& name,
                                                            kelvo::Transform* parent) {
  return PlaceInstance(LoadAsync(path).gameObject(), name, parent);
}

std::shared_ptr<kelvo::AnimationClip> ResourceManager::LoadAnimation(const std::string& path) {
  return LoadAsync(path).As<kelvo::AnimationClip>();
}

std::shared_ptr<kelvo::Asset> ResourceManager::LoadTexture(const std::string& path) {
  const std::shared_ptr<kelvo::Asset> asset = LoadAsync(path).asset();
  // Any other type gives null, as does a key that was not found.
  return asset && (asset->typeName() == "Texture2D" || asset->typeName() == "Texture") ? asset : nullptr;
}

void ResourceManager::PlayAnimation(kelvo::GameObject* obj, const std::string& animationKey,
                                    const std::string& animationPath, bool ignoreTimeScale) {
  // The path is wrapped in a function so the clip is loaded only if the object lacks it. Capturing
  // by reference is fine because the function is called, if at all, before this call returns.
  PlayAnimation(
      obj, animationKey, [&animationPath] { return LoadAnimation(animationPath); }, ignoreTimeScale);
}

void ResourceManager::PlayAnimation(kelvo::GameObject* obj, const std::string& animationKey,
                                    const std::function<std::shared_ptr<kelvo::AnimationClip>()>& loadClip,
                                    bool ignoreTimeScale) {
  if (obj == nullptr) {
    Logger::Error("[ResourceManager.PlayAnimation] no object to play \"" + animationKey + "\" on");
    return;
  }
  auto* animation = obj->GetComponent<kelvo::Animation>();
  if (animation == nullptr) animation = obj->AddComponent<kelvo::Animation>();
  // Clips are remembered by key on the object: a later call with the same key and another path
  // plays the clip added first.
  if (animation->GetClip(animationKey) == nullptr) animation->AddClip(loadClip(), animationKey);
  // The hook is optional and runs before Play, so the object is switched to real time before the
  // clip starts.
  if (ignoreTimeScale && environment().realTimeAnimation) environment().realTimeAnimation(obj);
  animation->Play(animationKey);
}

// Despite its name this finishes before it returns. A template comes back as a new instance on
// each call, other assets as the shared asset itself.
kelvo::ObjectRef ResourceManager::LoadAsync(const std::string& name, const std::string& /*typeStr*/) {
  StartUp();
  if (DeveloperMode()) {
    const std::string real = GetRealAssetPath(name);
    // Developer mode passes by loadedAssets altogether, so bundle contents cannot hide a file in
    // the resources folder.
    return LoadAssetFinish(name, kelvo::Resources::Load(real), real);
  }
  State& s = state();
  if (!s.loadedAssets.contains(name)) {
    // The return value is ignored because it does not tell whether the key was found; the second
    // look in the cache decides. An unlisted key gives an empty bundle name, opens nothing and
    // ends in the error below.
    AsyncLoadCoroutine(VantorAssetbundleConfig::getInstance().GetAssetBundleName(name));
  }
  if (auto it = s.loadedAssets.find(name); it != s.loadedAssets.end()) {
    const std::shared_ptr<kelvo::Asset> asset = it->second;  // the hook may touch the cache
    return LoadAssetFinish(name, asset);
  }
  Logger::Error("LoadAsync error: no found =" + name);
  return nullptr;
}

// The common last step of LoadAsync and the built-in audio load: a template is turned into a
// relabelled instance, anything else passes through unchanged.
kelvo::ObjectRef ResourceManager::LoadAssetFinish(const std::string& path, const std::shared_ptr<kelvo::Asset>& obj,
                                                  const std::string& resolvedPath) {
  kelvo::ObjectRef result = obj;
  if (const auto* objectTemplate = dynamic_cast<const kelvo::ObjectTemplate*>(obj.get())) {
    kelvo::GameObject* instance = InstanceGameObject(*objectTemplate, objectTemplate->name(), nullptr);
    // Bundle loads pass no resolved path, so it is worked out here; built-in loads hand over the
    // one they used.
    const std::string real = resolvedPath.empty() ? GetRealAssetPath(path) : resolvedPath;
    result = instance == nullptr ? nullptr : state().environment.relabel(instance, real);
  }
  // Runs for assets as well as instances, and also with an empty result when nothing was loaded,
  // so listeners have to expect null.
  if (!InitCallBack.empty()) InitCallBack(path, std::any(result));
  return result;
}

// Bundle names come from downloaded indexes and manifests: each stays
// inside its folder.
std::shared_ptr<kelvo::AssetBundle> ResourceManager::OpenBundle(const std::string& assetbundleName) {
  const Environment& env = state().environment;
  const std::string localRoot = env.bundleDirectory ? env.bundleDirectory() : std::string();
  const std::string packagedRoot = env.streamingBundleDirectory ? env.streamingBundleDirectory() : std::string();
  const auto local = kelvo::fs::Confine(localRoot, assetbundleName);
  const auto packaged = kelvo::fs::Confine(packagedRoot, assetbundleName);
  // Both folders must be configured and both must accept the name; one usable folder is not
  // enough.
  if (!local || !packaged || localRoot.empty() || packagedRoot.empty()) {
    Logger::Error("ResourceManager: refused bundle name \"" + assetbundleName + "\" (bundle folders: \"" + localRoot +
                  "\", \"" + packagedRoot + "\")");
    return nullptr;
  }
  std::error_code error;
  // A file in the local bundle folder wins over the packaged one. The error argument keeps a
  // failed file check from throwing; it simply counts as no local file.
  return kelvo::AssetBundle::LoadFromFile(std::filesystem::is_regular_file(*local, error) ? *local : *packaged);
}

bool ResourceManager::AsyncLoadCoroutine(const std::string& assetbundleName) {
  State& s = state();
  if (assetbundleName.empty()) return true;  // an unknown key: nothing to open
  // A bundle that is open or already on its way is left alone, which also ends dependency cycles
  // that lead back here.
  if (s.loadedAssetbundles.contains(assetbundleName) || s.loading.contains(assetbundleName)) return true;
  LoadingMark mark(s.loading, assetbundleName);
  VantorAssetbundleConfig& config = VantorAssetbundleConfig::getInstance();
  const std::vector<std::string> dependencies = config.GetAllDependencies(assetbundleName);
  // Dependencies are opened first, so what this bundle's assets refer to can be found while they
  // are loaded.
  for (const std::string& dependency : dependencies) LoadBase(dependency);

  std::exception_ptr held;
  if (auto bundle = OpenBundle(assetbundleName)) {
    // Listed before its assets are taken, so FindLoadedAsset can look in this same bundle for the
    // pictures its templates name.
    s.loadedAssetbundles[assetbundleName] = bundle;
    try {
      LoadABAssets(assetbundleName, *bundle);
    } catch (...) {
      // The exception is held back so that the bundle is still queued for closing and the
      // dependencies are checked; it is thrown again at the end.
      held = std::current_exception();
    }
    if (!config.IsBaseBundle(assetbundleName)) {
      // Closed at the next frame; what was taken from it stays cached.
      s.loadedAssetbundles.erase(assetbundleName);
      s.unloadAssetbundles.push_back(bundle);
    }
  }
  for (const std::string& dependency : dependencies) UnloadBase(dependency);
  if (held) std::rethrow_exception(held);
  return true;
}

void ResourceManager::LoadBase(const std::string& assetbundleName) {
  State& s = state();
  // The loading check stops cycles. If A needs B and B needs A, A is marked, B is marked while its
  // own dependencies load, and the request for A returns at once, so B opens first and then A.
  if (assetbundleName.empty() || s.loadedAssetbundles.contains(assetbundleName) ||
      s.loading.contains(assetbundleName)) {
    return;
  }
  LoadingMark mark(s.loading, assetbundleName);
  for (const std::string& dependency : VantorAssetbundleConfig::getInstance().GetAllDependencies(assetbundleName)) {
    LoadBase(dependency);
  }
  auto bundle = OpenBundle(assetbundleName);
  if (!bundle) return;  // stays unavailable; its keys end as unknown ones
  bundle->LoadAllAssets();
  LoadABAssets(assetbundleName, *bundle);
  // Listed only after its assets were taken, so a load that throws leaves no entry and the next
  // request starts over.
  s.loadedAssetbundles[assetbundleName] = bundle;
}

// Closes nothing. It only reports a dependency that did not open; those that did stay open until
// OnRelease.
void ResourceManager::UnloadBase(const std::string& assetbundleName) {
  if (!state().loadedAssetbundles.contains(assetbundleName)) {
    Logger::Error("UnloadBase error:" + assetbundleName + " not found.");
  }
}

void ResourceManager::LoadABAssets(const std::string& assetbundleName, kelvo::AssetBundle& bundle) {
  State& s = state();
  for (const std::string& key : VantorAssetbundleConfig::getInstance().GetAssetsList(assetbundleName)) {
    // The first bundle to supply a key wins; later bundles listing the same key do not replace it.
    if (s.loadedAssets.contains(key)) continue;
    // The bundle is asked by bare name, but the cache uses the full key: "Slots/Cell.prefab" is
    // requested as "Cell". This is why several assets can answer.
    const std::string name = StemOf(key);
    std::vector<std::shared_ptr<kelvo::Asset>> found = bundle.LoadAssetWithSubAssets(name);
    std::shared_ptr<kelvo::Asset> taken;
    if (found.empty()) {
      taken = bundle.LoadAsset(name);
    } else if (found.size() == 1) {
      taken = found.front();
    } else {
      // Among several matches the first UI object is taken. If none is one, the key stays out of
      // the cache and LoadAsync reports it as not found.
      auto ui = std::find_if(found.begin(), found.end(), [](const auto& asset) { return IsUiObject(*asset); });
      if (ui != found.end()) taken = *ui;
    }
    // A null is never stored, so a key that failed can be tried again with a later load of its
    // bundle.
    if (taken) s.loadedAssets[key] = taken;
  }
}

// --- clean-up ----------------------------------------------------------------

void ResourceManager::StartRoutine(kelvo::Routine routine) {
  const Environment& env = state().environment;
  // The environment may supply its own way to run routines; CoroutineManager is the fallback.
  if (env.startRoutine) {
    env.startRoutine(std::move(routine));
  } else {
    CoroutineManager::AddCoroutine(std::move(routine));
  }
}

// Assets in loadedAssets are still held by the cache, so this releases only what neither the cache
// nor anyone else uses.
kelvo::Routine ResourceManager::GCAllRoutine() {
  co_await kelvo::WaitForEndOfFrame();
  // No managed heap here; dropping what nobody holds is the whole work.
  kelvo::Resources::UnloadUnusedAssets();
}

// The name is taken by value because the routine goes on after the caller's string may be gone.
kelvo::Routine ResourceManager::GCOneRoutine(std::string name) {
  co_await kelvo::WaitForSeconds(2);
  // Dropped from the cache first, or the cache's own pointer would keep the asset in use. A name
  // that is not cached changes nothing.
  state().loadedAssets.erase(name);
  kelvo::Resources::UnloadUnusedAssets();
}

void ResourceManager::GCPrefab() { StartRoutine(GCAllRoutine()); }

void ResourceManager::GCPrefab(const std::string& name) { StartRoutine(GCOneRoutine(name)); }

void ResourceManager::Update() { UnloadAssetbundles(); }

void ResourceManager::UnloadAssetbundles() {
  State& s = state();
  if (s.unloadAssetbundles.empty()) return;
  std::vector<std::shared_ptr<kelvo::AssetBundle>> queued;
  // The queue is emptied before any bundle is closed, so the loop walks a list of its own and a
  // bundle queued meanwhile waits for the next call.
  queued.swap(s.unloadAssetbundles);
  for (const auto& bundle : queued) bundle->Unload(false);
}

// Closes the queued and the listed bundles and empties the cache. The instance is deleted too, so
// pointers from getInstance end here and the next call makes a new one. The started flag, appName
// and the environment stay.
void ResourceManager::OnRelease() {
  State& s = state();
  UnloadAssetbundles();
  s.instance.reset();
  s.loadedAssets = {};
  for (auto& [name, bundle] : s.loadedAssetbundles) bundle->Unload(false);
  s.loadedAssetbundles = {};
}

// Goes further than OnRelease: with started cleared, the next load reads the channel name again
// and the bundle configuration is reloaded. The environment and InitCallBack are kept.
void ResourceManager::ResetStaticState() {
  OnRelease();
  State& s = state();
  s.loading.clear();
  s.started = false;
  appName.clear();
  VantorAssetbundleConfig::Reload();
}

bool ResourceManager::IsAssetLoaded(const std::string& key) { return state().loadedAssets.contains(key); }

// A bundle that waits in the queue still counts as open until UnloadAssetbundles has closed it.
bool ResourceManager::IsBundleOpen(const std::string& bundleName) {
  if (state().loadedAssetbundles.contains(bundleName)) return true;
  const auto& queued = state().unloadAssetbundles;
  return std::any_of(queued.begin(), queued.end(),
                     [&](const auto& bundle) { return bundle->name() == bundleName && bundle->isOpen(); });
}

std::size_t ResourceManager::QueuedBundleCount() { return state().unloadAssetbundles.size(); }

}  // namespace Marlo
