#pragma once
// The built-in resources folder: files addressed by resource paths such as
// "UI/Reservation/Prefab/Loading" (forward slashes, no extension needed for
// templates, which are "<path>.json"). Paths are confined to the folder:
// absolute paths and ".." components are refused.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kelvo {

class Resources {
 public:
  // Defaults to "Resources" in the working folder.
  static void SetRoot(std::filesystem::path root);
  static const std::filesystem::path& root();

  // The file for a resource path, or nothing when the path would leave the
  // folder. `extension` (".json") is appended when the path has none.
  static std::optional<std::filesystem::path> Resolve(std::string_view resourcePath,
                                                      std::string_view extension = {});
  static bool Exists(std::string_view resourcePath, std::string_view extension = {});
  // The file's bytes, or nothing (with an error line) when missing.
  static std::optional<std::string> LoadText(std::string_view resourcePath, std::string_view extension = {});
  // A template document ("<path>.json"), parsed once and cached. Null (with
  // an error line) when missing or malformed.
  static const nlohmann::json* LoadTemplate(std::string_view resourcePath);
  static void ClearCache();
};

}  // namespace kelvo
