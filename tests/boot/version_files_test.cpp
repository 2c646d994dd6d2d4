#include "boot/VersionFiles.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>

#include "boot/HotUpdateData.h"
#include "engine/fs/fs.h"
#include "support/files.h"
#include "support/machine.h"
#include "support/temp_dir.h"

using VersionFiles::VersionRecord;

namespace {

TEST(HotUpdateInfo, ReadsTheServerObjectAndDerivesTheFolders) {
  const auto info = HotUpdateData::FromJson(R"({"MinVersion": "1.0.0", "Version": "1.2.0", "MinSvnVersion": 90,
      "SvnVersion": 120, "DownLoadURL": "https://x.test/app.apk", "ServerURL": "https://cdn.test/data/",
      "BDicPath": "ab", "SDicPath": "lua", "VDic": "https://cdn.test/groups/", "Extra": [1, 2]})");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->MinSvnVersion, 90);
  EXPECT_EQ(info->SvnVersion, 120);
  EXPECT_EQ(info->GetBundlePath(), "https://cdn.test/data/ab/android/");
  EXPECT_EQ(info->GetLuaPath(), "https://cdn.test/data/lua/");
  EXPECT_EQ(info->GetVersionsPath(), "https://cdn.test/groups/");
  EXPECT_EQ(info->ToString(),
            " MinVersion: 1.0.0 \n Version:1.2.0\n ServerURL:https://cdn.test/data/\n BDicPath:ab\n SDicPath:lua\n"
            " MinSvnVersion:90\n SvnVersion:120\n DownLoadURL:https://x.test/app.apk\n ");
  // What the info writes, it reads back.
  const auto again = HotUpdateData::FromJson(info->ToJson());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->ToJson(), info->ToJson());

  // Absent fields are allowed and fall back to 0 or empty text; only a field of the wrong type
  // makes the reader refuse.
  const auto sparse = HotUpdateData::FromJson(R"({"Version": "2"})");
  ASSERT_NE(sparse, nullptr);
  EXPECT_EQ(sparse->SvnVersion, 0);
  EXPECT_EQ(sparse->MinVersion, "");
}

TEST(HotUpdateInfo, TextOfAnotherShapeLeavesTheInfoUnset) {
  for (const char* text : {"", "not json", "[]", "\"text\"", R"({"SvnVersion": "12x"})", R"({"SvnVersion": 1.5})",
                           R"({"Version": 2})", R"({"SvnVersion": 99999999999})", R"({"ServerURL": {}})"}) {
    EXPECT_EQ(HotUpdateData::FromJson(text), nullptr) << text;
  }
}

// Writers differ in how they put a whole number: 120, 120.0 and "120" all
// read as 120; members the shell does not read are ignored whatever their type.
TEST(HotUpdateInfo, RevisionsReadAsWholeNumbersInEveryForm) {
  for (const char* text : {R"({"SvnVersion": 120, "extra": {"a": [1]}})", R"({"SvnVersion": 120.0, "extra": 5})",
                           R"({"SvnVersion": "120", "extra": null})"}) {
    const auto info = HotUpdateData::FromJson(text);
    ASSERT_NE(info, nullptr) << text;
    EXPECT_EQ(info->SvnVersion, 120) << text;
  }
}

