#pragma once
// AssetBundleManifest: the bundles of a content build with their digests and
// dependencies, read from the text asset "AssetBundleManifest" of the
// manifest bundle:
//   {"bundles": {"ui_panel": {"hash": "<sha256 hex>", "dependencies": ["common"]}}}
// "dependencies" are the bundle's direct ones. Main thread only.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset.h"

namespace kelvo {

class AssetBundleManifest final : public Asset {
 public:
  static constexpr const char* kTypeName = "AssetBundleManifest";
  struct Record {
    std::string hash;
    std::vector<std::string> dependencies;
  };

  AssetBundleManifest() : Asset("AssetBundleManifest", kTypeName) {}
  // Null with the reason in `error` when the text is not a manifest.
  static std::shared_ptr<AssetBundleManifest> Parse(std::string_view text, std::string* error);

  // Every bundle name, sorted.
  std::vector<std::string> GetAllAssetBundles() const;
  std::vector<std::string> GetDirectDependencies(std::string_view bundle) const;
  // The direct dependencies and theirs, each once, nearest first, never the
  // bundle itself; cycles end. Empty for an unknown bundle.
  std::vector<std::string> GetAllDependencies(std::string_view bundle) const;
  // The digest, or "" for an unknown bundle.
  std::string GetAssetBundleHash(std::string_view bundle) const;

 private:
  void ReleaseContents() override { bundles_.clear(); }
  std::map<std::string, Record, std::less<>> bundles_;
};

}  // namespace kelvo
