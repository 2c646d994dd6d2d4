/*
 * Turns a game folder with its overlays into an install package, a content folder for a server, or
 * both. The inputs are read and checked first; then the archives and bundles are built in memory,
 * and the writers put those same bytes in place, so the digests and sizes in the lists match the
 * files. The steps depend on each other: the bundle index needs the finished bundles, and the
 * derived time stamp needs the index. Helpers report trouble by throwing, and the entry point
 * turns that into a false return with a text.
 */
#include "ContentPacker.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "boot/HotUpdateData.h"
#include "boot/VersionFiles.h"
#include "engine/fs/fs.h"
#include "engine/log/json_excerpt.h"
#include "res/ZipUtils.h"
#include "script/Enigma.h"
#include "script/PlainScriptFolders.h"

namespace stdfs = std::filesystem;
using json = nlohmann::ordered_json;

namespace pack {
namespace {

// Pack catches std::exception, so this type and the exceptions of the JSON and filesystem
// libraries end up as the same kind of error text.
class PackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Archives carry this date so their bytes depend on the content alone.
constexpr std::time_t kArchiveDate = 1735689600;  // 2025-01-01 00:00 UTC
// PrepareOutput leaves this file in an output folder; finding it there later is what permits
// clearing a folder that is not empty.
constexpr const char* kOutputMarker = ".pack-output";
constexpr double kBytesPerMegabyte = 1024.0 * 1024.0;

// ---------------------------------------------------------------- helpers

std::string Digest(const EVP_MD* kind, const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, kind, nullptr) != 1) throw PackError("digest failed");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    // The high four bits come first, so the byte 0x3f reads "3f".
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}
// MD5 fills the file lists and feeds the derived time stamp; SHA-256 goes into the bundle manifest
// and the groups' version data.
std::string Md5(const std::string& bytes) { return Digest(EVP_md5(), bytes); }
std::string Sha256(const std::string& bytes) { return Digest(EVP_sha256(), bytes); }

std::string ReadAll(const stdfs::path& file) {
  std::string error;
  auto bytes = kelvo::fs::ReadFile(file, &error);
  if (!bytes) throw PackError(error.empty() ? "cannot read " + file.string() : error);
  return *bytes;
}

void WriteAll(const stdfs::path& file, const std::string& bytes) {
  std::string error;
  // The parent folder is made first, so callers can name a path in a folder that does not exist
  // yet.
  if (!kelvo::fs::EnsureDirectory(file.parent_path(), &error) || !kelvo::fs::AtomicReplace(file, bytes, &error)) {
    throw PackError(error);
  }
}

// A zip archive's bytes, made through the shell's packing code.
std::string ArchiveBytes(const stdfs::path& scratch, const std::vector<ZipUtils::Entry>& entries) {
  std::string error;
  if (!ZipUtils::WriteArchive(scratch, entries, kArchiveDate, &error)) throw PackError(error);
  std::string bytes = ReadAll(scratch);
  // Removing the file at once frees its name: BuildBundleIndex makes two different archives under
  // the scratch name Info.zip.
  stdfs::remove(scratch);
  return bytes;
}

// The size text has three decimals: a non-empty file never reads "0.000",
// so a reader that goes by sizes still sees something to fetch.
float Megabytes(const std::string& bytes) {
  const float megabytes = static_cast<float>(bytes.size() / kBytesPerMegabyte);
  // 100 bytes are about 0.0001 megabytes and are raised to 0.001; 1572864 bytes stay 1.5.
  return bytes.empty() ? 0.0f : std::max(megabytes, 0.001f);
}

// A channel query value the content server maps to a file (the nginx
// configuration answers any other value with 404).
void CheckChannel(const std::string& query) {
  // The parameter is an unsigned char because std::isalnum is undefined for negative values, which
  // a plain char can have for non-ASCII bytes.
  const bool plain = !query.empty() && std::all_of(query.begin(), query.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '-';
  });
  // "default" is refused because WriteContent writes default.txt itself, for channels without a
  // file of their own.
  if (!plain || query == "default") {
    throw PackError("the channel query value \"" + query +
                    "\" is not made of A-Z, a-z, 0-9, _ and - (or is \"default\")");
  }
}

// An address path below the server: plain components separated by "/".
void CheckInfoPath(const std::string& path) {
  if (path.empty() || path.front() == '/' || path.back() == '/')
    throw PackError("the info path \"" + path + "\" must be a relative path like a/b/c");
  size_t start = 0;
  while (start <= path.size()) {
    // The last part has no slash after it, so npos is cut down to the path's length. For "a/b" the
    // parts are 0 to 1 and 2 to 3; start then becomes 4, past the length 3, and the loop ends.
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string part = path.substr(start, end - start);
    // "rev" and "app" are refused only as the first part, where the info files would mix with
    // folders that WriteContent fills; "x/rev" is fine. The characters ?, # and % have a meaning
    // of their own in an address.
    if (part.empty() || part == "." || part == ".." || (start == 0 && (part == "rev" || part == "app")) ||
        part.find_first_of("\\?#%") != std::string::npos)
      throw PackError("the info path \"" + path + "\" has the part \"" + part + "\", which cannot be served as it is");
    start = end + 1;
  }
}

