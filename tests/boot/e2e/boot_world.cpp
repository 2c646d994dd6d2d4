/*
 * Publishes three revisions of the game content on a local server once per suite, runs the shell
 * against them as a separate process, and judges the data folder it leaves behind. The server,
 * keys and packed content are static and shared by the tests of a suite; SetUp resets the proxy
 * and the published info between them. The shell reaches nginx through the fault proxy, so a test
 * can disturb its downloads. A test publishes an info, signs it if needed, calls RunShell, then
 * inspects the folder with StoredRevision or Consistency.
 */
#include "boot_world.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>

#include "core/PreferenceStore.h"
#include "core/RoderConst.h"
#include "engine/app/application.h"
#include "engine/prefs/prefs.h"
#include "log/PersistentDataMgr.h"
#include "support/files.h"

namespace boot_e2e {

namespace stdfs = std::filesystem;
using testing_support::ReadText;
using testing_support::WriteText;

// The raw pointers let TearDownTestSuite choose the order of destruction, which static objects
// would leave to the end of the process.
testing_support::TempDir* BootWorld::folder_ = nullptr;
testing_support::TestCertificates BootWorld::certs_;
testing_support::NginxServer* BootWorld::nginx_ = nullptr;
testing_support::FaultProxy* BootWorld::proxy_ = nullptr;
// The info of each packed revision, keyed by its number, so that a test can publish an older or a
// newer one without packing again.
std::map<int, nlohmann::json> BootWorld::infos_;
std::string BootWorld::publicKey_;
std::string BootWorld::otherPublicKey_;

namespace {

// A failed pack throws with the program's output, so the suite stops in its set-up and no test
// runs against half-built content.
void Pack(const std::vector<std::string>& arguments) {
  std::vector<std::string> all = {"--game", GAME_DIR, "--no-progress"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  const auto result = testing_support::RunProgram(PACK_PATH, all, std::chrono::seconds(120));
  if (result.exitCode != 0) throw std::runtime_error("pack failed: " + result.out + result.err);
}

// An Ed25519 key pair: the private key as a PEM file, the public half as text.
std::string MakeKey(const stdfs::path& privateFile) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"),
                                                          &EVP_PKEY_free);
  std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new_file(privateFile.c_str(), "w"), &BIO_free);
  // The null cipher writes the private key without a passphrase, so it can be read back without a
  // prompt.
  PEM_write_bio_PrivateKey(out.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  std::unique_ptr<BIO, decltype(&BIO_free)> mem(BIO_new(BIO_s_mem()), &BIO_free);
  PEM_write_bio_PUBKEY(mem.get(), key.get());
  char* data = nullptr;
  // The pointer leads into memory that the BIO owns, so the text is copied into a string before
  // the BIO is freed.
  const long length = BIO_get_mem_data(mem.get(), &data);
  return std::string(data, static_cast<std::size_t>(length));
}

// Bytes that do not compress.
std::string Noise(std::size_t size) {
  // The fixed seed gives the same bytes on each run, and with them the same digest.
  std::mt19937 random(5);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// Gives nothing when the archive does not open, the entry is absent or the read falls short. An
// entry that exists but is empty gives an empty string, so callers can tell the two apart.
std::optional<std::string> ZipEntry(const stdfs::path& archive, const std::string& name) {
  int error = 0;
  zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &error);
  if (!zip) return std::nullopt;
  std::optional<std::string> bytes;
  zip_stat_t stat;
  if (zip_stat(zip, name.c_str(), 0, &stat) == 0) {
    if (zip_file_t* file = zip_fopen(zip, name.c_str(), 0)) {
      // The size is the uncompressed one, so a single read can take the whole entry; a shorter
      // read counts as a failure.
      std::string data(stat.size, '\0');
      if (zip_fread(file, data.data(), stat.size) == static_cast<zip_int64_t>(stat.size)) bytes = std::move(data);
      zip_fclose(file);
    }
  }
  zip_close(zip);
  return bytes;
}

// Directory entries are included, with their trailing slash. An archive that does not open gives
// an empty list, just like one without entries.
std::vector<std::string> ZipNames(const stdfs::path& archive) {
  std::vector<std::string> names;
  int error = 0;
  zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &error);
  if (!zip) return names;
  for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i)
    names.push_back(zip_get_name(zip, static_cast<zip_uint64_t>(i), 0));
  zip_close(zip);
  return names;
}

