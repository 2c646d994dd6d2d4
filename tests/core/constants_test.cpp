#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "core/AppConst.h"
#include "core/AppData.h"
#include "core/BuildSettings.h"
#include "core/RoderConst.h"
#include "core/ThirdPartyConst.h"
#include "core/Util.h"
#include "core/core_world.h"
#include "engine/prefs/prefs.h"
#include "res/ResourceManager.h"

namespace {

using core_test::CoreWorld;
using LuaFramework::Util;
using testing_support::LogCapture;

// Creates the parent folders first, since opening a stream does not. Binary mode keeps the bytes
// exactly as given, which the digest tests need.
void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

TEST(ServerCodeTest, ChoiceByChannelStoredCodeAndPhoneLanguage) {
  struct Case {
    const char* channel;
    const char* stored;
    const char* phone;
    const char* code;
  };
  for (const Case& c : {Case{"2001", "", "es", "pt"}, Case{"2001", "es", "es", "pt"}, Case{"2003", "pt", "pt", "es"},
                        Case{"1003", "", "pt", "es"}, Case{"2004", "", "es", "es"}, Case{"2004", "", "fr", "es"},
                        Case{"2004", "", "pt", "pt"}, Case{"1005", "", "PT", "pt"}, Case{"2101", "es", "pt", "es"},
                        Case{"9999", "", "fr", "pt"}, Case{"9999", "", "es", "es"}, Case{"9999", "", "ES", "es"},
                        Case{"", "", "", "pt"}, Case{"9999", "pt", "es", "pt"}}) {
    EXPECT_EQ(RoderConst::ChooseServerCode(c.channel, c.stored, c.phone), c.code)
        << c.channel << " stored=" << c.stored << " phone=" << c.phone;
  }
}

TEST(DigestTest, Md5OfTexts) {
  EXPECT_EQ(Util::md5(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Util::md5("The quick brown fox jumps over the lazy dog"), "9e107d9d372bb6826bd81d3542a419d6");
  // The digest is taken over the encoded bytes, so saving this source file in another encoding
  // would change the result.
  EXPECT_EQ(Util::md5("暂停"), "8d63ef388eb6e92d013f955579a7807d");
}

TEST(DigestTest, Md5OfFiles) {
  testing_support::TempDir temp;
  WriteFile(temp / "fox.txt", "The quick brown fox jumps over the lazy dog");
  WriteFile(temp / "empty.txt", "");
  // The file digests are the same as those of the equal texts above, the empty one included, so
  // reading through a file adds or drops nothing.
  EXPECT_EQ(Util::md5file((temp / "fox.txt").string()), "9e107d9d372bb6826bd81d3542a419d6");
  EXPECT_EQ(Util::md5file((temp / "empty.txt").string()), "d41d8cd98f00b204e9800998ecf8427e");
  // A folder is tried besides a missing file, because on some systems opening a folder succeeds
  // and only reading from it fails.
  for (const auto& bad : {temp / "missing.txt", temp.path()}) {
    try {
      Util::md5file(bad.string());
      // Reached only when no exception was thrown. Without this line a silent return would pass
      // the test.
      ADD_FAILURE() << "no error for " << bad;
    } catch (const std::runtime_error& error) {
      // rfind with position 0 can match only at the start, so this checks the prefix and leaves
      // the rest of the message free.
      EXPECT_EQ(std::string(error.what()).rfind("md5file() fail, error:", 0), 0u) << error.what();
    }
  }
}

TEST(ChannelRecordTest, TextForm) {
  LocalChannelData data;
  data.ChannelID = "2001";
  data.Version = "1.2.3";
  data.Branch = "";
  data.Svn = 42;
  data.ModuleCtl = 1;
  data.AppName = "Demo";
  EXPECT_EQ(data.ToString(), " ChannelID: 2001 \n Version:1.2.3\n Branch:\n Svn:42 \n ModuleControl:1\n AppName:1");
}

// The character kinds of the identifiers' forms.
bool AlphaNumeric(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
// The casts keep isdigit within its allowed range, since a plain char may be negative.
bool UpperHex(char c) { return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'); }
bool LowerHex(char c) { return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f'); }
// Used for values whose punctuation or mixed letters make a character check pointless; only their
// length is then compared.
bool AnyCharacter(char) { return true; }

// With a length of 0 the value must be empty, and all_of is true for an empty range, so such rows
// pass whatever the kind.
bool HasForm(const std::string& value, std::size_t length, bool (*kind)(char)) {
  return value.size() == length && std::all_of(value.begin(), value.end(), kind);
}

// Accepts the layout of 8, 4, 4, 4 and 12 digits: 36 characters with dashes at positions 8, 13, 18
// and 23, and small hexadecimal digits elsewhere. Capitals are refused.
bool IsUuid(const std::string& value) {
  if (value.size() != 36) return false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? value[i] != '-' : !LowerHex(value[i])) return false;
  }
  return true;
}

TEST(BuildSettingsTest, CompiledInIdentifiersHaveTheirForms) {
  BuildSettings::ResetToDefaults();
  struct Case {
    std::string value;
    std::size_t length;
    bool (*kind)(char);
  };
  for (const Case& c :
       {Case{ThirdPartyConst::TalkingDataChannel(), 13, AlphaNumeric},
        Case{ThirdPartyConst::TalkingDataAppId(), 32, UpperHex},
        Case{ThirdPartyConst::CrashReporterAppId(), 10, LowerHex},
        Case{ThirdPartyConst::ChatAppKey(), 44, AnyCharacter}, Case{ThirdPartyConst::ChatDomain(), 18, AnyCharacter},
        Case{ThirdPartyConst::ChatAppId(), 53, AnyCharacter},
        Case{ThirdPartyConst::AppsFlyerDevKey(), 22, AlphaNumeric},
        Case{ThirdPartyConst::AppsFlyerAppId(), 0, AnyCharacter}, Case{ThirdPartyConst::UmengAppKey(), 0, AnyCharacter},
        Case{ThirdPartyConst::ProductAnalyticsApiKey(), 32, LowerHex},
        Case{ThirdPartyConst::AdUnitId(), 38, AnyCharacter}, Case{ThirdPartyConst::AdMediationAppId(), 0, AnyCharacter},
        Case{ThirdPartyConst::AdjustAppToken(), 12, AlphaNumeric}}) {
    EXPECT_TRUE(HasForm(c.value, c.length, c.kind)) << c.value << " is not " << c.length << " characters of its kind";
  }
  EXPECT_TRUE(IsUuid(ThirdPartyConst::OneSignalAppId())) << ThirdPartyConst::OneSignalAppId();
  EXPECT_EQ(VantorAppUtil::osDir(), "android");
  EXPECT_EQ(LuaFramework::AppConst::ExtName(), ".bundle");  // our own bundle extension
}

TEST(BuildSettingsTest, OverrideFileReplacesNamedValuesOnly) {
  testing_support::TempDir temp;
  LogCapture log;
  BuildSettings::ResetToDefaults();
  const std::string defaultWebUrl = LuaFramework::AppConst::WebUrl();
  WriteFile(temp / "good.json",
            R"({"HotUpdateURLHost": "content.test", "ThirdParty": {"AdjustAppToken": "abcdef123456"}})");
  ASSERT_TRUE(BuildSettings::LoadOverride(temp / "good.json"));
  EXPECT_EQ(BuildSettings::Get("HotUpdateURLHost"), "content.test");
  EXPECT_EQ(ThirdPartyConst::AdjustAppToken(), "abcdef123456");
  EXPECT_EQ(LuaFramework::AppConst::WebUrl(), defaultWebUrl);
  EXPECT_FALSE(ThirdPartyConst::CrashReporterAppId().empty());

  for (const char* bad : {"{not json", "[1, 2]", R"({"osDir": 3})", R"({"ThirdParty": {"AdUnitId": 5}})"}) {
    WriteFile(temp / "bad.json", bad);
    log.Clear();
    EXPECT_FALSE(BuildSettings::LoadOverride(temp / "bad.json")) << bad;
    EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "BuildSettings:")) << bad;
  }
  EXPECT_FALSE(BuildSettings::LoadOverride(temp / "missing.json"));
  EXPECT_EQ(BuildSettings::Get("HotUpdateURLHost"), "content.test");
  BuildSettings::ResetToDefaults();
}

class PathsTest : public CoreWorld {};

TEST_F(PathsTest, DirectoriesDeriveFromTheEngineRoots) {
  const std::string data = (temp / "data").generic_string();
  const std::string cache = (temp / "cache").generic_string();
  const std::string package = (temp / "package").generic_string();
  const std::string project = (temp / "project").generic_string();
  struct Case {
    std::string actual;
    std::string expected;
  };
  for (const Case& c :
       {Case{Util::DataPath(), data + "/luaframework/"}, Case{Util::LuaDirectory(), data + "/luaframework/lua/"},
        Case{Util::BundleDirectory(), data + "/luaframework/AssetBundle/"},
        Case{Util::LanguageDirectory(), data + "/luaframework/CSLanguage/"},
        Case{Util::TempCachePath(), cache + "/luaframework/"},
        Case{Util::AppPackagePath("game.apk"), data + "/apk/game.apk"}, Case{Util::AppContentPath(true), package + "/"},
        Case{Util::AppContentPath(false), package + "/android/"},
        Case{Util::StreamingBundleDirectory(), package + "/android/zip/ab/"},
        Case{Util::PackagedLanguageDirectory(), package + "/CSLanguage/"},
        Case{Util::GetBundleLocalPathByName("Info"), data + "/luaframework/AssetBundle/Info.assetbundle"},
        Case{Util::GetKelvoBundleLocalPath("ui"), data + "/luaframework/AssetBundle/ui"},
        Case{Util::GetKelvoBundleStreamingPath("ui"), package + "/android/zip/ab/ui"},
        Case{LuaFramework::AppConst::FrameworkRoot(), project + "/LuaFramework"},
        Case{LuaConst::luaResDir(), data + "/luaframework/lua/"}}) {
    EXPECT_EQ(c.actual, c.expected);
  }
}

class ChannelLoadTest : public CoreWorld {
 protected:
  // Held as a member, so it also captures what is logged between the checks, and the tests can
  // print it when a load fails.
  LogCapture log;
};

TEST_F(ChannelLoadTest, RecordLoadsFromTheBuiltInResources) {
  struct Case {
    const char* file;
    const char* text;
  };
  // The same record is tried under both file endings, since the loader has to accept either.
  for (const Case& c : {Case{"Channel.json", R"({"ChannelID": "2003", "Version": "1.0.2", "Branch": "main", "Svn": 9,
                                                  "LuaVersion": 1.5, "LuaSvnVersion": 8, "ModuleCtl": 0, "AppName": "Demo"})"},
                        Case{"Channel.txt", R"({"ChannelID": "2003", "Version": "1.0.2", "Branch": "main", "Svn": 9,
                                                 "LuaVersion": 1.5, "LuaSvnVersion": 8, "ModuleCtl": 0, "AppName": "Demo"})"}}) {
    // Both files are removed on each pass, so the record can only come from the one written next
    // and not from the pass before.
    std::filesystem::remove(builtin / "Data" / "Channel.json");
    std::filesystem::remove(builtin / "Data" / "Channel.txt");
    WriteFile(builtin / "Data" / c.file, c.text);
    // Drops the record in memory; without this the second pass would get the first record back and
    // never open the new file.
    AppData::SetChannelData(std::nullopt);
    const LocalChannelData* data = AppData::ChannelData();
    ASSERT_NE(data, nullptr) << c.file << "\n" << log.Dump();
    EXPECT_EQ(data->ChannelID, "2003");
    EXPECT_EQ(data->Version, "1.0.2");
    EXPECT_EQ(data->Branch, "main");
    EXPECT_EQ(data->Svn, 9);
    EXPECT_FLOAT_EQ(data->LuaVersion, 1.5f);
    EXPECT_EQ(data->LuaSvnVersion, 8);
    EXPECT_EQ(data->ModuleCtl, 0);
    EXPECT_EQ(data->AppName, "Demo");
    // The same pointer on a second call shows that the record is kept after loading instead of
    // being read and built again.
    EXPECT_EQ(AppData::ChannelData(), data);
  }
}