// Names that become file names in the outputs: one plain component.
void CheckName(const std::string& what, const std::string& name) {
  // The backslash counts as a separator too, as it does on Windows, and a NUL would cut the name
  // short in C file calls.
  if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos ||
      name.find('\0') != std::string::npos) {
    throw PackError(what + " name \"" + name + "\" is not a plain file name");
  }
}

// Draws a bar on standard error by rewriting one line. The destructor ends that line, also when an
// exception leaves Pack, so later output starts on a fresh one.
class Progress {
 public:
  Progress(bool enabled, int total) : enabled_(enabled), total_(total) {}
  ~Progress() {
    if (enabled_ && shown_) std::fputc('\n', stderr);
  }
  void Step(const std::string& label) {
    // Counted even when nothing is drawn, so callers need no check of their own.
    ++done_;
    if (!enabled_) return;
    constexpr int kWidth = 30;
    // Integer division rounds down: step 5 of 20 fills 150 / 20 = 7 of the 30 places. More steps
    // than planned are cut to a full bar in the next line.
    const int filled = total_ > 0 ? done_ * kWidth / total_ : kWidth;
    std::string bar(static_cast<std::size_t>(std::min(filled, kWidth)), '#');
    bar.resize(kWidth, '.');
    // The label is padded and cut to 40 characters, so a short one fully covers a longer one from
    // the step before.
    std::fprintf(stderr, "\r[%s] %d/%d %-40.40s", bar.c_str(), done_, total_, label.c_str());
    std::fflush(stderr);
    shown_ = true;
  }

 private:
  bool enabled_;
  int total_;
  int done_ = 0;
  bool shown_ = false;
};

// ---------------------------------------------------------------- input

// The game folder with its overlays: relative path -> the file to read.
class SourceTree {
 public:
  explicit SourceTree(const PackOptions& options) {
    // The game folder goes in first and the overlays follow in the order given, because a later
    // entry replaces an earlier one with the same relative path. An overlay can thus add or
    // replace a file, but not remove one.
    Add(options.game, true);
    for (const auto& overlay : options.overlays) Add(overlay, false);
  }
  // Every file below `folder` (a relative folder such as "lua"), sorted.
  std::vector<std::pair<std::string, stdfs::path>> Below(const std::string& folder) const {
    std::vector<std::pair<std::string, stdfs::path>> found;
    // The slash keeps a sibling such as "luaextra/" out when "lua" is asked for. The returned
    // names lose the prefix: "lua/ui/a.lua" becomes "ui/a.lua".
    const std::string prefix = folder + "/";
    for (const auto& [relative, file] : files_) {
      if (relative.rfind(prefix, 0) == 0) found.emplace_back(relative.substr(prefix.size()), file);
    }
    return found;
  }
  std::optional<stdfs::path> Find(const std::string& relative) const {
    const auto found = files_.find(relative);
    if (found == files_.end()) return std::nullopt;
    return found->second;
  }

 private:
  void Add(const stdfs::path& root, bool isGame) {
    std::error_code code;
    if (!stdfs::is_directory(root, code)) {
      throw PackError((isGame ? "game folder " : "overlay folder ") + root.string() + " is not a folder");
    }
    for (auto it = stdfs::recursive_directory_iterator(root, code);
         !code && it != stdfs::recursive_directory_iterator(); it.increment(code)) {
      // Tested before is_regular_file, which follows a link and would accept one that points to a
      // file.
      if (it->is_symlink()) throw PackError("symlinks are not packed: " + it->path().string());
      if (!it->is_regular_file()) continue;
      // The generic form has "/" on every platform, which Below, Find and the archive entry names
      // rely on.
      const std::string relative = stdfs::relative(it->path(), root).generic_string();
      if (ZipUtils::IsSkipped(relative)) continue;
      files_[relative] = it->path();
    }
    // A failed step ends the loop just as the end of the folder does. Without this test an
    // unreadable folder would give a pack that lacks files and reports nothing.
    if (code) throw PackError("cannot walk " + root.string() + ": " + code.message());
  }
  // A sorted map, so the order of archive entries does not depend on the order in which the file
  // system lists a folder.
  std::map<std::string, stdfs::path> files_;
};

struct Channel {
  std::string id, branch, version;
  int svn = 0;
};

