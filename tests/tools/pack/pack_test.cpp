// tools/pack, run as a program; its output is read back with the shell's own
// readers (unpacking, file lists, version record, info, language tables,
// descrambling) and checked against independent digests and unzip -t.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "boot/HotUpdateData.h"
#include "boot/VersionFiles.h"
#include "engine/assets/asset.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/fs/fs.h"
#include "res/ResourceManager.h"
#include "res/VantorAssetbundleConfig.h"
#include "res/ZipUtils.h"
#include "script/LuaFileUtils.h"
#include "support/files.h"
#include "support/process_state.h"
#include "support/temp_dir.h"
#include "ui/MultiLanguageUtil.h"

namespace stdfs = std::filesystem;
using testing_support::TempDir;

namespace {

constexpr const char* kInfoFolder = "version/upgrade/client_update_config";

using testing_support::ReadText;
using testing_support::WriteText;

// ---------------------------------------------------------------- helpers

std::string Hex(const EVP_MD* kind, const std::string& bytes) {
  // EVP_MAX_MD_SIZE has room for whichever digest is asked for, and length receives the bytes in
  // use: 16 for MD5 and 32 for SHA-256, hence 32 or 64 characters of text.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, kind, nullptr);
  char text[3];
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(text, sizeof text, "%02x", digest[i]);
    hex += text;
  }
  return hex;
}
std::string Md5(const std::string& bytes) { return Hex(EVP_md5(), bytes); }
std::string Sha256(const std::string& bytes) { return Hex(EVP_sha256(), bytes); }

// A single quote cannot be escaped inside single quotes, so it closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'. An empty text still gives '', a separate empty
// argument.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The code keeps -1 if the pipe cannot be opened or the process is ended by a signal, which no
// exit code can equal, as those lie between 0 and 255.
struct Outcome {
  int code = -1;
  std::string output;  // stdout and stderr
};

Outcome Shell(const std::string& command) {
  Outcome run;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, got);
  const int status = ::pclose(pipe);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Quotes the program path and the arguments one by one, so paths with spaces and the empty
// --version value in the table of mistakes reach pack unchanged.
Outcome Pack(const std::vector<std::string>& args) {
  std::string command = Quote(PACK_PATH);
  for (const auto& arg : args) command += " " + Quote(arg);
  return Shell(command);
}

// Every entry of a zip held in memory (read with libzip directly).
std::map<std::string, std::string> ZipEntries(const std::string& bytes) {
  std::map<std::string, std::string> entries;
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer, which still belongs to bytes and has to stay alive
  // until the archive is closed.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  zip_error_fini(&error);
  if (archive == nullptr) {
    // On success the archive takes over the source; after a failed open it still belongs to this
    // function and has to be freed here.
    if (source) zip_source_free(source);
    ADD_FAILURE() << "not a zip archive";
    return entries;
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
    std::string content(stat.size, '\0');
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    if (file != nullptr) {
      zip_fread(file, content.data(), content.size());
      zip_fclose(file);
    }
    entries[stat.name] = content;
  }
  zip_discard(archive);
  return entries;
}

// A text asset of a bundle file: found through its "bundle.json" record.
std::string BundleText(const std::string& bundleBytes, const std::string& key) {
  // A bundle is a zip whose bundle.json maps asset keys to entry names, so the key is looked up
  // there first and the entry it names is returned. A bundle without that index, or a record
  // naming an absent entry, throws from at() and fails the test.
  const auto entries = ZipEntries(bundleBytes);
  const auto index = nlohmann::json::parse(entries.at("bundle.json"));
  for (const auto& record : index.at("assets")) {
    if (record.at("key") == key) return entries.at(record.at("entry").get<std::string>());
  }
  ADD_FAILURE() << "no asset " << key;
  return "";
}

