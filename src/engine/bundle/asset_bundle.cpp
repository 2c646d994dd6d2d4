/*
 * Opens a zip archive, checks its JSON index up front and decodes the listed entries on demand.
 * LoadFromFile runs ReadIndex before it builds a bundle, so a bundle it returns has an index whose
 * entries were all found in the archive. The load methods all end in LoadEntry, which pulls the
 * bytes through ReadEntry, passes them to AssetLoaders and keeps the result in loaded_, a list
 * parallel to entries_. Unload closes the archive and empties that list but leaves the index, so
 * names can still be queried while loads fail.
 */
#include "engine/bundle/asset_bundle.h"

#include <zip.h>

#include <algorithm>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/assets/asset_loaders.h"
#include "engine/bundle/asset_bundle_manifest.h"
#include "engine/log/json_excerpt.h"
#include "engine/log/log.h"

namespace kelvo {
namespace {

constexpr const char* kIndexEntry = "bundle.json";
constexpr const char* kManifestAsset = "AssetBundleManifest";
// No asset of ours comes near this; a damaged size field must not make us
// read gigabytes into memory.
constexpr zip_uint64_t kMaxEntryBytes = zip_uint64_t{1} << 30;

// A failed zip_open leaves only a code and no archive to ask, so the text comes from a temporary
// zip_error_t. It is copied into a string before zip_error_fini releases the buffer behind it.
std::string ZipError(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

// The whole entry, CRC checked by libzip at its end; nothing on any read
// failure (a damaged or truncated entry).
std::optional<std::string> ReadEntry(zip_t* archive, zip_uint64_t index, std::string* error) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive, index, 0, &stat) != 0) {
    *error = zip_strerror(archive);
    return std::nullopt;
  }
  // The recorded size is used only when libzip marks it as valid; the read loop counts the bytes
  // itself, so the limit holds without it.
  if ((stat.valid & ZIP_STAT_SIZE) != 0 && stat.size > kMaxEntryBytes) {
    *error = "entry of " + std::to_string(stat.size) + " bytes is larger than an asset can be";
    return std::nullopt;
  }
  zip_file_t* file = zip_fopen_index(archive, index, 0);
  if (file == nullptr) {
    *error = zip_strerror(archive);
    return std::nullopt;
  }
  std::string bytes;
  char chunk[64 * 1024];
  bool failed = false;
  for (;;) {
    const zip_int64_t got = zip_fread(file, chunk, sizeof chunk);
    if (got < 0) {
      *error = zip_file_strerror(file);
      failed = true;
      break;
    }
    if (got == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
    // Checked after the append, so the string exceeds the limit by at most one chunk (65536 bytes)
    // before reading stops.
    if (bytes.size() > kMaxEntryBytes) {
      *error = "entry is larger than an asset can be";
      failed = true;
      break;
    }
  }
  zip_fclose(file);
  if (failed) return std::nullopt;
  if ((stat.valid & ZIP_STAT_SIZE) != 0 && bytes.size() != stat.size) {
    *error = "entry is shorter than its recorded size";
    return std::nullopt;
  }
  return bytes;
}

// Only the last extension is dropped: "UI/Prefab/Panel" gives "Panel", "a/b.tar.gz" gives "b.tar".
std::string StemOf(const std::string& key) { return std::filesystem::path(key).stem().string(); }

// The dot stays: "UI/Icon.PNG" gives ".png", and an entry without an extension gives "". The
// lambda takes unsigned char because tolower is undefined for negative char values.
std::string LowerExtension(const std::string& entry) {
  std::string extension = std::filesystem::path(entry).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

// A missing key and a value that is not a string both read as empty, so ReadIndex needs just one
// check for either.
std::string TextField(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The index's records; nothing (with the reason) when one is malformed or
// names an entry the archive lacks.
std::optional<std::vector<AssetBundle::Entry>> ReadIndex(zip_t* archive, std::string* error) {
  const zip_int64_t index = zip_name_locate(archive, kIndexEntry, 0);
  if (index < 0) {
    *error = "no bundle.json";
    return std::nullopt;
  }
  const auto text = ReadEntry(archive, static_cast<zip_uint64_t>(index), error);
  if (!text) {
    *error = "bundle.json unreadable: " + *error;
    return std::nullopt;
  }
  // With exceptions turned off, malformed text yields a discarded value, which the shape check
  // below refuses.
  const nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
  auto assets = doc.is_object() ? doc.find("assets") : doc.end();
  if (doc.is_discarded() || !doc.is_object() || assets == doc.end() || !assets->is_array()) {
    *error = "bundle.json must be {\"assets\": [...]}";
    return std::nullopt;
  }
  std::vector<AssetBundle::Entry> entries;
  for (const nlohmann::json& record : *assets) {
    AssetBundle::Entry entry;
    // A record that is not an object leaves every field empty and is refused by the key check
    // below.
    if (record.is_object()) {
      entry.key = TextField(record, "key");
      entry.entry = TextField(record, "entry");
      entry.name = TextField(record, "name");
      entry.type = TextField(record, "type");
    }
    if (entry.key.empty() || entry.entry.empty()) {
      *error = "an asset record needs \"key\" and \"entry\": " + JsonExcerpt(record);
      return std::nullopt;
    }
    // Checked while opening, so a dangling record refuses the whole bundle instead of surfacing at
    // some later load.
    if (zip_name_locate(archive, entry.entry.c_str(), 0) < 0) {
      *error = "the entry \"" + entry.entry + "\" of \"" + entry.key + "\" is missing";
      return std::nullopt;
    }
    if (entry.name.empty()) entry.name = StemOf(entry.key);
    // The record's own type comes first, then the one the registry gives for the extension; if
    // both are empty the entry is loaded as text.
    if (entry.type.empty()) entry.type = AssetLoaders::TypeForExtension(LowerExtension(entry.entry));
    if (entry.type.empty()) entry.type = TextAsset::kTypeName;
    entries.push_back(std::move(entry));
  }
  return entries;
}

bool Matches(const AssetBundle::Entry& entry, std::string_view nameOrKey) {
  return entry.key == nameOrKey || entry.name == nameOrKey;
}

}  // namespace

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::filesystem::path& path) {
  std::error_code fsError;
  // The error_code overload keeps a file system failure from throwing; it then counts as not
  // found.
  if (!std::filesystem::is_regular_file(path, fsError)) {
    Log::Error("AssetBundle: " + path.string() + " not found");
    return nullptr;
  }
  int code = 0;
  // ZIP_CHECKCONS asks libzip for extra consistency checks, so an inconsistent archive is refused
  // here. From here until the bundle takes the handle, each early return must discard it.
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (archive == nullptr) {
    Log::Error("AssetBundle: " + path.string() + " is damaged (" + ZipError(code) + ")");
    return nullptr;
  }
  std::string error;
  std::optional<std::vector<Entry>> entries;
  try {
    entries = ReadIndex(archive, &error);
  } catch (const std::exception& failure) {  // out of memory on a hostile index
    error = failure.what();
  }
  if (!entries) {
    zip_discard(archive);
    Log::Error("AssetBundle: " + path.string() + " is damaged (" + error + ")");
    return nullptr;
  }
  // The constructor is private, which make_shared could not reach.
  std::shared_ptr<AssetBundle> bundle(new AssetBundle());
  bundle->name_ = path.filename().string();
  bundle->path_ = path;
  bundle->archive_ = archive;
  bundle->entries_ = std::move(*entries);
  // One empty slot per entry, so an index into entries_ is also valid for loaded_.
  bundle->loaded_.resize(bundle->entries_.size());
  return bundle;
}

// Drops only the bundle's own share of the loaded assets; it does not destroy them as Unload(true)
// does.
AssetBundle::~AssetBundle() {
  if (archive_ != nullptr) zip_discard(archive_);
}

bool AssetBundle::Contains(std::string_view nameOrKey) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return Matches(e, nameOrKey); });
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
  std::vector<std::string> keys;
  for (const Entry& entry : entries_) keys.push_back(entry.key);
  return keys;
}