Channel ReadChannel(const SourceTree& tree) {
  const auto file = tree.Find("Resources/Data/Channel.json");
  if (!file) throw PackError("the channel record Resources/Data/Channel.json is missing");
  // With exceptions turned off, broken JSON gives a discarded value. That is not an object, so the
  // test below catches it along with the other wrong shapes.
  const json record = json::parse(ReadAll(*file), nullptr, false);
  if (!record.is_object() || !record.contains("ChannelID") || !record["ChannelID"].is_string()) {
    throw PackError("the channel record is not a JSON object with a text ChannelID");
  }
  Channel channel;
  channel.id = record["ChannelID"].get<std::string>();
  // The remaining fields are optional and fall back to empty or 0. A value of the wrong type
  // throws in the JSON library, and Pack reports it.
  channel.branch = record.value("Branch", "");
  channel.version = record.value("Version", "");
  channel.svn = record.value("Svn", 0);
  return channel;
}

// ---------------------------------------------------------------- pieces

struct Served {
  std::string name;   // file list name
  std::string bytes;  // what is served (and packaged)
};

// One archive per top folder of lua/, and "Root" for the loose files.
std::string LuaGroupOf(const std::string& relative) {
  // "ui/main.lua" belongs to "ui", and "main.lua" to "Root".
  const auto slash = relative.find('/');
  return slash == std::string::npos ? "Root" : relative.substr(0, slash);
}

// The Lua archives, script files scrambled outside the plain folders.
std::vector<Served> BuildLuaArchives(const SourceTree& tree, const stdfs::path& scratch, Progress& progress) {
  std::map<std::string, std::vector<ZipUtils::Entry>> groups;
  for (const auto& [relative, file] : tree.Below("lua")) {
    std::string bytes = ReadAll(file);
    // Only .lua files outside the plain folders are scrambled; other files below lua/ are packed
    // as they are.
    if (stdfs::path(relative).extension() == ".lua" && !Marlo::IsInPlainScriptFolder(relative)) {
      if (!Marlo::Enigma::Instance().EncodeFile(relative, bytes)) {
        throw PackError("script file name too long to scramble: " + relative);
      }
    }
    // The entry keeps the path below lua/ with its top folder, the same text that EncodeFile was
    // given.
    groups[LuaGroupOf(relative)].push_back(ZipUtils::Entry{relative, {}, std::move(bytes)});
  }
  std::vector<Served> archives;
  for (const auto& [group, entries] : groups) {
    CheckName("Lua archive", group);
    archives.push_back({group, ArchiveBytes(scratch / (group + ".zip"), entries)});
    progress.Step("Lua " + group);
  }
  return archives;
}

// One record of bundles.json or groups.json, checked but not yet built. An asset's empty type
// means that the file's extension decides it in BuildBundles.
struct BundlePlan {
  std::string name;
  bool isbase = false;
  std::vector<std::string> dependencies;
  struct Asset {
    std::string key, type;
  };
  std::vector<Asset> assets;
};

std::vector<BundlePlan> ReadBundlePlans(const SourceTree& tree, const std::string& listName = "bundles.json") {
  const auto file = tree.Find(listName);
  // A missing list is no error and simply means no bundles, so a game without groups.json packs
  // normally.
  if (!file) return {};
  const json document = json::parse(ReadAll(*file), nullptr, false);
  if (!document.is_object() || !document.contains("bundles") || !document["bundles"].is_array()) {
    throw PackError(listName + " is not an object with a \"bundles\" array");
  }
  std::vector<BundlePlan> plans;
  for (const auto& item : document["bundles"]) {
    if (!item.is_object() || !item.contains("name") || !item["name"].is_string()) {
      throw PackError("bundles.json: a bundle without a text \"name\": " + kelvo::JsonExcerpt(item));
    }
    BundlePlan plan;
    plan.name = item["name"].get<std::string>();
    CheckName("bundle", plan.name);
    // These names belong to the index files. ".manifest" is refused anywhere in a name because
    // WriteContent puts name + ".manifest" beside each bundle: a bundle "a.manifest" would collide
    // with the manifest of "a".
    for (const char* reserved : {"Info", "Info_Local", "AssetBundle", "Info_Version"}) {
      if (plan.name == reserved || plan.name.find(".manifest") != std::string::npos) {
        throw PackError("bundles.json: the bundle name \"" + plan.name + "\" is reserved");
      }
    }
    // Two bundles of one name would share an output file and a key in the index, and the later
    // would replace the earlier.
    if (std::any_of(plans.begin(), plans.end(), [&](const BundlePlan& s) { return s.name == plan.name; })) {
      throw PackError("bundles.json: the bundle \"" + plan.name + "\" is listed twice");
    }
    plan.isbase = item.value("isbase", false);
    for (const auto& dependency : item.value("dependencies", json::array())) {
      plan.dependencies.push_back(dependency.get<std::string>());
    }
    for (const auto& asset : item.value("assets", json::array())) {
      // An asset is either a bare key, as in "ui/main", or an object with a key and an optional
      // type.
      if (asset.is_string()) {
        plan.assets.push_back({asset.get<std::string>(), ""});
      } else if (asset.is_object() && asset.contains("key") && asset["key"].is_string()) {
        plan.assets.push_back({asset["key"].get<std::string>(), asset.value("type", "")});
      } else {
        throw PackError("bundles.json: bundle \"" + plan.name + "\" has an asset that is neither a key nor {key}");
      }
    }
    plans.push_back(std::move(plan));
  }
  // Checked once the whole list is read, so a bundle may depend on one listed after it. Names are
  // looked up in the same list only: a bundle in groups.json cannot depend on one in bundles.json.
  for (const auto& plan : plans) {
    for (const auto& dependency : plan.dependencies) {
      if (std::none_of(plans.begin(), plans.end(), [&](const BundlePlan& s) { return s.name == dependency; })) {
        throw PackError("bundles.json: bundle \"" + plan.name + "\" depends on the unknown bundle \"" + dependency +
                        "\"");
      }
    }
  }
  return plans;
}