TEST_F(ChannelLoadTest, BrokenRecordEndsUnderTheFatalDialogAndIsTriedAgain) {
  struct Case {
    const char* text;  // null: no file at all
  };
  // The cases are no file, text that breaks off, an array in place of an object, and a field of
  // the wrong type. Each must end the same way: null, the dialog, an error in the log and a crash
  // report.
  for (const Case& c : {Case{nullptr}, Case{"{\"ChannelID\": "}, Case{"[\"2001\"]"}, Case{R"({"Svn": "many"})"}}) {
    SCOPED_TRACE(c.text ? c.text : "(missing)");
    std::filesystem::remove(builtin / "Data" / "Channel.json");
    if (c.text) WriteFile(builtin / "Data" / "Channel.json", c.text);
    // The report file is deleted along with the log on each pass, so a report from an earlier case
    // cannot pass for this one.
    std::filesystem::remove(temp / "cache" / "crash-reports.jsonl");
    log.Clear();
    EXPECT_EQ(AppData::ChannelData(), nullptr);
    EXPECT_TRUE(log.Contains("TipsManager.Push(AError)")) << log.Dump();
    EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "AppData.ChannelData: "));
    const std::string reports = CrashReports();
    EXPECT_NE(reports.find("\"name\":\"InitFaild\""), std::string::npos) << reports;
    EXPECT_NE(reports.find("\"message\":\"AppData:"), std::string::npos) << reports;
  }
  // A failed load is not remembered: once a good file is in place, the next call loads it without
  // any reset. The fields left out of this record are no error.
  WriteFile(builtin / "Data" / "Channel.json", R"({"ChannelID": "2001"})");
  ASSERT_NE(AppData::ChannelData(), nullptr);
  EXPECT_EQ(AppData::ChannelData()->ChannelID, "2001");
}

