#pragma once
// Writes real asset-bundle zip files for tests, with libzip directly (not
// through the engine's bundle reader): "bundle.json" plus one entry per
// asset.
//
//   testing_support::BundleWriter()
//       .AddTemplate("UI/Prefab/Panel", R"({"name": "Panel"})")
//       .AddText("Data/Rules", "text")
//       .Write(dir / "ui_panel");

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace testing_support {

class BundleWriter {
 public:
  // An asset with its record; `entry` defaults to key + the type's usual
  // extension, `name` to the key's file name without extension (written
  // only when given).
  BundleWriter& Add(std::string key, std::string type, std::string bytes, std::string entry = {},
                    std::string name = {});
  BundleWriter& AddText(std::string key, std::string text) { return Add(std::move(key), "TextAsset", std::move(text)); }
  BundleWriter& AddTemplate(std::string key, std::string json) {
    return Add(std::move(key), "GameObject", std::move(json));
  }
  // A zip entry that no record names (or a replacement "bundle.json").
  BundleWriter& AddRawEntry(std::string entry, std::string bytes);
  // Stores entries uncompressed (tests that damage bytes in place).
  BundleWriter& Store() {
    store_ = true;
    return *this;
  }
  // Leaves "bundle.json" out (a damaged bundle).
  BundleWriter& OmitIndex() {
    omitIndex_ = true;
    return *this;
  }
  // Throws std::runtime_error when the file cannot be written.
  void Write(const std::filesystem::path& path) const;

 private:
  struct Item {
    std::string key, type, bytes, entry, name;
  };
  std::vector<Item> items_;
  std::vector<std::pair<std::string, std::string>> raw_;
  bool store_ = false;
  bool omitIndex_ = false;
};

// The manifest bundle: the text asset "AssetBundleManifest" holding
// {"bundles": {name: {"hash": ..., "dependencies": [...]}}}.
void WriteManifestBundle(const std::filesystem::path& path, const nlohmann::json& bundles);

}  // namespace testing_support