TEST(FileList, SizesAreMegabytesWithThreeDecimalsInAnyLocale) {
  if (!testing_support::HasLocale("de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale (scripts/setup makes it)";
  const char* old = std::setlocale(LC_ALL, nullptr);
  const std::string saved = old ? old : "C";
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  EXPECT_EQ(FileVersionStruct("a", "d", 1.5f).size, "1.500");
  EXPECT_EQ(FileVersionStruct("a", "d", 0.0004f).size, "0.000");
  EXPECT_EQ(FileVersionStruct("a", "d", 12.3456f).size, "12.346");
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_FLOAT_EQ(FileVersionStruct("a", "d", 2.25f).SizeMB(), 2.25f);
  EXPECT_FLOAT_EQ(FileVersionStruct{}.SizeMB(), 0.0f);
}

TEST(FileList, WrittenListsReadBackAndBadListsAreRefused) {
  const std::vector<FileVersionStruct> list{{"Game", "0cc175b9c0f1b6a831c399e269772661", 0.25f},
                                            {"ui/shop", "92eb5ffee6ae2fec3ad71c777531578f", 3.0f}};
  EXPECT_EQ(VersionFiles::ParseFileList(VersionFiles::WriteFileList(list)), list);

  const auto lenient =
      VersionFiles::ParseFileList(R"([{"name": "a", "md5": "x"}, {"name": "b", "md5": "y", "size": 2.5}])");
  ASSERT_TRUE(lenient);
  EXPECT_EQ((*lenient)[0].size, "");  // no size: counts 0 megabytes
  EXPECT_EQ((*lenient)[1].size, "2.500");

  for (const char* bad : {"", "{}", R"([{"name": "a"}])", R"([{"md5": "x"}])", R"([{"name": 1, "md5": "x"}])",
                          R"(["a"])", R"([{"name": "a", "md5": "x", "size": []}])"}) {
    std::string error;
    EXPECT_FALSE(VersionFiles::ParseFileList(bad, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(VersionRecordFile, CompactInInsertionOrderAndAtomicallySaved) {
  testing_support::TempDir dir;
  VersionRecord record;
  record.Set("zeta", "1");
  record.Set("alpha", "2");
  record.Set("zeta", "3");  // replaced in place
  EXPECT_EQ(record.ToJson(), R"({"zeta":"3","alpha":"2"})");
  ASSERT_TRUE(record.Save(dir / "Info_Version"));
  const auto loaded = VersionRecord::Load(dir / "Info_Version");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->entries(), record.entries());

  // Saving again puts a new file in place: a hard link to the old one keeps
  // the old bytes (a write into the file itself would change them).
  const std::string oldBytes = record.ToJson();
  std::filesystem::create_hard_link(dir / "Info_Version", dir / "old_link");
  record.Set("alpha", "4");
  ASSERT_TRUE(record.Save(dir / "Info_Version"));
  EXPECT_EQ(testing_support::ReadText(dir / "old_link"), oldBytes);
  EXPECT_EQ(testing_support::ReadText(dir / "Info_Version"), record.ToJson());

  // A save that cannot write says so and leaves nothing behind.
  std::string error;
  EXPECT_FALSE(record.Save(dir / "missing_folder" / "Info_Version", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "missing_folder"));
  EXPECT_EQ(testing_support::ReadText(dir / "Info_Version"), record.ToJson());

  // Missing or empty counts as empty; another shape is an error.
  EXPECT_TRUE(VersionRecord::Load(dir / "missing")->empty());
  EXPECT_TRUE(VersionRecord::Parse("")->empty());
  for (const char* bad : {"[]", R"({"a": 1})", "{", "null"}) EXPECT_FALSE(VersionRecord::Parse(bad)) << bad;
}

TEST(VersionRecordFile, FirstRunRecordJoinsBothListsAndRefusesARepeatedName) {
  const std::vector<FileVersionStruct> lua{{"Game", "g", 1}, {"Main", "m", 1}};
  const std::vector<FileVersionStruct> bundles{{"ui", "u", 1}, {"AssetBundle", "a", 1}};
  // Lua entries come first and bundle entries after them, each in list order, with the name as key
  // and the md5 as value; sizes are not kept.
  const auto record = VersionRecord::FromLists(lua, bundles);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->ToJson(), R"({"Game":"g","Main":"m","ui":"u","AssetBundle":"a"})");
  std::string error;
  // Both lists share one set of names, so a Main in each would let one digest hide the other. The
  // join fails instead and names the entry.
  EXPECT_FALSE(VersionRecord::FromLists(lua, {{"Main", "other", 1}}, &error));
  EXPECT_NE(error.find("Main"), std::string::npos);
}

TEST(PackagedFiles, TimeStampAndArchiveIndex) {
  struct Case {
    const char* text;
    bool ok;
    std::optional<std::int32_t> stamp;
  };
  const Case cases[] = {
      {R"({"timestamp": "1735000000"})", true, 1735000000},
      {R"({"timestamp": " -5 ", "other": "x"})", true, -5},
      {R"({"other": "x"})", true, std::nullopt},  // no key: the stamp keeps its value
      {R"({"timestamp": 17})", true, 17},
      {R"({"timestamp": 17.0, "built": 20240101, "tags": ["a"]})", true, 17},  // other members of any type are ignored
      {R"({"timestamp": 17.5})", false, std::nullopt},
      {R"({"timestamp": true})", false, std::nullopt},
      {R"({"timestamp": "2147483648"})", false, std::nullopt},
      {R"({"timestamp": "12ab"})", false, std::nullopt},
      {"", false, std::nullopt},
      {"[]", false, std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<std::int32_t> stamp = 42;
    EXPECT_EQ(VersionFiles::ParseAppTimeStamp(c.text, stamp), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(stamp, c.stamp) << c.text;
    }
  }
  std::optional<std::int32_t> stamp;
  ASSERT_TRUE(VersionFiles::ParseAppTimeStamp(VersionFiles::WriteAppVersion(-10000), stamp));
  EXPECT_EQ(stamp, -10000);

  const std::vector<std::string> paths{"android/zip/code/Game.zip", "android/zip/ab/ui.zip"};
  EXPECT_EQ(VersionFiles::ParseZipInfo(VersionFiles::WriteZipInfo(paths)), paths);
  EXPECT_FALSE(VersionFiles::ParseZipInfo(R"(["a", 1])"));
  EXPECT_FALSE(VersionFiles::ParseZipInfo("{}"));
}

}  // namespace