// Paths come back relative to root, so listings of two folders can be compared directly, and
// sorted, since directory iteration has no fixed order. Folders themselves are left out.
std::vector<stdfs::path> FilesBelow(const stdfs::path& root) {
  std::vector<stdfs::path> files;
  for (const auto& item : stdfs::recursive_directory_iterator(root)) {
    if (item.is_regular_file()) files.push_back(stdfs::relative(item.path(), root));
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Parses a list with the shell's own reader. A list that does not parse records a failure and
// comes back empty, so the caller goes on; ASSERT would not compile in a function that returns a
// value.
std::vector<FileVersionStruct> FileList(const std::string& text) {
  auto list = VersionFiles::ParseFileList(text);
  EXPECT_TRUE(list) << text;
  return list ? *list : std::vector<FileVersionStruct>{};
}

// ---------------------------------------------------------------- fixture

// A small game folder with scripts in plain and scrambled folders, a loose
// script, a file pack skips, language tables and two bundles.
void WriteFixtureGame(const stdfs::path& game) {
  // Svn 7 and ChannelID 3001 decide the names the tests look for: the revision folder rev/7 and
  // the info file 3001.txt. Version 2.1.0 must reappear in the info.
  WriteText(game / "Resources/Data/Channel.json",
            R"({"ChannelID": "3001", "Version": "2.1.0", "Branch": "", "Svn": 7, "AppName": "Fixture Game"})");
  // A script directly under lua goes into the archive Root, while the folders Game and Extra give
  // archives of their own names; these are the three archives the first test expects.
  WriteText(game / "lua/Main.lua", "require 'Game.Logic.Foo'\n");
  WriteText(game / "lua/Game/Logic/Foo.lua", "local Foo = {}\nreturn Foo\n");
  WriteText(game / "lua/Game/Logic/Foo.lua.meta", "editor data, never packed");
  // Scripts under this Data folder and under Localizable are packed as plain text, while
  // Game/Logic/Foo.lua is scrambled.
  WriteText(game / "lua/Game/Logic/Data/Cfg.lua", "return { seats = 4 }\n");
  WriteText(game / "lua/Game/Common/Localizable/T.lua", "return { hi = 'hi' }\n");
  WriteText(game / "lua/Game/readme.txt", "not a script");
  WriteText(game / "lua/Extra/Bar.lua", "return 'bar'\n");
  WriteText(game / "CSLanguage/SupportLanguage.txt", R"({"common": "en,ph"})");
  WriteText(game / "CSLanguage/CSLocalizable_EN.txt", "Retry = \"Retry\"\n");
  WriteText(game / "CSLanguage/CSLocalizable_PH.txt", "Retry = \"Subukan muli\"\n");
  // The first line names the prefab the labels belong to, so parsing puts Shop/Title below
  // UI/Shop.
  WriteText(game / "Resources/Language/PrefabLabelIn_EN.txt",
            "-------- Prefab:UI/Shop.prefab\nShop/Title = \"Shop\"\n");
  WriteText(game / "Resources/UI/Shop.json", R"({"name": "Shop"})");
  // ui_shop depends on language, which lets the tests check dependency lookup and that a change in
  // language leaves the digest of ui_shop alone.
  WriteText(game / "bundles.json", R"({"bundles": [
      {"name": "language", "isbase": true, "assets": ["Language/PrefabLabelIn_EN"]},
      {"name": "ui_shop", "dependencies": ["language"], "assets": ["UI/Shop"]}]})");
}

class PackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Done before and after a test, so that settings the readers keep for the whole process do not
    // pass from one test to the next.
    testing_support::ResetProcessState();
    // Reports 1 << 40 bytes, one tebibyte, as free, so unpacking does not depend on the space left
    // on the machine.
    ZipUtils::SetFreeSpaceQuery([](const stdfs::path&) { return std::optional<std::uint64_t>(1ull << 40); });
  }
  void TearDown() override { testing_support::ResetProcessState(); }

  // Reads the package and the content folder back as the shell does; the
  // Lua files must come out as the game's sources.
  void ReadBack(const stdfs::path& game, const stdfs::path& package, const stdfs::path& content,
                const std::string& channelQuery) {
    // The package keeps its files below the OS folder android. They are unpacked into a separate
    // folder named after the package, data-pkg for pkg, which plays the device's data folder.
    const stdfs::path os = package / "android";
    const stdfs::path data = dir_ / ("data-" + package.filename().string());
    // The info of the channel names the revision folder; everything else is read there.
    const auto hotUpdate = HotUpdateData::FromJson(ReadText(content / kInfoFolder / (channelQuery + ".txt")));
    ASSERT_NE(hotUpdate, nullptr);
    // The server answers with default.txt for a channel that has no file of its own, so both must
    // hold the same bytes.
    EXPECT_EQ(ReadText(content / kInfoFolder / "default.txt"),
              ReadText(content / kInfoFolder / (channelQuery + ".txt")));
    const stdfs::path revision = content / ("rev/" + std::to_string(hotUpdate->SvnVersion));
    std::optional<std::int32_t> stamp;
    ASSERT_TRUE(VersionFiles::ParseAppTimeStamp(ReadText(os / "AppVersion.txt"), stamp));
    ASSERT_TRUE(stamp);

    // First run: every archive named in ZipInfo.txt unpacks where its path says.
    const auto zipInfo = VersionFiles::ParseZipInfo(ReadText(os / "ZipInfo.txt"));
    ASSERT_TRUE(zipInfo);
    for (const std::string& path : *zipInfo) {
      SCOPED_TRACE(path);
      // The path decides the target: archives below ab/ unpack into AssetBundle, those below code/
      // into lua. A path with neither ends the check.
      const bool isBundle = path.find("/ab/") != std::string::npos;
      ASSERT_TRUE(isBundle || path.find("/code/") != std::string::npos);
      EXPECT_EQ(
          ZipUtils::DecompressFileGZip((package / path).string(), (data / (isBundle ? "AssetBundle" : "lua")).string()),
          DecompressReturnCode::OK);
    }
    // The script host's loader, as in a release build, reads every script back.
    auto& loader = LuaFramework::LuaFileUtils::Instance();
    // The loader is shared by the process, so its setting is kept and put back after the loop.
    // With BeEncrypt on it has to return the original text for scrambled and plain scripts alike.
    const bool wasEncrypt = loader.BeEncrypt;
    loader.BeEncrypt = true;
    loader.ClearSearchPaths();
    loader.AddSearchPath((data / "lua").string() + "/?.lua");
    for (const stdfs::path& relative : FilesBelow(game / "lua")) {
      if (relative.string().find(".meta") != std::string::npos) continue;  // never packed
      SCOPED_TRACE(relative.string());
      const std::string original = ReadText(game / "lua" / relative);
      if (relative.extension() == ".lua") {
        // The loader takes a path without its extension and fits it into the ?.lua pattern:
        // Game/Logic/Foo.lua is asked for as Game/Logic/Foo.
        EXPECT_EQ(loader.ReadFile((relative.parent_path() / relative.stem()).generic_string()), original);
      } else {
        EXPECT_EQ(ReadText(data / "lua" / relative), original);
      }
    }
    loader.ClearSearchPaths();
    loader.BeEncrypt = wasEncrypt;

    // The Lua file list, the same in both places, with digests of the served bytes.
    const std::string luaList = ReadText(os / "zip/code/Lua_MD5");
    EXPECT_EQ(ReadText(revision / "lua/Lua_MD5"), luaList);
    const auto luaEntries = FileList(luaList);
    // ZipInfo.txt has one path for each Lua archive and one more for the bundle archive, so the
    // fixture's 3 Lua entries go with 4 paths.
    EXPECT_EQ(luaEntries.size() + 1, zipInfo->size());
    for (const auto& entry : luaEntries) {
      const std::string served = ReadText(revision / "lua" / (entry.name + ".zip"));
      EXPECT_EQ(entry.md5, Md5(served)) << entry.name;
      EXPECT_NE(entry.size, "0.000") << "a non-empty file never reads as nothing to fetch";
      EXPECT_EQ(ReadText(os / "zip/code" / (entry.name + ".zip")), served) << entry.name;
    }

    // Bundle list and index from the unpacked "Info" bundle; the server's is the same.
    const std::string info = ReadText(data / "AssetBundle/Info.assetbundle");
    // The bundle list is not a loose file; it is the text asset BundleVersion inside
    // Info.assetbundle.
    const std::string bundleList = BundleText(info, "BundleVersion");
    const auto serverInfo = ZipEntries(ReadText(revision / "ab/android/Info.zip"));
    ASSERT_EQ(serverInfo.count("Info.assetbundle"), 1u);
    EXPECT_EQ(serverInfo.at("Info.assetbundle"), info);
    const auto bundleEntries = FileList(bundleList);
    std::string error;
    EXPECT_TRUE(VersionFiles::VersionRecord::FromLists(luaEntries, bundleEntries, &error)) << error;

    const auto manifest =
        nlohmann::json::parse(BundleText(ReadText(data / "AssetBundle/AssetBundle"), "AssetBundleManifest"));
    // Two indexes are checked against the list: the manifest gives the hash for a bundle name, the
    // AssetBundles text gives the asset keys that bundle should contain.
    const auto index = nlohmann::json::parse(BundleText(info, "AssetBundles")).at("assetbundle");
    for (const auto& entry : bundleEntries) {
      SCOPED_TRACE(entry.name);
      // The manifest bundle is served zipped, unlike the others, so its MD5 is that of
      // AssetBundle.zip and the unpacked file is compared with the zip's entry. The checks after
      // the continue expect a file served under its plain name.
      if (entry.name == "AssetBundle") {
        const std::string zipped = ReadText(revision / "ab/android/AssetBundle.zip");
        EXPECT_EQ(entry.md5, Md5(zipped));
        EXPECT_EQ(ZipEntries(zipped).at("AssetBundle"), ReadText(data / "AssetBundle/AssetBundle"));
        continue;
      }
      const std::string served = ReadText(revision / "ab/android" / entry.name);
      EXPECT_EQ(entry.md5, Md5(served));
      EXPECT_NE(entry.size, "0.000");
      EXPECT_EQ(ReadText(os / "zip/ab" / entry.name), served);
      // The list carries an MD5 digest, the manifest and the .manifest file beside the bundle a
      // SHA-256; both are computed from the same served bytes.
      EXPECT_EQ(manifest.at("bundles").at(entry.name).at("hash"), Sha256(served));
      EXPECT_NE(ReadText(revision / "ab/android" / (entry.name + ".manifest")).find(Sha256(served)), std::string::npos);
      for (const auto& key : index.at(entry.name).at("assets")) EXPECT_FALSE(BundleText(served, key).empty()) << key;
    }

    // The info of the channel points at the folders written.
    auto local = [&](const std::string& url) {
      // Turns an address into a path on disk. The fixture's ServerURL ends in rev/7/, so cutting
      // it off leaves lua/Lua_MD5, which is then looked up below the revision folder.
      EXPECT_EQ(url.rfind(hotUpdate->ServerURL, 0), 0u) << url;
      return revision / url.substr(hotUpdate->ServerURL.size());
    };
    EXPECT_TRUE(stdfs::is_regular_file(local(hotUpdate->GetLuaPath() + "Lua_MD5")));
    EXPECT_TRUE(stdfs::is_regular_file(local(hotUpdate->GetBundlePath() + "Info.zip")));
    EXPECT_TRUE(stdfs::is_regular_file(local(hotUpdate->GetBundlePath() + "AssetBundle.zip")));

    // The packaged language folder serves the language tables.
    MultiLanguageUtil::Sources sources;
    // Captures package by value, because the function stays registered after ReadBack returns.
    sources.languageFolder = [package] { return package / "CSLanguage"; };
    MultiLanguageUtil::SetSources(sources);
    const auto languages = MultiLanguageUtil::GetCommonLanguage();
    EXPECT_FALSE(languages.empty());
    for (const auto& code : languages)
      EXPECT_NE(MultiLanguageUtil::GetCSLocalizableText(code, "Retry", false), "") << code;

    // Another zip reader agrees with every archive and bundle.
    for (const auto& folder : {package, content}) {
      for (const auto& file : FilesBelow(folder)) {
        const std::string name = file.filename().string();
        // Bundles are zip archives without an extension, so names without a dot are tested along
        // with .zip and .assetbundle files; other dotted names, such as .txt or .manifest, are
        // skipped.
        if (name.find('.') != std::string::npos && file.extension() != ".zip" && file.extension() != ".assetbundle")
          continue;
        if (name == "Lua_MD5" || name == "ZipInfo.txt") continue;
        EXPECT_EQ(Shell("unzip -tq " + Quote((folder / file).string())).code, 0) << file;
      }
    }
  }

  TempDir dir_;
};