std::shared_ptr<Asset> AssetBundle::LoadEntry(std::size_t index) {
  // An asset destroyed elsewhere is not handed out again: it is decoded afresh and replaces the
  // old one in its slot.
  if (loaded_[index] && !loaded_[index]->destroyed()) return loaded_[index];
  const Entry& entry = entries_[index];
  if (archive_ == nullptr) {
    Log::Error("AssetBundle " + name_ + ": \"" + entry.key + "\" asked after the bundle was unloaded");
    return nullptr;
  }
  const zip_int64_t zipIndex = zip_name_locate(archive_, entry.entry.c_str(), 0);
  // Preset for a failed locate, where neither ReadEntry nor Load runs to give a reason.
  std::string error = "entry missing";
  std::optional<std::string> bytes;
  if (zipIndex >= 0) bytes = ReadEntry(archive_, static_cast<zip_uint64_t>(zipIndex), &error);
  std::shared_ptr<Asset> asset;
  // The fourth argument names the origin, for example "ui_panel:UI/Prefab/Panel".
  if (bytes) asset = AssetLoaders::Load(entry.type, entry.name, *bytes, name_ + ":" + entry.key, &error);
  if (!asset) {
    Log::Error("AssetBundle " + name_ + ": \"" + entry.key + "\" does not load (" + error + ")");
    return nullptr;
  }
  // Only successes are kept, so an entry that failed is tried and logged again on the next
  // request.
  loaded_[index] = asset;
  return asset;
}