// The comparison is exact, so ".PNG" falls through to TextAsset like any extension not named here.
std::string TypeForExtension(const std::string& extension) {
  if (extension == ".json") return "GameObject";
  if (extension == ".anim") return "AnimationClip";
  if (extension == ".png" || extension == ".jpg" || extension == ".jpeg") return "Texture2D";
  if (extension == ".wav") return "AudioClip";
  return "TextAsset";
}

// The single file below Resources/ whose path without extension is `key`.
std::pair<std::string, stdfs::path> AssetSource(const SourceTree& tree, const std::string& key) {
  std::vector<std::pair<std::string, stdfs::path>> matches;
  for (const auto& [relative, file] : tree.Below("Resources")) {
    const stdfs::path path(relative);
    // stem() drops only the last extension, so "ui/a.b.json" has the key "ui/a.b".
    if ((path.parent_path() / path.stem()).generic_string() == key) matches.emplace_back(relative, file);
  }
  if (matches.empty()) throw PackError("no file for the asset \"" + key + "\" below Resources/");
  // A key carries no extension, so "ui/icon.png" beside "ui/icon.json" leaves no way to choose;
  // the pack stops instead of taking the first.
  if (matches.size() > 1) throw PackError("more than one file for the asset \"" + key + "\" below Resources/");
  return matches.front();
}

// entry is the asset's file name inside the archive, while key is the name it is listed under in
// bundle.json.
struct TextAssetItem {
  std::string key, type, entry, bytes;
};

// The engine's bundle container: "bundle.json" and one entry per asset.
std::string BundleBytes(const stdfs::path& scratch, const std::vector<TextAssetItem>& items) {
  json assets = json::array();
  std::vector<ZipUtils::Entry> entries;
  for (const auto& item : items) {
    assets.push_back({{"key", item.key}, {"type", item.type}, {"entry", item.entry}});
    entries.push_back({item.entry, {}, item.bytes});
  }
  // The listing is complete only after the loop, yet it goes to the front, so bundle.json is the
  // archive's first entry.
  entries.insert(entries.begin(), ZipUtils::Entry{"bundle.json", {}, json{{"assets", assets}}.dump(2) + "\n"});
  return ArchiveBytes(scratch, entries);
}

// The plan stays with the bytes because the index and the group data still need its dependencies
// and asset keys.
struct BuiltBundle {
  BundlePlan plan;
  std::string bytes;
};

std::vector<BuiltBundle> BuildBundles(const SourceTree& tree, const std::vector<BundlePlan>& plans,
                                      const stdfs::path& scratch, Progress& progress) {
  std::vector<BuiltBundle> built;
  for (const auto& plan : plans) {
    std::vector<TextAssetItem> items;
    for (const auto& asset : plan.assets) {
      const auto [relative, file] = AssetSource(tree, asset.key);
      const std::string extension = stdfs::path(relative).extension().string();
      // A type given in the list wins over the one derived from the extension. The entry name is
      // the key with the extension put back: "ui/icon" and ".png" give "ui/icon.png".
      items.push_back({asset.key, asset.type.empty() ? TypeForExtension(extension) : asset.type, asset.key + extension,
                       ReadAll(file)});
    }
    built.push_back({plan, BundleBytes(scratch / plan.name, items)});
    progress.Step("bundle " + plan.name);
  }
  return built;
}

// ---------------------------------------------------------------- signing

