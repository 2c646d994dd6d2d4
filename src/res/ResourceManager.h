#pragma once
// Marlo::ResourceManager, the shell's asset loader: art, object templates,
// sounds, textures, animation clips and texts, from asset bundles on disk
// (bundle mode) or from the built-in resources folder (developer mode).
// Everything is synchronous and on the main thread; closing bundles and
// freeing memory wait for the next frame or run as short routines.
//
// Ownership: the manager's registries are process-wide and own the cached
// assets and the open bundles. Loads hand out shared assets, or, for object
// templates, a fresh scene object the scene owns. Non-base bundles close at
// the next Update; base bundles and every dependency stay open until
// OnRelease. Closing never destroys what was handed out.
//
// The shell's own settings (directories, developer switches, the channel's
// app name, the relabelling of new instances) come through the Environment,
// which the application core installs at start.

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/VantorDelegates.h"
#include "engine/assets/animation_clip.h"
#include "engine/assets/asset.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/core/game_object.h"
#include "engine/routine/routine.h"

namespace Marlo {

class ResourceManager {
 public:
  struct Environment {
    // The writable bundle directory and the install package's packaged
    // bundle directory, each ending in "/".
    std::function<std::string()> bundleDirectory;
    std::function<std::string()> streamingBundleDirectory;
    std::function<bool()> debugMode = [] { return false; };
    std::function<bool()> localHotfix = [] { return false; };
    // Running in an editor-like development host.
    std::function<bool()> editorPlatform = [] { return false; };
    // The channel record's app name; nothing when the record is missing.
    std::function<std::optional<std::string>()> channelAppName = [] { return std::optional<std::string>(); };
    // Raised when the channel record is missing at start-up in developer
    // mode: shows the "VFileNotFound" tip whose buttons quit.
    std::function<void()> channelRecordMissing = [] {};
    // The multi-language relabelling of a new instance: the template's
    // resolved asset path (GetRealAssetPath, taken as it is); returns the
    // instance.
    std::function<kelvo::GameObject*(kelvo::GameObject*, const std::string& path)> relabel =
        [](kelvo::GameObject* instance, const std::string&) { return instance; };
    // Runs a clean-up routine on the root object.
    std::function<void(kelvo::Routine)> startRoutine;
    // Makes the object's legacy animation run on the unscaled clock: adds the
    // real-time animation driver when missing, starts an existing one's
    // elapsed time over, enables it. Without a hook animations follow the
    // time scale.
    std::function<void(kelvo::GameObject*)> realTimeAnimation = [](kelvo::GameObject*) {};
  };
  static void SetEnvironment(Environment environment);
  static const Environment& environment();

  // --- instance operations ---------------------------------------------------
  static ResourceManager* getInstance();
  // The built-in object template at the resolved path, or null when there is
  // none or it is no template.
  std::shared_ptr<kelvo::ObjectTemplate> Load(const std::string& path);
  // An audio clip: from bundles (isAB) or built-in; null when it is none.
  std::shared_ptr<kelvo::Asset> LoadAudio(const std::string& path, bool isAB);
  // The built-in texture at `path` as JPEG bytes at quality 100; empty when
  // it is missing or no image.
  std::string LoadTexture2D(const std::string& path);

  // --- class-wide operations -------------------------------------------------
  // Called after every finished load with (path, kelvo::ObjectRef in the
  // std::any); settable from scripts.
  static VantorDelegates::ObjectDelegate InitCallBack;
  // The channel's app name, blanks removed and lower-cased (developer mode).
  static std::string appName;