// name -> md5 of a file list text.
std::map<std::string, std::string> ListOf(const std::string& text) {
  std::map<std::string, std::string> list;
  // With exceptions off, broken text becomes a discarded value, which is no array and so ends as
  // an empty list. If a name occurs twice, the later digest wins.
  const nlohmann::json array = nlohmann::json::parse(text, nullptr, false);
  if (!array.is_array()) return list;
  for (const auto& entry : array) list[entry.value("name", "")] = entry.value("md5", "");
  return list;
}

// The "BundleVersion" list inside a bundle file (reading bundle.json, as the
// engine's bundle format is written down, not through the shell's reader).
std::map<std::string, std::string> BundleListOf(const stdfs::path& bundle) {
  // Takes two steps inside the same archive: bundle.json gives the record whose key is
  // "BundleVersion", and the "entry" of that record names the file that holds the list. A failure
  // at either step gives an empty map.
  const auto index = ZipEntry(bundle, "bundle.json");
  if (!index) return {};
  const nlohmann::json assets = nlohmann::json::parse(*index, nullptr, false);
  if (!assets.is_object()) return {};
  for (const auto& asset : assets.value("assets", nlohmann::json::array())) {
    if (asset.value("key", "") == "BundleVersion") {
      return ListOf(ZipEntry(bundle, asset.value("entry", "")).value_or(""));
    }
  }
  return {};
}

std::string Md5OfFile(const stdfs::path& file) { return testing_support::Md5Hex(ReadText(file)); }

}  // namespace

int ShellRun::count(const std::string& text) const {
  int found = 0;
  // The search resumes one character after each hit, so overlapping hits count too: "aa" is found
  // twice in "aaa".
  for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++found;
  return found;
}

void BootWorld::SetUpTestSuite() {
  folder_ = new testing_support::TempDir();
  certs_ = testing_support::MakeTestCertificates(Folder("tls"));
  stdfs::create_directories(Folder("content"));
  nginx_ = new testing_support::NginxServer({Folder("nginx"), Folder("content"), certs_, NGINX_TEMPLATE});
  // The proxy needs the port of nginx, so nginx has to be started first. ServerUrl in turn needs
  // the port of the proxy, and that address goes into each Pack call below.
  proxy_ = new testing_support::FaultProxy({certs_, nginx_->port()});
  publicKey_ = MakeKey(Folder("sign.pem"));
  // The second key signs none of the packed revisions, so a signature made with it does not match
  // publicKey_.
  otherPublicKey_ = MakeKey(Folder("other.pem"));

  const std::string url = ServerUrl();
  const stdfs::path infoFolder = Folder("content") / kInfoPath;
  // Only this call names the package folder. The installed package therefore stays at revision 100
  // while the later calls add to the content on the server.
  Pack({"--package", Folder("package").string(), "--content", Folder("content").string(), "--server-url", url, "--sign",
        Folder("sign.pem").string()});
  // Each revision leaves its info in the same default.txt, so it has to be read before the next
  // Pack call.
  infos_[100] = nlohmann::json::parse(ReadText(infoFolder / "default.txt"));
  // Revision 101: a changed script archive, a changed bundle and with it the manifest bundle.
  const stdfs::path overlay = Folder("overlay-101");
  stdfs::copy(stdfs::path(GAME_DIR) / "revision-2", overlay, stdfs::copy_options::recursive);
  // One added line break is enough to change the bytes of this file, and so the digest of what is
  // packed from it.
  WriteText(overlay / "Resources/Language/PrefabLabelIn_EN.txt",
            ReadText(stdfs::path(GAME_DIR) / "Resources/Language/PrefabLabelIn_EN.txt") + "\n");
  Pack({"--overlay", overlay.string(), "--revision", "101", "--content", Folder("content").string(), "--server-url",
        url, "--sign", Folder("sign.pem").string()});
  infos_[101] = nlohmann::json::parse(ReadText(infoFolder / "default.txt"));
  // Revision 102: 6 MB more, past the size a mobile network downloads without asking.
  const stdfs::path big = Folder("overlay-102");
  // The 6,291,456 bytes are noise because text that compresses well would shrink in the archive
  // and could fall below the limit.
  WriteText(big / "lua/Game/Blob.txt", Noise(6 * 1024 * 1024));
  // Both overlays are passed, so revision 102 holds the changes of 101 as well as the large file.
  Pack({"--overlay", overlay.string(), "--overlay", big.string(), "--revision", "102", "--content",
        Folder("content").string(), "--server-url", url, "--sign", Folder("sign.pem").string()});
  infos_[102] = nlohmann::json::parse(ReadText(infoFolder / "default.txt"));
}