class Signer {
 public:
  // Loads and checks the key up front, so Sign can count on holding an Ed25519 key.
  explicit Signer(const stdfs::path& keyFile) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(keyFile.c_str(), "rb"), std::fclose);
    if (!file) throw PackError("cannot open the signing key " + keyFile.string());
    key_ = PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr);
    if (key_ == nullptr) throw PackError("the signing key " + keyFile.string() + " is not a PEM private key");
    if (EVP_PKEY_id(key_) != EVP_PKEY_ED25519) {
      // The destructor does not run when a constructor throws, so the key has to be freed here.
      EVP_PKEY_free(key_);
      throw PackError("the signing key " + keyFile.string() + " is not an Ed25519 key");
    }
  }
  ~Signer() { EVP_PKEY_free(key_); }
  // The class owns a raw key pointer; a copy would free the same key twice.
  Signer(const Signer&) = delete;
  Signer& operator=(const Signer&) = delete;

  // The detached signature (64 bytes) of `bytes`.
  std::string Sign(const std::string& bytes) const {
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::size_t length = 0;
    // Ed25519 hashes the message itself, so no digest is named and the whole text goes in with one
    // call. This first call has no output buffer and only asks for the signature's length; the
    // second one signs.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_) != 1 ||
        EVP_DigestSign(context.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(bytes.data()),
                       bytes.size()) != 1) {
      throw PackError("signing failed");
    }
    std::string signature(length, '\0');
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != 1) {
      throw PackError("signing failed");
    }
    // The second call sets length to what it really wrote, which may be less than the size asked
    // for.
    signature.resize(length);
    return signature;
  }

 private:
  EVP_PKEY* key_ = nullptr;
};

// ---------------------------------------------------------------- outputs

// An output folder starts empty. One that holds files but not the marker of
// an earlier run is refused, so a mistyped path never loses someone's files.
// A content folder keeps the revisions an earlier run published (a device in
// the middle of an update still finds the files its info named); only the
// revision being written is cleared (`clearOnly`, relative to it).
void PrepareOutput(const stdfs::path& folder, const PackOptions& options, const std::string& clearOnly = "") {
  std::error_code code;
  std::vector<stdfs::path> inputs{options.game};
  inputs.insert(inputs.end(), options.overlays.begin(), options.overlays.end());
  for (const auto& input : inputs) {
    // Tested in both directions, since clearing an output that contains an input, or lies within
    // one, could delete source files. It comes before anything is removed.
    if (kelvo::fs::IsInside(input, folder) || kelvo::fs::IsInside(folder, input)) {
      throw PackError("the output " + folder.string() + " overlaps the input " + input.string());
    }
  }
  if (stdfs::exists(folder, code)) {
    if (!stdfs::is_directory(folder, code)) throw PackError("the output " + folder.string() + " is not a folder");
    const bool empty = stdfs::directory_iterator(folder, code) == stdfs::directory_iterator();
    if (!empty && !stdfs::exists(folder / kOutputMarker, code)) {
      throw PackError("the output " + folder.string() + " is not empty and was not made by pack; refusing to clear it");
    }
    if (!clearOnly.empty()) {
      // Pack removes its scratch folder only on success, so one left by a failed run is cleared
      // here together with the revision.
      for (const stdfs::path& relative : {stdfs::path(clearOnly), stdfs::path(".pack-scratch")}) {
        std::string error;
        if (stdfs::exists(folder / relative, code) && !kelvo::fs::RemoveRecursive(folder, relative, &error))
          throw PackError(error);
      }
    } else {
      for (const auto& item : stdfs::directory_iterator(folder, code)) {
        std::string error;
        if (!kelvo::fs::RemoveRecursive(folder, item.path().filename(), &error)) throw PackError(error);
      }
    }
  }
  // Written after the clearing, because a full clear removes the old marker along with everything
  // else.
  WriteAll(folder / kOutputMarker,
           "made by tools/pack; the next run clears this folder (a content folder: only the revision it writes)\n");
}

// Holds everything built, so the package and the content folder get identical bytes. languageFiles
// and luaSources are the exception: they hold paths, and the files are read again when they are
// written.
struct Built {
  std::vector<Served> lua;
  std::vector<FileVersionStruct> luaList;
  std::vector<BuiltBundle> bundles;
  std::string manifestBundle;                    // the bundle "AssetBundle"
  std::string manifestZip;                       // "AssetBundle.zip" holding it
  std::string infoBundle;                        // "Info.assetbundle"
  std::string infoZip;                           // "Info.zip" holding it (content server)
  std::string packagedInfoZip;                   // the package's bundle archive: Info and the manifest
  std::map<std::string, std::string> manifests;  // bundle -> its ".manifest" text
  std::vector<std::pair<std::string, stdfs::path>> languageFiles;
  std::vector<std::pair<std::string, stdfs::path>> luaSources;
  std::vector<BuiltBundle> groupBundles;  // the optional content groups' bundles
};

