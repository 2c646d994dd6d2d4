#pragma once
// The bundle configuration of the resource manager: which bundle holds which
// asset key, which bundles are base bundles, and every bundle's dependencies.
// Main thread only.
//
// VantorU4AssetbundleConfig reads the asset index, the text asset
// "AssetBundles" of "Info_Local.assetbundle", and the manifest, the asset
// "AssetBundleManifest" of the bundle file "AssetBundle", both from the
// bundle directory. The index's "depend" lists are read but not used:
// dependencies always come from the manifest.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/bundle/asset_bundle_manifest.h"

namespace Marlo {

class VantorAssetbundleConfig {
 public:
  virtual ~VantorAssetbundleConfig() = default;

  // Creates the configuration on first call and loads it. A load that failed
  // is tried again on the next call, so a configuration put in place later
  // is picked up.
  static VantorAssetbundleConfig& getInstance();
  // Drops the configuration; the next getInstance loads it afresh (after a
  // new index is put in force).
  static void Reload();

  // Reads the configuration; false (with an error line) when it could not.
  virtual bool LoadConfig() = 0;
  virtual std::vector<std::string> GetAllDependencies(const std::string& name) = 0;
  virtual bool HasPrefab(const std::string& key) = 0;
  virtual std::string GetAssetBundleName(const std::string& key) = 0;
  virtual std::vector<std::string> GetAssetsList(const std::string& assetbundle) = 0;
  virtual bool IsBaseBundle(const std::string& assetbundle) = 0;

 protected:
  static inline std::unique_ptr<VantorAssetbundleConfig> s_instantce;
  static inline bool s_loaded = false;
};

class U4AssetBundle {
 public:
  U4AssetBundle() = default;
  U4AssetBundle(std::string name, bool isbase) : name(std::move(name)), isbase(isbase) {}
  void AddDepend(std::string dependency) { depend.push_back(std::move(dependency)); }
  void AddAssets(std::string asset) { assets.push_back(std::move(asset)); }

  std::string name;
  bool isbase = false;
  std::vector<std::string> depend;
  std::vector<std::string> assets;
};

class U4AssetbundleRoot {
 public:
  // The index's bundle records in document order (the first bundle that
  // lists a key owns it).
  nlohmann::ordered_map<std::string, U4AssetBundle> assetbundle;

  // The index text: {"assetbundle": {name: {"name", "isbase", "depend",
  // "assets"}}}. Throws std::runtime_error naming the fault.
  static U4AssetbundleRoot FromJson(const std::string& text);
};

class VantorU4AssetbundleConfig final : public VantorAssetbundleConfig {
 public:
  bool LoadConfig() override;
  std::vector<std::string> GetAllDependencies(const std::string& name) override;
  bool HasPrefab(const std::string& key) override;
  std::string GetAssetBundleName(const std::string& key) override;
  std::vector<std::string> GetAssetsList(const std::string& assetbundle) override;
  bool IsBaseBundle(const std::string& assetbundle) override;

  std::shared_ptr<kelvo::AssetBundleManifest> mainfest;
  U4AssetbundleRoot assetbundles;
  std::map<std::string, std::string> assetMap;  // asset key -> bundle name
};

}  // namespace Marlo
