/*
 * Reads the asset index and the manifest from the bundle directory and answers which bundle holds
 * a key, what a bundle lists, and what it depends on. getInstance keeps one shared configuration
 * and runs LoadConfig until it succeeds; Reload drops it. LoadConfig needs both sources: the index
 * fills the bundle records and the key map, while the manifest alone answers dependency queries.
 * The query methods read these tables only, so an unknown key or bundle gives an empty or false
 * answer, not an error.
 */
#include "res/VantorAssetbundleConfig.h"

#include <stdexcept>

#include "base/Logger.h"
#include "engine/bundle/asset_bundle.h"
#include "res/ResourceManager.h"

namespace Marlo {
namespace {

constexpr const char* kIndexBundle = "Info_Local.assetbundle";
constexpr const char* kIndexAsset = "AssetBundles";
constexpr const char* kManifestBundle = "AssetBundle";

// A missing or null list counts as empty, but a list of the wrong shape throws, so one malformed
// record rejects the whole index. `bundle` serves only the error text.
std::vector<std::string> TextList(const nlohmann::ordered_json& record, const char* key, const std::string& bundle) {
  std::vector<std::string> out;
  auto it = record.find(key);
  if (it == record.end() || it->is_null()) return out;
  if (!it->is_array()) throw std::runtime_error("\"" + std::string(key) + "\" of \"" + bundle + "\" is not an array");
  for (const auto& item : *it) {
    if (!item.is_string())
      throw std::runtime_error("\"" + std::string(key) + "\" of \"" + bundle + "\" holds a non-text");
    out.push_back(item.get<std::string>());
  }
  return out;
}

}  // namespace

VantorAssetbundleConfig& VantorAssetbundleConfig::getInstance() {
  if (!s_instantce) {
    s_instantce = std::make_unique<VantorU4AssetbundleConfig>();
    s_loaded = false;
  }
  // Only a successful load sets the flag, so after a failure the caller still gets a usable object
  // with empty answers, and the next call reads the files again.
  if (!s_loaded) s_loaded = s_instantce->LoadConfig();
  return *s_instantce;
}

void VantorAssetbundleConfig::Reload() {
  s_instantce.reset();
  s_loaded = false;
}

U4AssetbundleRoot U4AssetbundleRoot::FromJson(const std::string& text) {
  // With exceptions switched off, the parser returns a discarded value for bad text, which the
  // next line turns into this function's own error type.
  const nlohmann::ordered_json doc = nlohmann::ordered_json::parse(text, nullptr, false);
  if (doc.is_discarded()) throw std::runtime_error("the asset index is not valid JSON");
  auto bundles = doc.is_object() ? doc.find("assetbundle") : doc.end();
  if (bundles == doc.end() || !bundles->is_object()) {
    throw std::runtime_error("the asset index has no \"assetbundle\" object");
  }
  U4AssetbundleRoot root;
  for (auto it = bundles->begin(); it != bundles->end(); ++it) {
    const nlohmann::ordered_json& record = it.value();
    if (!record.is_object()) throw std::runtime_error("the record of \"" + it.key() + "\" is not an object");
    std::string name;
    if (auto n = record.find("name"); n != record.end() && !n->is_null()) {
      if (!n->is_string()) throw std::runtime_error("the name of \"" + it.key() + "\" is not a text");
      name = n->get<std::string>();
    }
    bool isbase = false;
    if (auto b = record.find("isbase"); b != record.end() && !b->is_null()) {
      if (!b->is_boolean()) throw std::runtime_error("\"isbase\" of \"" + it.key() + "\" is not a boolean");
      isbase = b->get<bool>();
    }
    U4AssetBundle bundle(name, isbase);
    for (std::string& dep : TextList(record, "depend", it.key())) bundle.AddDepend(std::move(dep));
    for (std::string& key : TextList(record, "assets", it.key())) bundle.AddAssets(std::move(key));
    // Records are filed under the JSON key, which can differ from the record's "name" field.
    root.assetbundle[it.key()] = std::move(bundle);
  }
  return root;
}

bool VantorU4AssetbundleConfig::LoadConfig() {
  const ResourceManager::Environment& env = ResourceManager::environment();
  // This counts as loaded with empty tables, so a later change of mode takes effect only after
  // Reload.
  if (env.debugMode() && !env.localHotfix()) return true;  // developer mode: built-in resources
  // Old tables go first, so a failed attempt cannot leave answers from an earlier index behind.
  mainfest.reset();
  assetbundles = {};
  assetMap.clear();
  const std::string directory = env.bundleDirectory ? env.bundleDirectory() : std::string();
  if (directory.empty()) {
    Logger::Error("VantorAssetbundleConfig.LoadConfig: no bundle directory is set");
    return false;
  }

  std::string indexText;
  if (auto index = kelvo::AssetBundle::LoadFromFile(directory + kIndexBundle)) {
    auto text = index->LoadAsset<kelvo::TextAsset>(kIndexAsset);
    if (text) indexText = text->text();
    // Closed before the null check, so both outcomes release the bundle; the text has been copied
    // by then.
    index->Unload(false);
    if (!text) {
      Logger::Error(std::string("VantorAssetbundleConfig.LoadConfig: no text asset \"") + kIndexAsset + "\" in " +
                    directory + kIndexBundle);
      return false;
    }
  } else {
    Logger::Error("VantorAssetbundleConfig.LoadConfig: cannot open " + directory + kIndexBundle);
    return false;
  }

  if (auto manifestBundle = kelvo::AssetBundle::LoadFromFile(directory + kManifestBundle)) {
    mainfest = manifestBundle->LoadManifest();
    manifestBundle->Unload(false);
  }
  if (!mainfest) {
    Logger::Error("VantorAssetbundleConfig.LoadConfig: no manifest in " + directory + kManifestBundle);
    return false;
  }

  try {
    assetbundles = U4AssetbundleRoot::FromJson(indexText);
  } catch (const std::exception& error) {
    Logger::Error(std::string("VantorAssetbundleConfig.LoadConfig: ") + error.what());
    // Without an index the manifest is dropped too, so a failed load answers nothing at all.
    mainfest.reset();
    return false;
  }
  // The first bundle that lists a key owns it.
  for (const auto& [bundleName, record] : assetbundles.assetbundle) {
    // try_emplace keeps the existing entry: if bundles A and B both list "icon", in that order,
    // the key stays with A. The stored value is the record's name field.
    for (const std::string& key : record.assets) assetMap.try_emplace(key, record.name);
  }
  return true;
}

std::vector<std::string> VantorU4AssetbundleConfig::GetAllDependencies(const std::string& name) {
  return mainfest ? mainfest->GetAllDependencies(name) : std::vector<std::string>();
}

bool VantorU4AssetbundleConfig::HasPrefab(const std::string& key) { return assetMap.contains(key); }

std::string VantorU4AssetbundleConfig::GetAssetBundleName(const std::string& key) {
  auto it = assetMap.find(key);
  return it == assetMap.end() ? std::string() : it->second;
}

std::vector<std::string> VantorU4AssetbundleConfig::GetAssetsList(const std::string& assetbundle) {
  auto it = assetbundles.assetbundle.find(assetbundle);
  return it == assetbundles.assetbundle.end() ? std::vector<std::string>() : it->second.assets;
}

bool VantorU4AssetbundleConfig::IsBaseBundle(const std::string& assetbundle) {
  auto it = assetbundles.assetbundle.find(assetbundle);
  return it != assetbundles.assetbundle.end() && it->second.isbase;
}

}  // namespace Marlo