// The groups' version data: every group bundle with its file, size, SHA-256
// and dependencies, and which bundle holds each asset.
std::string GroupVersionData(const std::vector<BuiltBundle>& bundles, int revision) {
  // The order of insertion is kept by this JSON type, so the same bundles give the same text.
  json data;
  data["version"] = revision;
  data["bundles"] = json::object();
  data["assets"] = json::object();
  for (const auto& bundle : bundles) {
    data["bundles"][bundle.plan.name] = {{"file", "bundles/" + bundle.plan.name},
                                         {"size", bundle.bytes.size()},
                                         {"hash", Sha256(bundle.bytes)},
                                         {"dependencies", bundle.plan.dependencies}};
    for (const auto& asset : bundle.plan.assets) {
      // An asset key maps to a single bundle, and a second mention would silently replace the
      // first.
      if (data["assets"].contains(asset.key))
        throw PackError("groups.json: the asset \"" + asset.key + "\" is in two bundles");
      data["assets"][asset.key] = bundle.plan.name;
    }
  }
  return data.dump(2) + "\n";
}

// Builds the index from the inside out, because each layer records digests of the one before: the
// bundles' digests go into the manifest bundle, that is zipped, and the zip's digest goes with
// those of the bundles into the Info bundle. Needs built.bundles filled in; the group bundles take
// no part and are described by GroupVersionData.
void BuildBundleIndex(Built& built, const stdfs::path& scratch, Progress& progress) {
  json records = json::object();
  for (const auto& bundle : built.bundles) {
    json record = {{"hash", Sha256(bundle.bytes)}, {"dependencies", bundle.plan.dependencies}};
    records[bundle.plan.name] = record;
    built.manifests[bundle.plan.name] = json{{"name", bundle.plan.name},
                                             {"hash", Sha256(bundle.bytes)},
                                             {"md5", Md5(bundle.bytes)},
                                             {"dependencies", bundle.plan.dependencies}}
                                            .dump(2) +
                                        "\n";
  }
  built.manifestBundle = BundleBytes(
      scratch / "AssetBundle",
      {{"AssetBundleManifest", "TextAsset", "AssetBundleManifest.txt", json{{"bundles", records}}.dump(2) + "\n"}});
  built.manifestZip = ArchiveBytes(scratch / "AssetBundle.zip", {{"AssetBundle", {}, built.manifestBundle}});

  std::vector<FileVersionStruct> bundleList;
  json index = json::object();
  for (const auto& bundle : built.bundles) {
    bundleList.emplace_back(bundle.plan.name, Md5(bundle.bytes), Megabytes(bundle.bytes));
    json keys = json::array();
    for (const auto& asset : bundle.plan.assets) keys.push_back(asset.key);
    index[bundle.plan.name] = {{"name", bundle.plan.name},
                               {"isbase", bundle.plan.isbase},
                               {"depend", bundle.plan.dependencies},
                               {"assets", keys}};
  }
  // The digest and size are those of the zip, not of the bundle inside it, because WriteContent
  // writes the zip for this entry.
  bundleList.emplace_back("AssetBundle", Md5(built.manifestZip), Megabytes(built.manifestZip));
  built.infoBundle =
      BundleBytes(scratch / "Info.assetbundle",
                  {{"BundleVersion", "TextAsset", "BundleVersion.txt", VersionFiles::WriteFileList(bundleList) + "\n"},
                   {"AssetBundles", "TextAsset", "AssetBundles.txt", json{{"assetbundle", index}}.dump(2) + "\n"}});
  built.infoZip = ArchiveBytes(scratch / "Info.zip", {{"Info.assetbundle", {}, built.infoBundle}});
  // The package gets the manifest bundle inside this archive, so WritePackage writes no
  // AssetBundle.zip.
  built.packagedInfoZip = ArchiveBytes(
      scratch / "Info.zip", {{"Info.assetbundle", {}, built.infoBundle}, {"AssetBundle", {}, built.manifestBundle}});
  progress.Step("bundle index");
}

// Makes the stamp from the content, so packing unchanged input gives the same number again. The
// bundles count through the Info bundle, which lists their MD5 digests; the group bundles do not
// count. BuildBundleIndex has to run and the language files have to be listed before this.
std::int32_t DerivedTimeStamp(const Built& built) {
  std::string all;
  for (const auto& archive : built.lua) all += Md5(archive.bytes);
  all += Md5(built.infoBundle) + Md5(built.manifestBundle);
  for (const auto& [name, file] : built.languageFiles) all += name + Md5(ReadAll(file));
  const std::string hex = Md5(all).substr(0, 8);
  // Eight hex digits are 32 bits. The mask clears the top one so the result is never negative:
  // ffffffff becomes 7fffffff, or 2147483647.
  return static_cast<std::int32_t>(std::stoul(hex, nullptr, 16) & 0x7fffffffu);
}