TEST_F(ChannelLoadTest, ResourcePathsCannotLeaveTheBuiltInFolder) {
  WriteFile(temp / "secret.json", "{}");
  // Refused paths come back as empty text, so a caller sees no exception; the log line is what
  // tells a refusal from an empty file.
  EXPECT_EQ(Marlo::ResourceManager::LoadTextAsset("../secret"), "");
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "ResourceManager.LoadTextAsset: refused path ../secret"));
}

TEST_F(ChannelLoadTest, LoadingTheRecordAtStartUpFixesTheServerCode) {
  WriteFile(builtin / "Data" / "Channel.json", R"({"ChannelID": "2004"})");
  // Asking for the record is enough to store the server code; GetServerCode is not called anywhere
  // in this test.
  ASSERT_NE(AppData::ChannelData(), nullptr);
  EXPECT_EQ(kelvo::Prefs::GetString("ServerCode"), "es");
  // Once per process: another record later changes nothing stored.
  ASSERT_TRUE(kelvo::Prefs::DeleteKey("ServerCode"));
  LocalChannelData other;
  other.ChannelID = "9999";
  AppData::SetChannelData(other);
  EXPECT_FALSE(kelvo::Prefs::HasKey("ServerCode"));
}

// A choice made without the channel record would fix the wrong server for
// every later run; one that cannot be stored is not fixed either.
TEST_F(ChannelLoadTest, NothingIsFixedWithoutTheRecordOrThePreferences) {
  // The caller still gets a usable answer, pt, but it is a fallback and must not be written down.
  EXPECT_EQ(RoderConst::GetServerCode(), "pt");  // no record: channel unknown
  EXPECT_FALSE(kelvo::Prefs::HasKey("ServerCode"));

  // With the preferences closed the record is known but the code cannot be stored, which is the
  // second way the choice can fail.
  kelvo::Prefs::Close();
  LocalChannelData data;
  data.ChannelID = "2004";
  AppData::SetChannelData(data);
  ASSERT_TRUE(kelvo::Prefs::Open(temp / "data" / "prefs.db"));
  EXPECT_FALSE(kelvo::Prefs::HasKey("ServerCode"));
  // The failed attempt did not use up the one chance per process: with the preferences open again,
  // this call chooses es and stores it.
  EXPECT_EQ(RoderConst::GetServerCode(), "es");
  EXPECT_EQ(kelvo::Prefs::GetString("ServerCode"), "es");
}

TEST_F(ChannelLoadTest, FirstUseFixesTheServerCodeForLaterRuns) {
  LocalChannelData data;
  data.ChannelID = "2004";
  AppData::SetChannelData(data);
  EXPECT_EQ(RoderConst::GetServerCode(), "es");
  EXPECT_EQ(kelvo::Prefs::GetString("ServerCode"), "es");
  // Later runs keep the stored choice for channels that do not force one.
  kelvo::Prefs::SetString("ServerCode", "pt");
  // Clears the mark for the first use, which imitates a new process; the stored pt must then win
  // and must not be overwritten with es.
  RoderConst::ResetFirstUse();
  EXPECT_EQ(RoderConst::GetServerCode(), "pt");
  EXPECT_EQ(kelvo::Prefs::GetString("ServerCode"), "pt");
  EXPECT_FALSE(RoderConst::IsSupportASTC());
}

}  // namespace