void BootWorld::TearDownTestSuite() {
  // The proxy goes before the nginx it forwards to, and the folder goes last because the files of
  // both servers lie in it.
  delete proxy_;
  delete nginx_;
  delete folder_;
  proxy_ = nullptr;
  nginx_ = nullptr;
  folder_ = nullptr;
}

void BootWorld::SetUp() {
  // Faults and recorded requests would otherwise carry over from the test before. Revision 101 is
  // the starting point, one step above the package, so a fresh data folder has an update to find.
  proxy_->ClearFaults();
  proxy_->ClearRequests();
  PublishInfoFor(101);
}

// This is the port of the proxy, not of nginx; a client given the nginx port would bypass the
// faults. Callers append paths directly, so the closing slash has to stay.
std::string BootWorld::ServerUrl() { return "https://127.0.0.1:" + std::to_string(proxy_->port()) + "/"; }

// Returns a copy, which a test may alter and hand to PublishInfoJson. A revision that was not
// packed throws.
nlohmann::json BootWorld::InfoOf(int revision) { return infos_.at(revision); }

void BootWorld::PublishInfoFor(int revision) { PublishInfoJson(InfoOf(revision)); }

void BootWorld::PublishInfoJson(const nlohmann::json& info) {
  const stdfs::path infoFolder = Folder("content") / kInfoPath;
  // Removing the old files also removes their .sig files, so no signature of earlier content stays
  // beside the new text. The info is left without a .sig file until SignPublishedInfo is called.
  for (const auto& entry : stdfs::directory_iterator(infoFolder)) {
    if (entry.is_regular_file()) stdfs::remove(entry.path());
  }
  const std::string text = info.dump(2) + "\n";
  WriteText(infoFolder / "default.txt", text);
  WriteText(infoFolder / "2001_dev.txt", text);
}

// Has to run after the info is published, and again after each later publishing, since that
// deletes the signatures. Passing the other key file gives a well-formed signature that publicKey_
// does not confirm.
void BootWorld::SignPublishedInfo(const stdfs::path& keyFile) {
  std::unique_ptr<BIO, decltype(&BIO_free)> in(BIO_new_file(keyFile.c_str(), "r"), &BIO_free);
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PrivateKey(in.get(), nullptr, nullptr, nullptr),
                                                          &EVP_PKEY_free);
  const stdfs::path infoFolder = Folder("content") / kInfoPath;
  for (const char* name : {"default.txt", "2001_dev.txt"}) {
    // The signature covers the exact bytes on disk, so even a change of white space in the file
    // would break it.
    const std::string bytes = ReadText(infoFolder / name);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // An Ed25519 signature is 64 bytes long. The length goes in as the room available and comes
    // back as the size written.
    std::string signature(64, '\0');
    std::size_t length = signature.size();
    // The digest argument has to be null, because Ed25519 does its own hashing and takes the
    // message in one call. A context serves one signature, hence a new one for each file.
    EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get());
    EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                   reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    WriteText(infoFolder / (std::string(name) + ".sig"), signature);
  }
}

// Calling this again with the same data folder continues from the state of the last run, cache
// included; only the settings file is written anew.
ShellRun BootWorld::RunShell(const stdfs::path& data, const RunOptions& options) const {
  nlohmann::json settings = nlohmann::json::parse(ReadText(stdfs::path(GAME_DIR) / "settings/desktop.json"));
  settings["DebugMode"] = false;
  settings["HotUpdateURLHost"] = "127.0.0.1:" + std::to_string(proxy_->port());
  settings["CDNFolderURL"] = ServerUrl() + "groups/";
  // Deadlines of about a second, so every fault ends quickly.
  settings["HotUpdateInfoTimeoutMs"] = 3000;
  settings["BootConnectTimeoutMs"] = 1000;
  settings["BootLowSpeedSeconds"] = 1;
  settings["BootLowSpeedBytesPerSecond"] = 1024;
  settings["VersionCheckTimeoutMs"] = 1000;
  settings["AppPackageLengthTimeoutMs"] = 1000;
  // The patch comes after the defaults above, so the test's values win. A null in it removes the
  // key: {"BootLowSpeedSeconds": null} leaves the shell without that setting.
  settings.merge_patch(options.settings);
  stdfs::create_directories(data);
  // Settings and cache lie beside the data folder, not in it: "x/data" gives
  // "x/data-settings.json" and "x/data-cache". The path must not end in a slash, or its file name
  // is empty and both land inside the data folder.
  const stdfs::path settingsFile = data.parent_path() / (data.filename().string() + "-settings.json");
  WriteText(settingsFile, settings.dump(2));
  const stdfs::path cache = data.parent_path() / (data.filename().string() + "-cache");
  stdfs::create_directories(cache);
  std::vector<std::string> args = {"--package",
                                   (options.package.empty() ? Folder("package") : options.package).string(),
                                   "--data",
                                   data.string(),
                                   "--cache",
                                   cache.string(),
                                   "--settings",
                                   settingsFile.string(),
                                   "--ca-file",
                                   certs_.caFile.string(),
                                   "--log",
                                   "--headless",
                                   "--quit-after-boot",
                                   "--frames",
                                   std::to_string(options.frames)};
  args.insert(args.end(), options.args.begin(), options.args.end());
  ShellRun run;
  run.result = testing_support::RunProgram(SHELL_PLAYER_PATH, args, std::chrono::seconds(60), options.environment);
  // The error stream follows the whole of the standard output, so positions in the log do not show
  // the order in time between the two.
  run.log = run.result.out + run.result.err;
  return run;
}