void WritePackage(const stdfs::path& root, const PackOptions& options, const Built& built, std::int32_t stamp) {
  const stdfs::path os = root / options.os;
  std::vector<std::string> zipInfo;
  for (const auto& archive : built.lua) {
    WriteAll(os / "zip" / "code" / (archive.name + ".zip"), archive.bytes);
    // Paths in ZipInfo.txt start at the package root, so they include the os folder although the
    // file itself lies in it.
    zipInfo.push_back(options.os + "/zip/code/" + archive.name + ".zip");
  }
  WriteAll(os / "zip" / "code" / "Lua_MD5", VersionFiles::WriteFileList(built.luaList) + "\n");
  WriteAll(os / "zip" / "ab" / "Info.zip", built.packagedInfoZip);
  zipInfo.push_back(options.os + "/zip/ab/Info.zip");
  // The bundles are copied as they are and stay out of ZipInfo.txt, which names only the Lua
  // archives and Info.zip.
  for (const auto& bundle : built.bundles) WriteAll(os / "zip" / "ab" / bundle.plan.name, bundle.bytes);
  WriteAll(os / "ZipInfo.txt", VersionFiles::WriteZipInfo(zipInfo) + "\n");
  WriteAll(os / "AppVersion.txt", VersionFiles::WriteAppVersion(stamp) + "\n");
  for (const auto& [name, file] : built.languageFiles) WriteAll(root / "CSLanguage" / name, ReadAll(file));
  if (options.debugFiles) {
    // Developer builds copy these loose files into the data folder instead
    // of unpacking; their scripts are read without descrambling.
    std::string list;
    // Read from the source files rather than from built.lua, whose scripts may already be
    // scrambled.
    for (const auto& [relative, file] : built.luaSources) {
      WriteAll(os / "lua" / relative, ReadAll(file));
      list += "lua/" + relative + "\n";
    }
    WriteAll(os / "files.txt", list);
  }
}

// The folder of one revision below the content folder.
std::string RevisionFolder(int revision) { return "rev/" + std::to_string(revision); }

// Pack uses this to choose the folder to clear and WriteContent to choose the one to fill, so both
// must go through it.
int RevisionOf(const PackOptions& options, const Channel& channel) { return options.revision.value_or(channel.svn); }

// Every path below the content folder: the revision's files first, the info
// (the only fixed address) last, so a device never sees an info whose files
// are not all in place. A signature goes before its file.
void WriteContent(const stdfs::path& root, const PackOptions& options, const Channel& channel, const Built& built,
                  const Signer* signer, PackResult& result) {
  // Without a signer this only writes the file. With one, the signature gets the file's full name
  // plus ".sig", as in "Info.zip.sig", and its path is reported in the result.
  auto writeSigned = [&](const stdfs::path& file, const std::string& bytes) {
    if (signer) {
      stdfs::path signature = file;
      signature += ".sig";
      WriteAll(signature, signer->Sign(bytes));
      result.signedFiles.push_back(signature);
    }
    WriteAll(file, bytes);
  };
  const int revision = RevisionOf(options, channel);
  const stdfs::path revisionRoot = root / RevisionFolder(revision);
  const stdfs::path lua = revisionRoot / "lua";
  // The archives get no signature of their own; Lua_MD5, which carries their digests, is signed
  // and written after them.
  for (const auto& archive : built.lua) WriteAll(lua / (archive.name + ".zip"), archive.bytes);
  writeSigned(lua / "Lua_MD5", VersionFiles::WriteFileList(built.luaList) + "\n");

  const stdfs::path bundles = revisionRoot / "ab" / options.os;
  for (const auto& bundle : built.bundles) {
    WriteAll(bundles / bundle.plan.name, bundle.bytes);
    // at() throws for a bundle without a manifest, so BuildBundleIndex must have run.
    WriteAll(bundles / (bundle.plan.name + ".manifest"), built.manifests.at(bundle.plan.name));
  }
  WriteAll(bundles / "AssetBundle.zip", built.manifestZip);
  writeSigned(bundles / "Info.zip", built.infoZip);

  HotUpdateData info;
  // Values given in the options win, and the channel record fills the gaps.
  info.MinVersion = options.minVersion.empty() ? channel.version : options.minVersion;
  info.Version = options.version.empty() ? channel.version : options.version;
  info.MinSvnVersion = options.minRevision.value_or(channel.svn);
  info.SvnVersion = revision;
  info.DownLoadURL = options.downloadUrl;
  if (options.appPackage) {
    const std::string name = options.appPackage->filename().string();
    CheckName("app package", name);
    WriteAll(root / "app" / name, ReadAll(*options.appPackage));
    // An explicit download address takes precedence over the copied package. serverUrl is joined
    // without a separator, here and below, so it has to end in "/" itself.
    if (info.DownLoadURL.empty()) info.DownLoadURL = options.serverUrl + "app/" + name;
  }
  // Revision 1200 gives serverUrl followed by "rev/1200/".
  info.ServerURL = options.serverUrl + RevisionFolder(revision) + "/";
  info.SDicPath = "lua";
  info.BDicPath = "ab";
  info.VDic = options.serverUrl + "groups/";
  // The groups lie outside the revision folder, so a later run writes over them in place. The
  // bundles go before versions.json, which names them.
  if (!built.groupBundles.empty()) {
    for (const auto& bundle : built.groupBundles)
      WriteAll(root / "groups" / "bundles" / bundle.plan.name, bundle.bytes);
    WriteAll(root / "groups" / "versions.json", GroupVersionData(built.groupBundles, revision));
  }
  const std::string infoText = info.ToJson();

  const stdfs::path infoFolder = root / options.infoPath;
  if (options.localHotfixProject) {
    CheckName("local-hotfix project", *options.localHotfixProject);
    WriteAll(infoFolder / *options.localHotfixProject / "HotUpdate.txt", infoText);
  }
  std::vector<std::string> channels = options.channels;
  // With no channels given, the name comes from the record: id "demo" and branch "beta" give
  // "demo_beta", and an empty branch gives just "demo".
  if (channels.empty()) channels.push_back(channel.branch.empty() ? channel.id : channel.id + "_" + channel.branch);
  for (const auto& query : channels) {
    CheckChannel(query);
    writeSigned(infoFolder / (query + ".txt"), infoText);
  }
  // What a channel without its own file gets.
  writeSigned(infoFolder / "default.txt", infoText);
}

}  // namespace