std::shared_ptr<Asset> AssetBundle::LoadAsset(std::string_view nameOrKey, std::string_view typeName) {
  // A key match wins over a name match.
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const Entry& entry = entries_[i];
    if (!typeName.empty() && entry.type != typeName) continue;
    if (entry.key == nameOrKey) {
      found = i;
      break;
    }
    // The scan goes on after a name match because a later key can still win. Asked for "Panel",
    // entry 0 with that name is noted, but entry 3 with the key "Panel" replaces it and ends the
    // loop. Among equal names the first stays.
    if (!found && entry.name == nameOrKey) found = i;
  }
  return found ? LoadEntry(*found) : nullptr;
}

std::vector<std::shared_ptr<Asset>> AssetBundle::LoadAssetWithSubAssets(std::string_view nameOrKey) {
  std::vector<std::shared_ptr<Asset>> out;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (!Matches(entries_[i], nameOrKey)) continue;
    // LoadEntry has already logged a failure, so the result holds no null pointers.
    if (auto asset = LoadEntry(i)) out.push_back(std::move(asset));
  }
  return out;
}

std::vector<std::shared_ptr<Asset>> AssetBundle::LoadAllAssets() {
  std::vector<std::shared_ptr<Asset>> out;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (auto asset = LoadEntry(i)) out.push_back(std::move(asset));
  }
  return out;
}

std::shared_ptr<AssetBundleManifest> AssetBundle::LoadManifest() {
  // The type filter means that an entry of this name recorded under another type is not found. The
  // text asset is cached by LoadEntry, but the manifest is parsed anew on each call.
  auto text = std::dynamic_pointer_cast<TextAsset>(LoadAsset(kManifestAsset, TextAsset::kTypeName));
  if (!text) {
    Log::Error("AssetBundle " + name_ + ": no text asset \"AssetBundleManifest\"");
    return nullptr;
  }
  std::string error;
  auto manifest = AssetBundleManifest::Parse(text->text(), &error);
  if (!manifest) Log::Error("AssetBundle " + name_ + ": the manifest is malformed (" + error + ")");
  return manifest;
}

// The null archive_ marks the closed state for isOpen, LoadEntry and the destructor, and keeps the
// handle from being discarded twice. After Unload(false) the slots are empty, so a later
// Unload(true) has nothing left to destroy.
void AssetBundle::Unload(bool unloadAllLoadedObjects) {
  if (archive_ != nullptr) {
    zip_discard(archive_);
    archive_ = nullptr;
  }
  if (unloadAllLoadedObjects) {
    for (const auto& asset : loaded_) {
      if (asset) asset->DestroyAsset();
    }
  }
  // The slots are emptied but not removed, since LoadEntry still indexes loaded_ after an unload.
  std::fill(loaded_.begin(), loaded_.end(), nullptr);
}

}  // namespace kelvo
