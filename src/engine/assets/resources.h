#pragma once
// The built-in resources folder: files addressed by resource paths such as
// "UI/Reservation/Prefab/Loading" (forward slashes, no extension needed for
// templates, which are "<path>.json"). Paths are confined to the folder:
// absolute paths and ".." components are refused. Main thread only.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/assets/asset.h"

namespace kelvo {

class Resources {
 public:
  // Defaults to "Resources" in the working folder.
  static void SetRoot(std::filesystem::path root);
  static const std::filesystem::path& root();

  // The file for a resource path, or nothing when the path would leave the
  // folder. `extension` (".json") is appended when the path has none.
  static std::optional<std::filesystem::path> Resolve(std::string_view resourcePath, std::string_view extension = {});
  static bool Exists(std::string_view resourcePath, std::string_view extension = {});
  // The file's bytes, or nothing (with an error line) when missing.
  static std::optional<std::string> LoadText(std::string_view resourcePath, std::string_view extension = {});
  // A template document ("<path>.json"), parsed once and cached. Null (with
  // an error line) when missing or malformed.
  static const nlohmann::json* LoadTemplate(std::string_view resourcePath);
  static void ClearCache();

  // The asset at a resource path given without extension ("UI/Panel" finds
  // UI/Panel.json, "Sounds/click" finds Sounds/click.wav): the type comes
  // from the file's extension (see AssetLoaders), or, with `typeName`, the
  // first file of that path whose extension the type reads. The same asset
  // is answered again while the file is unchanged, until UnloadUnusedAssets. Null when there is none
  // (silently: a missing resource is the caller's to report); null with an
  // error line when the path leaves the folder or the file does not load.
  static std::shared_ptr<Asset> Load(std::string_view resourcePath, std::string_view typeName = {});
  template <class T>
  static std::shared_ptr<T> Load(std::string_view resourcePath) {
    return std::dynamic_pointer_cast<T>(Load(resourcePath, T::kTypeName));
  }
  // Forgets every loaded asset that nobody else holds.
  static void UnloadUnusedAssets();

  // --- assets named by templates ({"asset": path}) ---------------------------
  // A place asked for such assets before the built-in folder: the asset of
  // this key and type ("" any), or null when it has none. A higher layer
  // (a loader of asset bundles) installs one for the life of the process and
  // answers from the bundles it holds, so a template that came from a bundle
  // finds the pictures and atlases of that bundle and of its dependencies.
  // Sources are process-wide (keys belong to one bundle each), asked in the
  // order they were added.
  using AssetSource = std::function<std::shared_ptr<Asset>(std::string_view key, std::string_view typeName)>;
  // `label` names the source in error lines ("the loaded bundles"). Returns
  // the id RemoveAssetSource takes.
  static int AddAssetSource(std::string label, AssetSource source);
  static void RemoveAssetSource(int id);
  // The first source's asset of this key and type, or null (the built-in
  // folder is not asked).
  static std::shared_ptr<Asset> FindInSources(std::string_view path, std::string_view typeName);
  // The asset a template names: every source in order, then the built-in
  // folder (Load). Null when none has it, with `whyNot` (when given) naming
  // where it looked; the caller writes the error line.
  static std::shared_ptr<Asset> LoadNamed(std::string_view path, std::string_view typeName,
                                          std::string* whyNot = nullptr);
  template <class T>
  static std::shared_ptr<T> LoadNamed(std::string_view path, std::string* whyNot = nullptr) {
    return std::dynamic_pointer_cast<T>(LoadNamed(path, T::kTypeName, whyNot));
  }
};

}  // namespace kelvo
