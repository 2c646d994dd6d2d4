/*
 * Keeps a process-wide list that ties asset type names to file extensions and loading functions,
 * and turns bytes into assets through it. The list starts with the built-in types and is searched
 * in order, so position decides which type gets an extension that several share. Load finds the
 * entry by type name, runs its function and turns a null result or a std exception into a message
 * for the caller.
 */
#include "engine/assets/asset_loaders.h"

#include <algorithm>
#include <set>
#include <vector>

#include "engine/assets/animation_clip.h"

namespace kelvo {
namespace {

// A JSON document is taken for an object template only when it looks like a
// node: an object with components, children or a transform, or a bare named
// node. Any other JSON file (a channel record, a table) is text.
const std::set<std::string, std::less<>> kNodeMarkers = {"components", "children", "transform"};
// The same eight names stand in instantiate.cpp, where they decide which keys draw a warning. A
// key added only there would make a bare named node that uses it be refused here.
const std::set<std::string, std::less<>> kNodeKeys = {"name", "id",        "layer",      "active",
                                                      "tag",  "transform", "components", "children"};

std::shared_ptr<Asset> LoadTemplate(const std::string& name, const std::string& bytes, const std::string& source,
                                    std::string* error) {
  nlohmann::json node = nlohmann::json::parse(bytes, nullptr, false);
  if (node.is_discarded() || !node.is_object()) {
    if (error != nullptr) *error = "an object template is a JSON object";
    return nullptr;
  }
  bool marker = false;
  bool onlyNodeKeys = true;
  for (auto it = node.begin(); it != node.end(); ++it) {
    marker = marker || kNodeMarkers.contains(it.key());
    onlyNodeKeys = onlyNodeKeys && kNodeKeys.contains(it.key());
  }
  // {"name": "A", "tag": "b"} passes on its keys alone, while {"name": "A", "value": 1} fails
  // because of "value" and {} fails for want of a name. With a marker present, foreign keys do not
  // matter.
  const bool looksLikeNode = marker || (onlyNodeKeys && node.contains("name"));
  if (!looksLikeNode) {
    if (error != nullptr) *error = "no \"components\", \"children\" or \"transform\": not an object template";
    return nullptr;
  }
  return std::make_shared<ObjectTemplate>(name, std::move(node), source);
}

std::shared_ptr<Asset> LoadText(const std::string& name, const std::string& bytes, const std::string&, std::string*) {
  return std::make_shared<TextAsset>(name, bytes);
}

std::shared_ptr<Asset> LoadClip(const std::string& name, const std::string& bytes, const std::string&,
                                std::string* error) {
  return AnimationClip::FromJson(name, bytes, error);
}

// Object templates come before text because both list .json and TypeForExtension takes the first
// match.
std::vector<AssetLoader> BuiltIns() {
  return {
      {ObjectTemplate::kTypeName, {".json"}, &LoadTemplate},
      {TextAsset::kTypeName, {".txt", ".bytes", ".json", ".xml", ".csv", ".lua", ".md", ".html", ".yaml"}, &LoadText},
      {AnimationClip::kTypeName, {".anim"}, &LoadClip},
  };
}

std::vector<AssetLoader>& loaders() {
  static auto* instance = new std::vector<AssetLoader>(BuiltIns());  // never destroyed: used until exit
  return *instance;
}

std::vector<AssetLoader>::iterator Find(std::string_view typeName) {
  return std::find_if(loaders().begin(), loaders().end(),
                      [&](const AssetLoader& loader) { return loader.typeName == typeName; });
}

}  // namespace

void AssetLoaders::Register(AssetLoader loader) {
  auto it = Find(loader.typeName);
  // Replacing in place keeps the type's position, and with it its precedence for shared
  // extensions; a new type goes last.
  if (it != loaders().end()) {
    *it = std::move(loader);
  } else {
    loaders().push_back(std::move(loader));
  }
}

void AssetLoaders::Unregister(std::string_view typeName) {
  auto it = Find(typeName);
  if (it != loaders().end()) loaders().erase(it);
}

bool AssetLoaders::IsRegistered(std::string_view typeName) { return Find(typeName) != loaders().end(); }

std::string AssetLoaders::TypeForExtension(std::string_view extension) {
  for (const AssetLoader& loader : loaders()) {
    // An exact comparison: ".PNG" does not match ".png", so the caller has to lower the case
    // first.
    if (std::find(loader.extensions.begin(), loader.extensions.end(), extension) != loader.extensions.end()) {
      return loader.typeName;
    }
  }
  return "";
}

bool AssetLoaders::Accepts(std::string_view typeName, std::string_view extension) {
  auto it = Find(typeName);
  return it != loaders().end() &&
         std::find(it->extensions.begin(), it->extensions.end(), extension) != it->extensions.end();
}

std::shared_ptr<Asset> AssetLoaders::Load(std::string_view typeName, const std::string& name, const std::string& bytes,
                                          const std::string& source, std::string* error) {
  auto it = Find(typeName);
  // Calling an empty std::function would throw, so an entry without one counts as no loader.
  if (it == loaders().end() || !it->load) {
    if (error != nullptr) *error = "no loader for the asset type \"" + std::string(typeName) + "\"";
    return nullptr;
  }
  std::string reason;
  std::shared_ptr<Asset> asset;
  try {
    asset = it->load(name, bytes, source, &reason);
  } catch (const std::exception& failure) {
    reason = failure.what();
  }
  // The caller's error text is written only on failure; a loader that gave no reason gets a
  // general sentence.
  if (!asset && error != nullptr)
    *error = reason.empty() ? "the " + std::string(typeName) + " loader refused it" : reason;
  return asset;
}

}  // namespace kelvo
