/*
 * Turns the server's file lists into a plan of downloads and removals by comparing digests with
 * the local version record. AddLuaFiles and AddBundleFiles append to the same UpdatePlan and add
 * to its total size, so they can fill one plan in turn. Both check server names with
 * IsSafeRemoteName and stop with an exception on a bad entry, whereas an unreadable size is a mere
 * warning. As an exception can come after some entries were appended, a plan whose building threw
 * is incomplete.
 */
#include "boot/UpdatePlan.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <stdexcept>

#include "engine/fs/fs.h"

namespace UpdatePlanning {

namespace {

// The one reserved name that a server list may contain; it is fetched as a zip and has no separate
// ".manifest" download.
constexpr const char* kManifestBundle = "AssetBundle";

std::string Quoted(const std::string& text) {
  constexpr std::size_t kCap = 80;  // never copy a hostile value whole
  return "\"" + (text.size() > kCap ? text.substr(0, kCap) + "..." : text) + "\"";
}

std::filesystem::path ConfinedOrThrow(const std::filesystem::path& root, const std::string& name) {
  auto path = kelvo::fs::Confine(root, name);
  if (!path) throw std::runtime_error("the bundle name " + Quoted(name) + " lies outside the bundle folder");
  return *path;
}

}  // namespace

float ParseSize(const std::string& text, std::string* warning) {
  if (text.empty()) return 0;
  double value = 0;
  const auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must use up the whole text: "1.5" gives 1.5, but "1.5MB" stops at the M and counts
  // 0. The finite check is needed because from_chars also accepts "inf" and "nan".
  if (code != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < 0) {
    if (warning) *warning = "the size " + Quoted(text) + " is not a non-negative number of megabytes; it counts 0";
    return 0;
  }
  return static_cast<float>(value);
}

bool IsReservedBundleName(const std::string& name) {
  static const char* const kReserved[] = {"Info",         "Info_Local",       "AssetBundle",
                                          "Info_Version", "Info.assetbundle", "Info_Local.assetbundle"};
  return std::any_of(std::begin(kReserved), std::end(kReserved),
                     [&](const char* reserved) { return name == reserved; });
}

bool IsSafeRemoteName(const std::string& name, std::string* why) {
  const auto refuse = [&](const std::string& reason) {
    if (why) *why = "the name " + Quoted(name) + " " + reason;
    return false;
  };
  if (name.empty()) return refuse("is empty");
  if (name.front() == '/') return refuse("is absolute");
  // Read as unsigned, so that bytes from 0x80 up, as in UTF-8 names, do not turn negative and fall
  // under the 0x21 limit.
  for (const unsigned char c : name) {
    if (c < 0x21 || c == 0x7f) return refuse("holds a blank or a control character");
    if (c == '?' || c == '#' || c == '%' || c == '\\') return refuse("holds a character that changes an address");
  }
  // Compares whole path components: "a/../b" is refused, while "a..b" is an ordinary name and
  // passes.
  for (const auto& part : std::filesystem::path(name)) {
    if (part == ".." || part == ".") return refuse("holds a \".\" or \"..\" component");
  }
  return true;
}

void AddLuaFiles(UpdatePlan& plan, const std::vector<FileVersionStruct>& serverList,
                 const VersionFiles::VersionRecord& record, const std::string& luaPath,
                 std::vector<std::string>* warnings) {
  for (const FileVersionStruct& entry : serverList) {
    std::string why;
    if (!IsSafeRemoteName(entry.name, &why)) throw std::runtime_error("Lua list: " + why);
    // An empty digest would let any bytes through unchecked.
    if (entry.md5.empty()) throw std::runtime_error("Lua list: " + Quoted(entry.name) + " has no digest");
    // An equal digest means the file is up to date. A name missing from the record counts as
    // changed and is downloaded.
    if (const std::string* known = record.Find(entry.name); known && *known == entry.md5) continue;
    std::string warning;
    FileStruct file;
    file.name = entry.name;
    file.type = FileStruct::Lua;
    file.size = ParseSize(entry.size, &warning);
    file.md5 = entry.md5;
    file.serverPath = luaPath + entry.name + ".zip";
    if (!warning.empty() && warnings) warnings->push_back("Lua list, " + entry.name + ": " + warning);
    plan.downloadTotalSize += file.size;
    plan.downloadList.push_back(std::move(file));
  }
}

void AddBundleFiles(UpdatePlan& plan, const std::vector<FileVersionStruct>& serverList,
                    const std::vector<FileVersionStruct>* listInForce, const VersionFiles::VersionRecord& record,
                    const std::string& bundlePath, const std::filesystem::path& bundleDir,
                    std::vector<std::string>* warnings) {
  // Holds pointers into serverList, for lookup by name. This first pass checks the names and
  // digests of the entire list before the plan gets any bundle entry.
  std::map<std::string, const FileVersionStruct*> server;
  for (const FileVersionStruct& entry : serverList) {
    std::string why;
    if (!IsSafeRemoteName(entry.name, &why)) throw std::runtime_error("bundle list: " + why);
    if (entry.md5.empty()) throw std::runtime_error("bundle list: " + Quoted(entry.name) + " has no digest");
    if (entry.name != kManifestBundle && IsReservedBundleName(entry.name)) {
      throw std::runtime_error("bundle list: the name " + Quoted(entry.name) + " is one of the boot's own files");
    }
    if (!server.emplace(entry.name, &entry).second) {
      throw std::runtime_error("bundle list: " + Quoted(entry.name) + " is listed twice");
    }
  }
  // A null list means there is nothing to compare with, so no removals are planned.
  if (listInForce) {
    for (const FileVersionStruct& old : *listInForce) {
      // Kept are bundles the server still lists and the boot's own files. An unsafe old name is
      // passed over instead of throwing, so a bad local list cannot block the update.
      if (server.count(old.name) || IsReservedBundleName(old.name) || !IsSafeRemoteName(old.name)) continue;
      for (const std::string& stored : {old.name, old.name + ".manifest"}) {
        const auto path = kelvo::fs::Confine(bundleDir, stored);
        if (!path) continue;
        FileStruct removal;
        removal.name = stored;
        removal.type = FileStruct::Resource;
        removal.localPath = *path;
        // True for the second of the two stored names, the one with ".manifest" appended.
        removal.isManifest = stored != old.name;
        plan.removeList.push_back(std::move(removal));
      }
    }
  }
  for (const FileVersionStruct& entry : serverList) {
    if (const std::string* known = record.Find(entry.name); known && *known == entry.md5) continue;
    std::string warning;
    const float size = ParseSize(entry.size, &warning);
    if (!warning.empty() && warnings) warnings->push_back("bundle list, " + entry.name + ": " + warning);
    FileStruct bundle;
    bundle.name = entry.name;
    bundle.type = FileStruct::Resource;
    bundle.size = size;
    bundle.md5 = entry.md5;
    bundle.localPath = ConfinedOrThrow(bundleDir, entry.name);
    if (entry.name == kManifestBundle) {
      bundle.serverPath = bundlePath + entry.name + ".zip";
      plan.downloadList.push_back(std::move(bundle));
    } else {
      bundle.serverPath = bundlePath + entry.name;
      // Copied before the bundle is moved into the plan, since the move may empty its strings. The
      // copy keeps the bundle's name and digest; its paths and size are replaced below.
      FileStruct manifest = bundle;
      manifest.size = 0;
      manifest.serverPath = bundlePath + entry.name + ".manifest";
      manifest.localPath = ConfinedOrThrow(bundleDir, entry.name + ".manifest");
      manifest.isManifest = true;
      plan.downloadList.push_back(std::move(bundle));
      plan.downloadList.push_back(std::move(manifest));
    }
    // Added once per changed entry: a bundle of size "2" puts two files in the list but raises the
    // total by 2, as its manifest counts 0.
    plan.downloadTotalSize += size;
  }
}

// Maps from name to digest make the order irrelevant, and sizes are ignored. If a name occurs
// twice in a list, its last digest counts.
bool SameBundles(const std::vector<FileVersionStruct>& a, const std::vector<FileVersionStruct>& b) {
  std::map<std::string, std::string> left, right;
  for (const auto& entry : a) left[entry.name] = entry.md5;
  for (const auto& entry : b) right[entry.name] = entry.md5;
  return left == right;
}

}  // namespace UpdatePlanning