  // The text of the built-in text asset at `path`, or "".
  static std::string LoadTextAsset(const std::string& path);
  // The text of `textassetName` read straight from the bundle file at
  // `filePath`; "" (with a log line) when absent. The bundle is closed
  // again and what was loaded from it destroyed.
  static std::string LoadTextAssetBundle(const std::string& filePath, const std::string& textassetName);
  static kelvo::GameObject* LoadAndInstance(const std::string& path);
  static kelvo::GameObject* LoadAndInstance(const std::string& path, const std::string& name,
                                            kelvo::GameObject* parent);
  static kelvo::GameObject* LoadAndInstance(const std::string& path, const std::string& name, kelvo::Transform* parent);
  static kelvo::GameObject* LoadAndInstanceInBundle(const std::string& path);
  static kelvo::GameObject* LoadAndInstanceInBundle(const std::string& path, const std::string& name);
  static kelvo::GameObject* LoadAndInstanceInBundle(const std::string& path, const std::string& name,
                                                    kelvo::Transform* parent);
  // Instantiates; names it when `name` is not empty; under a given parent
  // at local position zero and scale one; active.
  static kelvo::GameObject* InstanceGameObject(const kelvo::ObjectTemplate& objectTemplate, const std::string& name,
                                               kelvo::Transform* parent);
  // One asset from the bundles (developer mode: built-in). An object
  // template answers a fresh active instance every time. `typeStr` is
  // accepted and not used.
  static kelvo::ObjectRef LoadAsync(const std::string& name, const std::string& typeStr = "");
  static std::shared_ptr<kelvo::AnimationClip> LoadAnimation(const std::string& path);
  static std::shared_ptr<kelvo::Asset> LoadTexture(const std::string& path);
  // Plays the clip `animationKey` on the object's legacy animation (added
  // when missing). The clip is loaded from `animationPath` only when the
  // animation has none under that key. With `ignoreTimeScale` it keeps
  // playing while the game's time scale is 0. A missing object or clip is an
  // error line.
  static void PlayAnimation(kelvo::GameObject* obj, const std::string& animationKey, const std::string& animationPath,
                            bool ignoreTimeScale);
  // The same with the clip's loader given: other loaders (the group
  // downloads) play through the same rules.
  static void PlayAnimation(kelvo::GameObject* obj, const std::string& animationKey,
                            const std::function<std::shared_ptr<kelvo::AnimationClip>()>& loadClip,
                            bool ignoreTimeScale);
  // Developer mode: the "<stem>@@<appName>" variant of a path when it exists.
  static std::string GetRealAssetPath(const std::string& path);
  // `path` with every occurrence of its file stem `stem` replaced by the
  // app's variant "stem@@appName" (the candidate GetRealAssetPath tries).
  static std::string VariantPath(const std::string& path, const std::string& stem, const std::string& appName);
  // Clean-up routines on the root object: everything unused, or one cached
  // asset after 2 seconds.
  static void GCPrefab();
  static void GCPrefab(const std::string& name);
  // Closes the bundles queued for closing (the root object calls it each
  // frame).
  static void Update();
  static void UnloadAssetbundles();
  // Closes every bundle and forgets every cached asset; the configuration
  // and InitCallBack stay.
  static void OnRelease();

  // Forgets all static state as at process start (the registries, the app
  // name and the start-up); the configuration is reloaded on next use.
  static void ResetStaticState();

  // What is cached and open, for the boot's and the tests' checks.
  static bool IsAssetLoaded(const std::string& key);
  static bool IsBundleOpen(const std::string& bundleName);
  static std::size_t QueuedBundleCount();

 private:
  struct State;
  static State& state();
  static void StartUp();
  static bool DeveloperMode();
  static std::shared_ptr<kelvo::Asset> ResourcesLoad(const std::string& path);
  // The asset of `key` among what was taken from bundles and the bundles
  // still open; null in developer mode or when none has it. Templates'
  // {"asset": path} fields look here before the resources folder.
  static std::shared_ptr<kelvo::Asset> FindLoadedAsset(std::string_view key, std::string_view typeName);
  // `resolvedPath` is GetRealAssetPath(path) when the caller has it already.
  static kelvo::ObjectRef LoadAssetFinish(const std::string& path, const std::shared_ptr<kelvo::Asset>& obj,
                                          const std::string& resolvedPath = {});
  static bool AsyncLoadCoroutine(const std::string& assetbundleName);
  static void LoadBase(const std::string& assetbundleName);
  static void LoadABAssets(const std::string& assetbundleName, kelvo::AssetBundle& bundle);
  static void UnloadBase(const std::string& assetbundleName);
  static std::shared_ptr<kelvo::AssetBundle> OpenBundle(const std::string& assetbundleName);
  static kelvo::Routine GCAllRoutine();
  static kelvo::Routine GCOneRoutine(std::string name);
  static void StartRoutine(kelvo::Routine routine);
};

}  // namespace Marlo
