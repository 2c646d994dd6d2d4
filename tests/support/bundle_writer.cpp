/*
 * Queues assets and raw entries in memory and writes them as one zip with a JSON index. The Add
 * calls touch no disk; Write opens the archive, adds each asset while it collects the index
 * records, then adds the index and last the raw entries. Adding overwrites an entry of the same
 * name, so that order lets a raw "bundle.json" replace the generated one.
 */
#include "support/bundle_writer.h"

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace testing_support {
namespace {

std::string DefaultEntry(const std::string& key, const std::string& type) {
  if (type == "GameObject") return key + ".json";
  if (type == "AnimationClip") return key + ".anim";
  if (type == "Texture2D") return key + ".png";
  if (type == "AudioClip") return key + ".wav";
  return key + ".txt";
}

void AddBuffer(zip_t* archive, const std::string& entry, const std::string& bytes, bool store) {
  // libzip copies nothing until zip_close, so the data must outlive the
  // archive handle: hand it a malloc'ed copy it frees itself.
  // An empty entry gets no buffer: libzip does not free one of length 0.
  void* copy = nullptr;
  if (!bytes.empty()) {
    copy = std::malloc(bytes.size());
    if (copy == nullptr) throw std::runtime_error("out of memory");
    std::memcpy(copy, bytes.data(), bytes.size());
  }
  zip_source_t* source = zip_source_buffer(archive, copy, bytes.size(), copy != nullptr ? 1 : 0);
  if (source == nullptr || zip_file_add(archive, entry.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
    // The archive owns the source only once zip_file_add has succeeded; until then it must be
    // freed here. Write catches the exception and discards the archive.
    if (source != nullptr) zip_source_free(source);
    throw std::runtime_error("cannot add " + entry + ": " + zip_strerror(archive));
  }
  if (store)
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(zip_name_locate(archive, entry.c_str(), 0)),
                             ZIP_CM_STORE, 0);
}

}  // namespace

BundleWriter& BundleWriter::Add(std::string key, std::string type, std::string bytes, std::string entry,
                                std::string name) {
  // Has to come before the moves below, since DefaultEntry still reads key and type.
  if (entry.empty()) entry = DefaultEntry(key, type);
  items_.push_back({std::move(key), std::move(type), std::move(bytes), std::move(entry), std::move(name)});
  return *this;
}

BundleWriter& BundleWriter::AddRawEntry(std::string entry, std::string bytes) {
  raw_.emplace_back(std::move(entry), std::move(bytes));
  return *this;
}

void BundleWriter::Write(const std::filesystem::path& path) const {
  std::filesystem::create_directories(path.parent_path());
  int code = 0;
  // ZIP_TRUNCATE starts from an empty archive, so entries of an existing file at this path do not
  // survive.
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (archive == nullptr) throw std::runtime_error("cannot create " + path.string());
  try {
    nlohmann::json assets = nlohmann::json::array();
    for (const Item& item : items_) {
      nlohmann::json record = {{"key", item.key}, {"type", item.type}, {"entry", item.entry}};
      if (!item.name.empty()) record["name"] = item.name;
      assets.push_back(record);
      AddBuffer(archive, item.entry, item.bytes, store_);
    }
    if (!omitIndex_) AddBuffer(archive, "bundle.json", nlohmann::json{{"assets", assets}}.dump(2), store_);
    for (const auto& [entry, bytes] : raw_) AddBuffer(archive, entry, bytes, store_);
  } catch (...) {
    zip_discard(archive);
    throw;
  }
  // libzip compresses and writes the data only here, so disk errors show up at this point. A
  // failed close leaves the archive open: its message is copied first, because zip_discard frees
  // the handle that holds it.
  if (zip_close(archive) != 0) {
    const std::string why = zip_strerror(archive);
    zip_discard(archive);
    throw std::runtime_error("cannot write " + path.string() + ": " + why);
  }
}

void WriteManifestBundle(const std::filesystem::path& path, const nlohmann::json& bundles) {
  // The manifest is an ordinary text asset, so its JSON lands in the entry
  // "AssetBundleManifest.txt" next to the usual index.
  BundleWriter().AddText("AssetBundleManifest", nlohmann::json{{"bundles", bundles}}.dump()).Write(path);
}

}  // namespace testing_support