int BootWorld::StoredRevision(const stdfs::path& data) {
  kelvo::Application::SetPersistentDataFolder(data.string());
  // -999 means the preferences did not open, while 0 means they opened but hold no revision.
  if (!PreferenceStore::Open()) return -999;
  const int revision = PersistentDataMgr::GetInt(RoderConst::SvnVersionKey, 0);
  kelvo::Prefs::Close();
  return revision;
}

// An empty result means the folder is consistent. Problems are gathered so that one run shows
// several, and the early returns are for states in which the later checks have nothing to compare
// with. Pass complete as true when the update should have finished, and false when it may have
// stopped halfway.
std::string BootWorld::Consistency(const stdfs::path& data, bool complete) const {
  std::ostringstream problems;
  kelvo::Application::SetPersistentDataFolder(data.string());
  if (!PreferenceStore::Open()) return "the preferences do not open";
  // The default of -1 lies outside the range accepted below, so a folder without a stored revision
  // is reported.
  const int svn = PersistentDataMgr::GetInt(RoderConst::SvnVersionKey, -1);
  const int stamp = PersistentDataMgr::GetInt(RoderConst::DeviceTimeStampKey, -1);
  kelvo::Prefs::Close();
  const stdfs::path root = data / "luaframework";
  const stdfs::path bundles = root / "AssetBundle";
  const stdfs::path package = Folder("package") / "android";
  const nlohmann::json packaged = nlohmann::json::parse(ReadText(package / "AppVersion.txt"), nullptr, false);
  // The package holds its timestamp as text, so the stored number is turned into text for the
  // comparison.
  if (!packaged.is_object() || std::to_string(stamp) != packaged.value("timestamp", "")) {
    problems << "the stored stamp " << stamp << " is not the package's; ";
  }
  if (svn < 100 || svn > 102) return problems.str() + "the stored revision is " + std::to_string(svn);

  // The lists of the revision in force, and the archives that may be in force.
  std::map<std::string, std::string> luaList, bundleList;
  std::vector<stdfs::path> luaArchives;
  // Archives of the package and of the revisions are gathered together, so one name can occur
  // several times with different contents. The digest decides later which of them is meant.
  for (const auto& entry : stdfs::directory_iterator(package / "zip/code")) {
    if (entry.path().extension() == ".zip") luaArchives.push_back(entry.path());
  }
  for (int revision = 100; revision <= 102; ++revision) {
    const stdfs::path folder = Folder("content") / ("rev/" + std::to_string(revision)) / "lua";
    if (!stdfs::exists(folder)) continue;
    for (const auto& entry : stdfs::directory_iterator(folder)) {
      if (entry.path().extension() == ".zip") luaArchives.push_back(entry.path());
    }
  }
  // Revision 100 is the package itself, so its lists come from there; later revisions take theirs
  // from the server content.
  if (svn == 100) {
    luaList = ListOf(ReadText(package / "zip/code/Lua_MD5"));
    const stdfs::path unpacked = Folder("tmp-info-100");
    // The bundle is an archive inside an archive, and ZipEntry opens files by path, so the inner
    // one is written out first. If it cannot be read, the empty file leads to an empty list.
    WriteText(unpacked, ZipEntry(package / "zip/ab/Info.zip", "Info.assetbundle").value_or(""));
    bundleList = BundleListOf(unpacked);
  } else {
    const stdfs::path rev = Folder("content") / ("rev/" + std::to_string(svn));
    luaList = ListOf(ReadText(rev / "lua/Lua_MD5"));
    const stdfs::path unpacked = Folder("tmp-info-" + std::to_string(svn));
    WriteText(unpacked, ZipEntry(rev / "ab/android/Info.zip", "Info.assetbundle").value_or(""));
    bundleList = BundleListOf(unpacked);
  }
  // Has to be reported by itself: an unreadable Info_Local also gives an empty list, and the
  // comparison below would then find the two equal.
  if (bundleList.empty()) problems << "the bundle list of revision " << svn << " is unreadable; ";

  // "Info_Local" is the list of the revision in force.
  if (BundleListOf(bundles / "Info_Local.assetbundle") != bundleList) {
    problems << "Info_Local is not the bundle list of revision " << svn << "; ";
  }
  // The record names every file of that revision with its digest.
  const nlohmann::json record = nlohmann::json::parse(ReadText(bundles / "Info_Version"), nullptr, false);
  if (!record.is_object()) return problems.str() + "the record is unreadable";
  if (complete) {
    // Checks in one direction: each listed file has to be in the record, while further names in
    // the record are no problem.
    for (const auto* list : {&luaList, &bundleList}) {
      for (const auto& [name, md5] : *list) {
        if (record.value(name, "") != md5)
          problems << "the record does not hold " << name << " of revision " << svn << "; ";
      }
    }
  } else {
    // What the record holds is what is in place (a later revision's files
    // may be there already, recorded one by one).
    luaList.clear();
    bundleList.clear();
    for (const auto& [name, md5] : record.items()) {
      if (!md5.is_string()) continue;
      // The record does not say what kind a file is. A name that matches the stem of a known
      // archive is taken as Lua, and the rest as bundles.
      const bool isLua = std::any_of(luaArchives.begin(), luaArchives.end(),
                                     [&](const stdfs::path& archive) { return archive.stem() == name; });
      (isLua ? luaList : bundleList)[name] = md5.get<std::string>();
    }
  }
  // Every unpacked Lua tree equals its archive.
  for (const auto& [name, md5] : luaList) {
    const stdfs::path* archive = nullptr;
    for (const auto& candidate : luaArchives) {
      // The name alone is not enough, as revisions can share it. If several archives match, they
      // have the same digest, so it does not matter that the last one is used. The pointer stays
      // valid because the vector no longer grows.
      if (candidate.stem() == name && Md5OfFile(candidate) == md5) archive = &candidate;
    }
    if (!archive) {
      problems << "no archive has the digest of " << name << "; ";
      continue;
    }
    // Goes through the archive and not the folder, so a file on disk that the archive does not
    // have goes unnoticed.
    for (const std::string& entry : ZipNames(*archive)) {
      if (entry.empty() || entry.back() == '/') continue;
      // Comparing optionals makes an unreadable entry a difference, even when the file on disk is
      // empty.
      if (ZipEntry(*archive, entry) != std::optional<std::string>(ReadText(root / "lua" / entry))) {
        problems << "lua/" << entry << " differs from " << name << ".zip; ";
      }
    }
  }
  // Every bundle in force has the digest its list names (stored, or the package's own copy).
  for (const auto& [name, md5] : bundleList) {
    // The manifest bundle is only required to exist in the data folder; its digest is not
    // compared, and the package's copy does not count.
    if (name == "AssetBundle") {
      if (!stdfs::exists(bundles / name)) problems << "the manifest bundle is missing; ";
      continue;
    }
    const stdfs::path stored = bundles / name;
    // A stored copy goes before the packaged one, so a damaged download is reported even when the
    // package holds the right bundle.
    const stdfs::path file = stdfs::exists(stored) ? stored : package / "zip/ab" / name;
    if (!stdfs::exists(file) || Md5OfFile(file) != md5) problems << "the bundle " << name << " is not the listed one; ";
    // A downloaded bundle comes with the manifest its revision serves.
    const stdfs::path served = Folder("content") / ("rev/" + std::to_string(svn)) / "ab/android" / (name + ".manifest");
    // Skipped for an unfinished update, where a stored bundle may already belong to a later
    // revision than the stored number. Revision 100 is skipped as well, since its bundles come
    // from the package.
    if (complete && svn > 100 && stdfs::exists(stored) && stdfs::exists(served) &&
        ReadText(bundles / (name + ".manifest")) != ReadText(served)) {
      problems << "the manifest of " << name << " is not the one served with it; ";
    }
  }
  return problems.str();
}

}  // namespace boot_e2e