// Packs the fixture with both outputs and --debug-files, lets ReadBack check the round trip, then
// looks at details it does not cover: the developer list, what stays plain and the fields of the
// info.
TEST_F(PackTest, FixtureGameReadsBackAsTheShellReadsIt) {
  const stdfs::path game = dir_ / "game";
  WriteFixtureGame(game);
  const Outcome run = Pack({"--game", game.string(), "--package", (dir_ / "pkg").string(), "--content",
                            (dir_ / "content").string(), "--no-progress", "--debug-files"});
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_NE(run.output.find("3 Lua archive(s), 2 bundle(s)"), std::string::npos) << run.output;
  ReadBack(game, dir_ / "pkg", dir_ / "content", "3001");

  // The developer build's copy list: every script, plain, relative to the data folder.
  std::istringstream list(ReadText(dir_ / "pkg/android/files.txt"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(list, line);) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"lua/Extra/Bar.lua", "lua/Game/Common/Localizable/T.lua",
                                             "lua/Game/Logic/Data/Cfg.lua", "lua/Game/Logic/Foo.lua",
                                             "lua/Game/readme.txt", "lua/Main.lua"}));
  for (const auto& line : lines) {
    // substr(4) drops "lua/", so lua/Main.lua in the list is compared with Main.lua below the
    // game's lua folder.
    EXPECT_EQ(ReadText(dir_ / "pkg/android" / line), ReadText(game / "lua" / line.substr(4))) << line;
  }

  // What goes plain and what is scrambled, and what is never packed.
  const auto archive = ZipEntries(ReadText(dir_ / "content/rev/7/lua/Game.zip"));
  EXPECT_EQ(archive.at("Game/Logic/Data/Cfg.lua"), ReadText(game / "lua/Game/Logic/Data/Cfg.lua"));
  EXPECT_EQ(archive.at("Game/Common/Localizable/T.lua"), ReadText(game / "lua/Game/Common/Localizable/T.lua"));
  EXPECT_EQ(archive.at("Game/readme.txt"), "not a script");
  // Scrambling is shown by inequality here; ReadBack has already shown that the loader restores
  // the text.
  EXPECT_NE(archive.at("Game/Logic/Foo.lua"), ReadText(game / "lua/Game/Logic/Foo.lua"));
  EXPECT_EQ(archive.count("Game/Logic/Foo.lua.meta"), 0u);
  EXPECT_EQ(ZipEntries(ReadText(dir_ / "content/rev/7/lua/Root.zip")).size(), 1u);
  const auto info = HotUpdateData::FromJson(ReadText(dir_ / "content" / kInfoFolder / "3001.txt"));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->SvnVersion, 7);
  EXPECT_EQ(info->ServerURL, "http://127.0.0.1:8080/rev/7/");
  EXPECT_EQ(info->Version, "2.1.0");
}

