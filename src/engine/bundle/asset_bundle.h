#pragma once
// AssetBundle: a zip file of assets with an index, opened from disk and kept
// open until Unload. Main thread only.
//
// Format: the entry "bundle.json"
//   {"assets": [{"name": "Panel", "key": "UI/Prefab/Panel", "type": "GameObject",
//                "entry": "UI/Prefab/Panel.json"}, ...]}
// ("name" defaults to the key's file name without extension, "type" to the
// type the entry's extension makes) and one zip entry per asset: texts as
// bytes, object templates and animation clips as JSON, textures PNG or JPEG,
// audio WAV. Assets are decoded by the AssetLoaders registry on first load
// and kept by the bundle, so a second load answers the same asset.
//
// Ownership: LoadFromFile hands out a shared bundle; the caller decides when
// to Unload. Loaded assets are shared: Unload(false) forgets them (their
// holders keep them), Unload(true) destroys them.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset.h"

struct zip;

namespace kelvo {

class AssetBundleManifest;

class AssetBundle {
 public:
  struct Entry {
    std::string name;   // the key's file name without extension
    std::string key;    // the asset's full key ("UI/Prefab/Panel")
    std::string type;   // loader type name
    std::string entry;  // zip entry name
  };

  // The bundle at `path`, open; null with an error line when the file is
  // missing, not a zip, or has no valid "bundle.json". Never throws.
  static std::shared_ptr<AssetBundle> LoadFromFile(const std::filesystem::path& path);

  ~AssetBundle();
  AssetBundle(const AssetBundle&) = delete;
  AssetBundle& operator=(const AssetBundle&) = delete;

  // The file name of the bundle ("ui_panel").
  const std::string& name() const { return name_; }
  const std::filesystem::path& path() const { return path_; }
  bool isOpen() const { return archive_ != nullptr; }
  const std::vector<Entry>& entries() const { return entries_; }

  // Whether an asset has this name or key.
  bool Contains(std::string_view nameOrKey) const;
  // Every asset key, in index order.
  std::vector<std::string> GetAllAssetNames() const;
  // The first asset with this key or name (of `typeName` when given); null
  // when there is none, or with an error line when it does not decode or
  // the bundle is unloaded.
  std::shared_ptr<Asset> LoadAsset(std::string_view nameOrKey, std::string_view typeName = {});
  template <class T>
  std::shared_ptr<T> LoadAsset(std::string_view nameOrKey) {
    return std::dynamic_pointer_cast<T>(LoadAsset(nameOrKey, T::kTypeName));
  }
  // Every asset with this key or name: the main asset first, then the ones
  // sharing its name (the sub-assets), in index order.
  std::vector<std::shared_ptr<Asset>> LoadAssetWithSubAssets(std::string_view nameOrKey);
  // Every asset of the bundle, in index order (ones that do not decode are
  // left out with an error line).
  std::vector<std::shared_ptr<Asset>> LoadAllAssets();
  // The manifest held as the text asset "AssetBundleManifest"; null (with an
  // error line) when absent or malformed.
  std::shared_ptr<AssetBundleManifest> LoadManifest();

  // Closes the file. With `unloadAllLoadedObjects` every asset loaded from
  // the bundle is destroyed too; without, they live on with their holders.
  // Safe to call twice.
  void Unload(bool unloadAllLoadedObjects);

 private:
  AssetBundle() = default;
  std::shared_ptr<Asset> LoadEntry(std::size_t index);

  std::string name_;
  std::filesystem::path path_;
  ::zip* archive_ = nullptr;
  std::vector<Entry> entries_;
  std::vector<std::shared_ptr<Asset>> loaded_;  // by entry index, filled on first load
};

}  // namespace kelvo
