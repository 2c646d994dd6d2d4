#pragma once
// The asset type-loader registry: how bytes become an asset of a named type.
// Engine modules plug their types in (render registers "Texture2D", audio
// "AudioClip"); "TextAsset", "GameObject" (object templates) and
// "AnimationClip" are built in. Asset bundles pick the loader by the type
// their index names; the built-in resources folder by the file's extension.
// Main thread only.
//
//   AssetLoaders::Register({"Texture2D", {".png", ".jpg", ".jpeg"}, &DecodeTexture});

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset.h"

namespace kelvo {

struct AssetLoader {
  // A loader gets the asset's name, its bytes and a text naming the source
  // (for messages); it returns the asset, or null with the reason in `error`.
  using Load = std::function<std::shared_ptr<Asset>(const std::string& name, const std::string& bytes,
                                                    const std::string& source, std::string* error)>;
  std::string typeName;
  // File extensions, lower case with the dot, this type is read from (in the
  // resources folder). The first type registered for an extension is the one
  // an untyped load takes.
  std::vector<std::string> extensions;
  Load load;
};

class AssetLoaders {
 public:
  // Adds or replaces the loader of `loader.typeName`.
  static void Register(AssetLoader loader);
  static void Unregister(std::string_view typeName);
  static bool IsRegistered(std::string_view typeName);
  // The type an untyped load of a file with this extension makes, or "".
  static std::string TypeForExtension(std::string_view extension);
  // Whether files with this extension can be loaded as `typeName`.
  static bool Accepts(std::string_view typeName, std::string_view extension);
  // Runs the loader of `typeName`; null with the reason in `error` for an
  // unknown type or bytes the loader refuses.
  static std::shared_ptr<Asset> Load(std::string_view typeName, const std::string& name, const std::string& bytes,
                                     const std::string& source, std::string* error);
};

}  // namespace kelvo