// The same round trip for the game kept in the source tree, without --debug-files, plus the
// content groups, which the fixture does not have.
TEST_F(PackTest, TheDemoGameReadsBack) {
  const stdfs::path game = stdfs::path(SHELL_SOURCE_DIR) / "game";
  const Outcome run = Pack({"--game", game.string(), "--package", (dir_ / "pkg").string(), "--content",
                            (dir_ / "content").string(), "--no-progress"});
  ASSERT_EQ(run.code, 0) << run.output;
  ReadBack(game, dir_ / "pkg", dir_ / "content", "2001_dev");
  EXPECT_FALSE(stdfs::exists(dir_ / "pkg/android/files.txt")) << "loose copies only when asked";

  // The optional content groups under the info's VDic: version data whose
  // digests are those of the served bundles, which open as bundles.
  const auto data = nlohmann::json::parse(testing_support::ReadText(dir_ / "content/groups/versions.json"));
  ASSERT_TRUE(data["bundles"].is_object());
  ASSERT_EQ(data["assets"]["Groups/Chips/Stack"], "group_chips");
  EXPECT_EQ(data["bundles"]["group_chips"]["dependencies"], nlohmann::json::array({"group_cards"}));
  for (const auto& [name, entry] : data["bundles"].items()) {
    const stdfs::path file = dir_ / "content/groups" / entry["file"].get<std::string>();
    const std::string bytes = testing_support::ReadText(file);
    // Unlike the file lists, this data gives a SHA-256 digest and the exact byte count as a
    // number, so both are compared with the file as it stands on disk.
    EXPECT_EQ(entry["hash"], testing_support::Sha256Hex(bytes)) << name;
    EXPECT_EQ(entry["size"], bytes.size()) << name;
    EXPECT_NE(kelvo::AssetBundle::LoadFromFile(file.string()), nullptr) << name;
  }
}

