/*
 * Finds, loads and caches assets and template documents addressed by short resource paths. All
 * state sits in one process-wide Store: the root folder, a cache of parsed templates, a cache of
 * typed assets and the list of extra sources. Load confines the path, lists matching files, picks
 * types by extension and hands the bytes to AssetLoaders; LoadNamed asks the extra sources first
 * and falls back to Load. Template pointers belong to the cache and end with SetRoot, ClearCache
 * or UnloadUnusedAssets.
 */
#include "engine/assets/resources.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "engine/assets/asset_loaders.h"

#include "engine/app/application.h"
#include "engine/fs/fs.h"
#include "engine/log/log.h"

namespace kelvo {
namespace {

struct Store {
  std::filesystem::path root;
  bool rootSet = false;
  std::map<std::string, std::unique_ptr<nlohmann::json>, std::less<>> templates;
  struct Cached {
    std::shared_ptr<Asset> asset;
    std::filesystem::file_time_type written;
    std::uintmax_t size = 0;
  };
  std::map<std::string, Cached, std::less<>> assets;  // by file and type
  struct Source {
    int id = 0;
    std::string label;
    Resources::AssetSource find;
  };
  std::vector<Source> sources;
  int lastSourceId = 0;
};

Store& store() {
  static auto* instance = new Store();  // never destroyed: objects may outlive main
  return *instance;
}

}  // namespace

void Resources::SetRoot(std::filesystem::path root) {
  Store& s = store();
  s.root = std::move(root);
  // An empty path goes back to the default folder. Both caches are dropped with the old root,
  // while the registered sources stay.
  s.rootSet = !s.root.empty();
  s.templates.clear();
  s.assets.clear();
}

const std::filesystem::path& Resources::root() {
  Store& s = store();
  if (!s.rootSet) s.root = Application::builtinResourcesPath();
  return s.root;
}

std::optional<std::filesystem::path> Resources::Resolve(std::string_view resourcePath, std::string_view extension) {
  if (resourcePath.empty()) return std::nullopt;
  std::filesystem::path relative{std::string(resourcePath)};
  // "UI/Panel" with ".json" becomes "UI/Panel.json"; "UI/Panel.v2" counts as having an extension
  // and stays as it is.
  if (!extension.empty() && !relative.has_extension()) relative += std::string(extension);
  return fs::Confine(root(), relative);
}

bool Resources::Exists(std::string_view resourcePath, std::string_view extension) {
  const auto file = Resolve(resourcePath, extension);
  std::error_code error;
  return file && std::filesystem::is_regular_file(*file, error);
}

std::optional<std::string> Resources::LoadText(std::string_view resourcePath, std::string_view extension) {
  const auto file = Resolve(resourcePath, extension);
  if (!file) {
    Log::Error("Resources: \"" + std::string(resourcePath) + "\" is not a path inside the resources folder");
    return std::nullopt;
  }
  std::ifstream in(*file, std::ios::binary);
  if (!in) {
    Log::Error("Resources: \"" + std::string(resourcePath) + "\" not found (" + file->string() + ")");
    return std::nullopt;
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

const nlohmann::json* Resources::LoadTemplate(std::string_view resourcePath) {
  Store& s = store();
  // The key is the path as given, so "UI/Panel" and "UI/Panel.json" are parsed and kept
  // separately. Unlike in Load, a hit is not checked against the file, so an edit shows only after
  // the cache is cleared.
  if (auto it = s.templates.find(resourcePath); it != s.templates.end()) return it->second.get();
  const std::optional<std::string> text = LoadText(resourcePath, ".json");
  if (!text) return nullptr;
  auto document = std::make_unique<nlohmann::json>(nlohmann::json::parse(*text, nullptr, false));
  if (document->is_discarded()) {
    Log::Error("Resources: template \"" + std::string(resourcePath) + "\" is not valid JSON");
    return nullptr;
  }
  // Taken before the move; the JSON stays at this address while the map owns it. Failed loads are
  // not stored, so the next call tries the file again.
  const nlohmann::json* raw = document.get();
  s.templates.emplace(std::string(resourcePath), std::move(document));
  return raw;
}

void Resources::ClearCache() {
  store().templates.clear();
  store().assets.clear();
}

namespace {

std::string LowerExtension(const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  // AssetLoaders compares extensions exactly, so the .WAV of Click.WAV has to become .wav. The
  // unsigned char step keeps tolower defined for bytes above 127.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

// The files a resource path may mean: "<path>.<ext>" beside each other,
// sorted by name, and the path itself when it names a file.
std::vector<std::filesystem::path> Candidates(const std::filesystem::path& file) {
  std::vector<std::filesystem::path> out;
  std::error_code error;
  if (file.has_extension() && std::filesystem::is_regular_file(file, error)) out.push_back(file);
  const std::filesystem::path folder = file.parent_path();
  // The whole last component serves as the stem: "click.v2" finds click.v2.wav, whose stem is
  // click.v2.
  const std::string stem = file.filename().string();
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::filesystem::path& entry = it->path();
    if (entry.stem().string() == stem && entry.has_extension() && it->is_regular_file(error)) out.push_back(entry);
  }
  std::sort(out.begin() + (out.empty() || !file.has_extension() ? 0 : 1), out.end());
  return out;
}

}  // namespace

std::shared_ptr<Asset> Resources::Load(std::string_view resourcePath, std::string_view typeName) {
  const auto file = Resolve(resourcePath);
  if (!file) {
    Log::Error("Resources: \"" + std::string(resourcePath) + "\" is not a path inside the resources folder");
    return nullptr;
  }
  Store& s = store();
  const std::string name = std::filesystem::path(std::string(resourcePath)).stem().string();
  for (const std::filesystem::path& candidate : Candidates(*file)) {
    const std::string extension = LowerExtension(candidate);
    // Untyped: the extension's own type first, then any other type reading
    // it (a JSON file that is no template is a text).
    std::vector<std::string> types;
    if (!typeName.empty()) {
      if (AssetLoaders::Accepts(typeName, extension)) types.emplace_back(typeName);
    } else {
      // With the built-in types, .json gives the object template first and text second, so a table
      // that the template loader refuses still loads as a TextAsset.
      if (std::string own = AssetLoaders::TypeForExtension(extension); !own.empty()) types.push_back(own);
      if (extension == ".json" && (types.empty() || types.front() != TextAsset::kTypeName)) {
        types.emplace_back(TextAsset::kTypeName);
      }
    }
    for (const std::string& type : types) {
      // One file can be cached under two types, as a template and as text, each entry with its own
      // time and size.
      const std::string cacheKey = candidate.string() + "|" + type;
      std::error_code statError;
      const auto written = std::filesystem::last_write_time(candidate, statError);
      const auto size = std::filesystem::file_size(candidate, statError);
      // A hit needs the same write time and size and an asset that is not destroyed. Otherwise the
      // file is loaded anew and the entry replaced, while holders of the old asset keep it.
      if (auto it = s.assets.find(cacheKey); it != s.assets.end() && !it->second.asset->destroyed() &&
                                             it->second.written == written && it->second.size == size) {
        return it->second.asset;
      }
      auto bytes = fs::ReadFile(candidate);
      if (!bytes) {
        Log::Error("Resources: cannot read " + candidate.string());
        return nullptr;
      }
      std::string error;
      std::shared_ptr<Asset> asset = AssetLoaders::Load(type, name, *bytes, std::string(resourcePath), &error);
      if (asset) {
        s.assets[cacheKey] = {asset, written, size};
        return asset;
      }
      // The first of two types fails silently, since the second may still read the file. A typed
      // load, a lone type or the second of two logs its failure, and the search goes on with the
      // next candidate.
      if (!typeName.empty() || types.size() == 1 || type != types.front()) {
        Log::Error("Resources: \"" + std::string(resourcePath) + "\" is no " + type + ": " + error);
      }
    }
  }
  return nullptr;
}

void Resources::UnloadUnusedAssets() {
  // A count of 1 means that only the cache holds the asset. Templates have no such count and are
  // all dropped.
  std::erase_if(store().assets, [](const auto& entry) { return entry.second.asset.use_count() == 1; });
  store().templates.clear();
}

int Resources::AddAssetSource(std::string label, AssetSource source) {
  Store& s = store();
  // Ids count up from 1 and are not reused after a removal, so a stale id removes nothing.
  const int id = ++s.lastSourceId;
  s.sources.push_back({id, std::move(label), std::move(source)});
  return id;
}

void Resources::RemoveAssetSource(int id) {
  std::erase_if(store().sources, [id](const Store::Source& source) { return source.id == id; });
}

std::shared_ptr<Asset> Resources::FindInSources(std::string_view path, std::string_view typeName) {
  // A copy: a source may load a bundle that adds or removes sources.
  const std::vector<Store::Source> sources = store().sources;
  for (const Store::Source& source : sources) {
    std::shared_ptr<Asset> asset = source.find(path, typeName);
    // A source's answer is checked again here: a destroyed asset or one of another type sends the
    // search on to the next source.
    if (asset && !asset->destroyed() && (typeName.empty() || asset->typeName() == typeName)) return asset;
  }
  return nullptr;
}

std::shared_ptr<Asset> Resources::LoadNamed(std::string_view path, std::string_view typeName, std::string* whyNot) {
  if (path.empty()) {
    if (whyNot != nullptr) *whyNot = "the path is empty";
    return nullptr;
  }
  if (std::shared_ptr<Asset> asset = FindInSources(path, typeName)) return asset;
  if (std::shared_ptr<Asset> asset = Load(path, typeName)) return asset;
  if (whyNot != nullptr) {
    std::string looked;
    // With no source the list stays empty and the message names the resources folder alone.
    for (const Store::Source& source : store().sources) looked += source.label + ", ";
    if (!looked.empty()) looked.replace(looked.size() - 2, 2, " or ");  // "a, b or the resources folder"
    *whyNot = "no " + (typeName.empty() ? std::string("asset") : std::string(typeName)) + " of this path in " + looked +
              "the resources folder " + root().string();
  }
  return nullptr;
}

}  // namespace kelvo
