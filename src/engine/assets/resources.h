#pragma once
// The built-in resources folder: files addressed by resource paths such as
// "UI/Reservation/Prefab/Loading" (forward slashes, no extension needed for
// templates, which are "<path>.json"). Paths are confined to the folder:
// absolute paths and ".." components are refused. Main thread only.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <memory>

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
};

}  // namespace kelvo