// Repeatable output keeps updates small: if unchanged input gave other bytes, its digests would
// change and devices would fetch it again. The test packs twice for equality, then once more with
// an overlay.
TEST_F(PackTest, SameInputSameBytesAndAChangedRevisionChangesOnlyWhatChanged) {
  const stdfs::path game = dir_ / "game";
  WriteFixtureGame(game);
  // The runs get separate folders by name, so equal results also show that the output path does
  // not enter the files.
  auto pack = [&](const std::string& name, std::vector<std::string> extra) {
    std::vector<std::string> args{"--game",    game.string(),
                                  "--package", (dir_ / name / "pkg").string(),
                                  "--content", (dir_ / name / "content").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    const Outcome run = Pack(args);
    EXPECT_EQ(run.code, 0) << run.output;
  };
  pack("one", {});
  pack("two", {});
  const auto files = FilesBelow(dir_ / "one");
  ASSERT_EQ(files, FilesBelow(dir_ / "two"));
  for (const auto& file : files) EXPECT_EQ(ReadText(dir_ / "one" / file), ReadText(dir_ / "two" / file)) << file;

  // Revision 8: one script of the "Extra" archive and the label file change.
  const stdfs::path overlay = dir_ / "changes";
  // Overlay files take the place of the game's files of the same relative path, and they live in a
  // separate folder, so the game itself stays as it was.
  WriteText(overlay / "lua/Extra/Bar.lua", "return 'bar, second revision'\n");
  WriteText(overlay / "Resources/Language/PrefabLabelIn_EN.txt",
            "-------- Prefab:UI/Shop.prefab\nShop/Title = \"Store\"\n");
  pack("next", {"--overlay", overlay.string(), "--revision", "8"});
  // The run "one" is read back because its scripts equal the game folder; those of "next" contain
  // the overlay's change.
  ReadBack(game, dir_ / "one" / "pkg", dir_ / "one" / "content", "3001");

  auto digests = [&](const std::string& name, const std::string& list) {
    std::map<std::string, std::string> byName;
    for (const auto& entry : FileList(ReadText(dir_ / name / list))) byName[entry.name] = entry.md5;
    return byName;
  };
  const auto oldLua = digests("one", "content/rev/7/lua/Lua_MD5");
  const auto newLua = digests("next", "content/rev/8/lua/Lua_MD5");
  EXPECT_EQ(oldLua.at("Game"), newLua.at("Game"));
  EXPECT_EQ(oldLua.at("Root"), newLua.at("Root"));
  EXPECT_NE(oldLua.at("Extra"), newLua.at("Extra"));
  auto bundleDigests = [&](const std::string& name, int revision) {
    std::map<std::string, std::string> byName;
    const auto info =
        ZipEntries(ReadText(dir_ / name / ("content/rev/" + std::to_string(revision)) / "ab/android/Info.zip"))
            .at("Info.assetbundle");
    for (const auto& entry : FileList(BundleText(info, "BundleVersion"))) byName[entry.name] = entry.md5;
    return byName;
  };
  const auto oldBundles = bundleDigests("one", 7);
  const auto newBundles = bundleDigests("next", 8);
  EXPECT_NE(oldBundles.at("language"), newBundles.at("language"));
  // ui_shop depends on the changed bundle, yet its own bytes stay the same, so its digest gives a
  // device no reason to fetch it again.
  EXPECT_EQ(oldBundles.at("ui_shop"), newBundles.at("ui_shop"));
  const auto nextInfo = HotUpdateData::FromJson(ReadText(dir_ / "next/content" / kInfoFolder / "3001.txt"));
  ASSERT_NE(nextInfo, nullptr);
  EXPECT_EQ(nextInfo->SvnVersion, 8);
  EXPECT_NE(ReadText(dir_ / "one/pkg/android/AppVersion.txt"), ReadText(dir_ / "next/pkg/android/AppVersion.txt"))
      << "changed content gets a new time stamp, so a new package is extracted again";
  EXPECT_EQ(ReadText(game / "lua/Extra/Bar.lua"), "return 'bar'\n") << "the game folder is never written";
}

// Packs without --content and opens the result with the engine's own classes: configuration
// lookups first, then the bundle list, then the two bundles where they lie in the package.
TEST_F(PackTest, BundlesOpenWithTheResourceManagersReaders) {
  const stdfs::path game = dir_ / "game";
  WriteFixtureGame(game);
  const stdfs::path package = dir_ / "pkg";
  const Outcome run = Pack({"--game", game.string(), "--package", package.string()});
  ASSERT_EQ(run.code, 0) << run.output;
  // A first start: the bundle archive unpacks, "Info" becomes "Info_Local".
  const stdfs::path bundles = dir_ / "data" / "AssetBundle";
  ASSERT_EQ(ZipUtils::DecompressFileGZip((package / "android/zip/ab/Info.zip").string(), bundles.string()),
            DecompressReturnCode::OK);
  stdfs::copy_file(bundles / "Info.assetbundle", bundles / "Info_Local.assetbundle");

  // Order matters: clear the old static state, set the folders, then Reload, so that the
  // configuration is read from this test's folders.
  Marlo::ResourceManager::ResetStaticState();
  Marlo::ResourceManager::Environment environment;
  environment.bundleDirectory = [bundles] { return bundles.string() + "/"; };
  environment.streamingBundleDirectory = [package] { return (package / "android/zip/ab").string() + "/"; };
  Marlo::ResourceManager::SetEnvironment(environment);
  Marlo::VantorAssetbundleConfig::Reload();
  auto& config = Marlo::VantorAssetbundleConfig::getInstance();
  EXPECT_EQ(config.GetAssetBundleName("Language/PrefabLabelIn_EN"), "language");
  EXPECT_EQ(config.GetAssetBundleName("UI/Shop"), "ui_shop");
  EXPECT_TRUE(config.IsBaseBundle("language"));
  EXPECT_FALSE(config.IsBaseBundle("ui_shop"));
  EXPECT_EQ(config.GetAllDependencies("ui_shop"), std::vector<std::string>{"language"});

  const std::string list =
      Marlo::ResourceManager::LoadTextAssetBundle((bundles / "Info_Local.assetbundle").string(), "BundleVersion");
  // Two bundles from bundles.json plus the manifest bundle AssetBundle make three entries.
  EXPECT_EQ(FileList(list).size(), 3u) << list;

  // The packaged bundles are read in place until an update replaces them.
  const auto language = kelvo::AssetBundle::LoadFromFile(package / "android/zip/ab/language");
  ASSERT_TRUE(language);
  const auto labels = language->LoadAsset<kelvo::TextAsset>("Language/PrefabLabelIn_EN");
  ASSERT_TRUE(labels);
  EXPECT_EQ(labels->text(), ReadText(game / "Resources/Language/PrefabLabelIn_EN.txt"));
  // UI/Shop comes from the Prefab line without its .prefab ending, Shop/Title from the line below
  // it.
  EXPECT_EQ(VantorLabelLanguageData::Parse("en", labels->text()).allLabelData.at("UI/Shop").at("Shop/Title"), "Shop");
  const auto shop = kelvo::AssetBundle::LoadFromFile(package / "android/zip/ab/ui_shop");
  ASSERT_TRUE(shop);
  EXPECT_TRUE(shop->Contains("UI/Shop"));
  EXPECT_EQ(shop->entries().at(0).type, "GameObject");
  // Releases the bundles before the static state is cleared, so that later tests do not meet
  // objects or paths of this one.
  language->Unload(true);
  shop->Unload(true);
  Marlo::VantorAssetbundleConfig::Reload();
  Marlo::ResourceManager::ResetStaticState();
}

bool Verify(EVP_PKEY* key, const std::string& message, const std::string& signature) {
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // Ed25519 does its own hashing, so no digest is named, and it takes the whole message in one
  // call. The comparison with 1 matters: a mismatch gives 0, but an error can give a negative
  // value, which would count as true.
  return EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key) == 1 &&
         EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

// Signs with a fresh key and checks the separate .sig files with the public half, then shows that
// a key of another type is refused.
TEST_F(PackTest, SignsTheInfoAndTheFileListsWithEd25519) {
  const stdfs::path game = dir_ / "game";
  WriteFixtureGame(game);
  const stdfs::path key = dir_ / "content-key.pem";
  ASSERT_EQ(Shell("openssl genpkey -algorithm ed25519 -out " + Quote(key.string())).code, 0);
  const stdfs::path content = dir_ / "content";
  const Outcome run = Pack({"--game", game.string(), "--content", content.string(), "--sign", key.string(), "--channel",
                            "3001", "--channel", "3001_beta"});
  ASSERT_EQ(run.code, 0) << run.output;

  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(key.c_str(), "rb"), std::fclose);
  std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> pair(PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr),
                                                      EVP_PKEY_free);
  ASSERT_TRUE(pair);
  // The shell holds only the public half.
  unsigned char raw[32];
  // Goes in as the buffer size and comes back as the number of bytes written, 32 for an Ed25519
  // public key.
  std::size_t rawLength = sizeof raw;
  ASSERT_EQ(EVP_PKEY_get_raw_public_key(pair.get(), raw, &rawLength), 1);
  std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> publicKey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw, rawLength), EVP_PKEY_free);
  // Lua_MD5 and the bundle list inside Info.zip carry digests of the other files, so signing these
  // two covers the archives and bundles through their MD5.
  for (const std::string& signedFile :
       {std::string(kInfoFolder) + "/3001.txt", std::string(kInfoFolder) + "/3001_beta.txt",
        std::string(kInfoFolder) + "/default.txt", std::string("rev/7/lua/Lua_MD5"),
        std::string("rev/7/ab/android/Info.zip")}) {
    SCOPED_TRACE(signedFile);
    const std::string bytes = ReadText(content / signedFile);
    const std::string signature = ReadText(content / (signedFile + ".sig"));
    // The .sig file is the raw 64 bytes of an Ed25519 signature, with no text encoding around
    // them.
    EXPECT_EQ(signature.size(), 64u);
    EXPECT_TRUE(Verify(publicKey.get(), bytes, signature));
    EXPECT_FALSE(Verify(publicKey.get(), bytes + " ", signature)) << "a changed file fails the check";
  }

  const stdfs::path rsa = dir_ / "rsa.pem";
  // A readable private key of the wrong type, so that the refusal concerns the type and not the
  // file; 1024 bits keeps its generation quick.
  ASSERT_EQ(Shell("openssl genpkey -algorithm rsa -pkeyopt rsa_keygen_bits:1024 -out " + Quote(rsa.string())).code, 0);
  const Outcome wrongKey = Pack({"--game", game.string(), "--content", (dir_ / "c2").string(), "--sign", rsa.string()});
  EXPECT_NE(wrongKey.code, 0);
  EXPECT_NE(wrongKey.output.find("is not an Ed25519 key"), std::string::npos) << wrongKey.output;
}