// Reads the inputs, the lists and the signing key before touching an output, so a mistake in those
// leaves earlier results as they were. After a false return result may be partly filled, so
// callers have to go by the return value.
bool Pack(const PackOptions& options, PackResult& result, std::string& error) {
  try {
    const SourceTree tree(options);
    const Channel channel = ReadChannel(tree);
    const std::vector<BundlePlan> plans = ReadBundlePlans(tree);
    const std::vector<BundlePlan> groupPlans = ReadBundlePlans(tree, "groups.json");
    std::optional<Signer> signer;
    if (options.signKey) signer.emplace(*options.signKey);
    std::vector<std::string> luaGroups;
    for (const auto& [relative, file] : tree.Below("lua")) luaGroups.push_back(LuaGroupOf(relative));
    std::sort(luaGroups.begin(), luaGroups.end());
    // std::unique drops only neighbouring repeats, hence the sort before it.
    luaGroups.erase(std::unique(luaGroups.begin(), luaGroups.end()), luaGroups.end());
    // The first start records Lua archives and bundles in one name -> digest
    // map, so no name may be both.
    for (const auto& group : luaGroups) {
      // "AssetBundle" is tested by itself because BuildBundleIndex adds that entry and no plan
      // contains it.
      const bool bundleToo =
          group == "AssetBundle" ||
          std::any_of(plans.begin(), plans.end(), [&](const BundlePlan& p) { return p.name == group; });
      if (bundleToo) throw PackError("the Lua archive \"" + group + "\" has the name of a bundle");
    }
    // The 3 stands for the steps "bundle index", "install package" and "content folder". The last
    // two are counted even when that output is not asked for, so the bar still fills up.
    Progress progress(options.progress, static_cast<int>(luaGroups.size() + plans.size() + groupPlans.size()) + 3);

    CheckInfoPath(options.infoPath);
    if (options.package) PrepareOutput(*options.package, options);
    if (options.content) PrepareOutput(*options.content, options, RevisionFolder(RevisionOf(options, channel)));
    // At least one output must be set, since one of the two is dereferenced here. The folder is
    // made after PrepareOutput, which would otherwise clear it.
    const stdfs::path scratch = *(options.content ? options.content : options.package) / ".pack-scratch";
    std::string scratchError;
    if (!kelvo::fs::EnsureDirectory(scratch, &scratchError)) throw PackError(scratchError);

    Built built;
    built.lua = BuildLuaArchives(tree, scratch, progress);
    for (const auto& archive : built.lua) {
      built.luaList.emplace_back(archive.name, Md5(archive.bytes), Megabytes(archive.bytes));
    }
    built.bundles = BuildBundles(tree, plans, scratch, progress);
    built.groupBundles = BuildBundles(tree, groupPlans, scratch, progress);
    BuildBundleIndex(built, scratch, progress);
    built.languageFiles = tree.Below("CSLanguage");
    built.luaSources = tree.Below("lua");
    for (const auto& [name, file] : built.languageFiles) {
      // Checked before either output is written, so only plain file names reach WritePackage and
      // the time stamp.
      if (name.find('/') != std::string::npos) throw PackError("CSLanguage/ holds a folder: " + name);
    }
    result.timestamp = options.timestamp.value_or(DerivedTimeStamp(built));

    if (options.package) WritePackage(*options.package, options, built, result.timestamp);
    progress.Step("install package");
    if (options.content) WriteContent(*options.content, options, channel, built, signer ? &*signer : nullptr, result);
    progress.Step("content folder");
    // Not reached after a failure; the next run's PrepareOutput clears what is left.
    stdfs::remove_all(scratch);
    result.luaArchives = static_cast<int>(built.lua.size());
    result.bundles = static_cast<int>(built.bundles.size());
    return true;
  } catch (const std::exception& failure) {
    error = failure.what();
    return false;
  }
}

}  // namespace pack