TEST_F(PackTest, CommandLineMistakesGetAClearMessageAndAFailure) {
  const stdfs::path game = dir_ / "game";
  WriteFixtureGame(game);
  // A folder with contents pack did not make; it has to be refused rather than cleared.
  const stdfs::path foreign = dir_ / "someone-elses";
  WriteText(foreign / "precious.txt", "keep me");
  // The folder lua/language would give a Lua archive named language, which is already the name of
  // a bundle in the fixture.
  const stdfs::path sameName = dir_ / "same-name";
  WriteText(sameName / "lua/language/X.lua", "return 1");
  // Used as an overlay, so this bundles.json takes the place of the fixture's and names an asset
  // that has no file.
  const stdfs::path badBundles = dir_ / "bad-bundles";
  WriteText(badBundles / "bundles.json", R"({"bundles": [{"name": "x", "assets": ["No/Such/Asset"]}]})");
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* says;
  };
  const std::string g = game.string();
  const std::string out = (dir_ / "out").string();
  const Case cases[] = {
      {{"--help"}, 0, "Usage: pack"},
      {{"--bogus"}, 2, "unknown option --bogus"},
      {{"--game"}, 2, "--game needs a value"},
      {{"--game", g}, 2, "give --package DIR, --content DIR or both"},
      {{"--game", g, "--content", out, "--revision", "seven"}, 2, "--revision needs a whole number"},
      {{"--game", g, "--content", out, "--revision", "-1"}, 2, "--revision needs a whole number"},
      {{"--game", g, "--content", out, "--timestamp", "99999999999"}, 2, "--timestamp needs a 32-bit whole number"},
      {{"--game", g, "--content", out, "--server-url", "http://x"}, 2, "--server-url must end in \"/\""},
      {{"--game", g, "--content", out, "--os", "../up"}, 2, "--os needs a plain folder name"},
      // An info whose version does not compare stops every device at its version check.
      {{"--game", g, "--content", out, "--version", "abc"}, 2, "--version needs a dotted version"},
      {{"--game", g, "--content", out, "--version", ""}, 2, "--version needs a dotted version"},
      {{"--game", g, "--content", out, "--min-version", "1..2"}, 2, "--min-version needs a dotted version"},
      {{"--game", g, "--content", out, "--min-version", "1.0."}, 2, "--min-version needs a dotted version"},
      {{"--game", g, "--content", out, "--version", "1.99999999999"}, 2, "--version needs a dotted version"},
      {{"--game", g, "--content", out, "--package", out}, 2, "must be different folders"},
      {{"--game", (dir_ / "missing").string(), "--content", out}, 1, "is not a folder"},
      {{"--game", g, "--content", foreign.string()}, 1, "is not empty and was not made by pack"},
      {{"--game", g, "--content", (game / "out").string()}, 1, "overlaps the input"},
      {{"--game", g, "--overlay", badBundles.string(), "--content", out}, 1, "no file for the asset \"No/Such/Asset\""},
      {{"--game", g, "--content", out, "--sign", (dir_ / "no-key.pem").string()}, 1, "cannot open the signing key"},
      {{"--game", g, "--overlay", sameName.string(), "--content", out},
       1,
       "the Lua archive \"language\" has the name of a bundle"},
      {{"--game", g, "--content", out, "--channel", "a/b"}, 1, "the channel query value \"a/b\" is not made of"},
      {{"--game", g, "--content", out, "--channel", "a.b"}, 1, "the channel query value \"a.b\" is not made of"},
      {{"--game", g, "--content", out, "--channel", "default"}, 1, "(or is \"default\")"},
      {{"--game", g, "--content", out, "--info-path", "/abs/path"}, 1, "must be a relative path"},
      {{"--game", g, "--content", out, "--info-path", "a/../b"}, 1, "has the part \"..\""},
      {{"--game", g, "--content", out, "--info-path", "rev/x"}, 1, "has the part \"rev\""},
      {{"--game", g, "--content", out, "--local-hotfix", "../x"}, 1, "local-hotfix project name \"../x\""},
      {{"--game", g, "--content", out, "--app-package", (dir_ / "no.apk").string()}, 2, "--app-package needs a file"},
      {{"--verify", "ftp://x/info"}, 2, "--verify needs an http or https address"},
      {{"--verify", "https://x/info", "--content", out}, 2, "it packs nothing"},
      {{"--verify", "https://x/info", "--at-revision", "-3"}, 2, "--at-revision needs a whole number"},
      {{"--verify", "https://x/info", "--public-key", (dir_ / "none.pem").string()}, 2, "--public-key needs a file"},
      {{"--verify", "https://x/info", "--game", (dir_ / "none").string()}, 2, "--verify needs a channel"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& arg : c.args) shown += arg + " ";
    SCOPED_TRACE(shown);
    const Outcome run = Pack(c.args);
    EXPECT_EQ(run.code, c.code) << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
  }
  EXPECT_EQ(ReadText(foreign / "precious.txt"), "keep me");
  // The overlap has to be noticed before the output folder is created inside the game.
  EXPECT_FALSE(stdfs::exists(game / "out"));
}

// Packs revision 6 and then revision 7 into the same folder, to show that a run replaces the
// folder of its own revision and leaves the other alone.
TEST_F(PackTest, ProgressBarOnRequestAndARerunClearsItsOwnRevisionOnly) {
  const stdfs::path game = dir_ / "game";
  WriteFixtureGame(game);
  const stdfs::path content = dir_ / "content";
  const Outcome shown = Pack({"--game", game.string(), "--content", content.string(), "--progress", "--revision", "6"});
  ASSERT_EQ(shown.code, 0) << shown.output;
  EXPECT_NE(shown.output.find("] 8/8 content folder"), std::string::npos) << shown.output;
  const std::string revision6List = ReadText(content / "rev/6/lua/Lua_MD5");
  // Planted before revision 7 is packed; left in place, it would stay on the server although no
  // list names it.
  WriteText(content / "rev/7/lua/stale.zip", "from an earlier run of revision 7");
  const Outcome quiet = Pack({"--game", game.string(), "--content", content.string(), "--no-progress"});
  ASSERT_EQ(quiet.code, 0) << quiet.output;
  // The progress bar is drawn with brackets, so their absence shows that none was printed.
  EXPECT_EQ(quiet.output.find("["), std::string::npos) << quiet.output;
  EXPECT_FALSE(stdfs::exists(content / "rev/7/lua/stale.zip"));
  EXPECT_EQ(ReadText(content / "rev/6/lua/Lua_MD5"), revision6List)
      << "a device that read revision 6's info still finds its files";
  // The info is not kept per revision: the latest run rewrites it, and devices are then pointed at
  // 7.
  EXPECT_EQ(HotUpdateData::FromJson(ReadText(content / kInfoFolder / "3001.txt"))->SvnVersion, 7);
}

// Covers the options that add files beside the revision folders: a hotfix info per project,
// another info path and an app package for download.
TEST_F(PackTest, LocalHotfixInfoAndAnAppPackage) {
  const stdfs::path game = dir_ / "game";
  WriteFixtureGame(game);
  WriteText(dir_ / "build/demo-2.2.0.apk", "an app package");
  const stdfs::path content = dir_ / "content";
  const Outcome run = Pack({"--game", game.string(), "--content", content.string(), "--local-hotfix", "cards",
                            "--info-path", "hot/info", "--app-package", (dir_ / "build/demo-2.2.0.apk").string(),
                            "--server-url", "https://cdn.example/", "--version", "2.2.0"});
  ASSERT_EQ(run.code, 0) << run.output;
  const auto hotfix = HotUpdateData::FromJson(ReadText(content / "hot/info/cards/HotUpdate.txt"));
  ASSERT_NE(hotfix, nullptr);
  // The project's file is the channel info again under another name, byte for byte.
  EXPECT_EQ(ReadText(content / "hot/info/cards/HotUpdate.txt"), ReadText(content / "hot/info/3001.txt"));
  // Built from --server-url, the folder app/ and the file name of the package; the build folder it
  // came from is dropped.
  EXPECT_EQ(hotfix->DownLoadURL, "https://cdn.example/app/demo-2.2.0.apk");
  EXPECT_EQ(hotfix->Version, "2.2.0");
  EXPECT_EQ(ReadText(content / "app/demo-2.2.0.apk"), "an app package");
}

}  // namespace
