/*
 * Checks how the player's language is chosen and how program texts and template labels are read,
 * parsed and cached per language. The fixture replaces the outside sources with its own fields and
 * a temporary folder, so a test changes a field or writes a file and asks again. Program texts
 * come from files in the language folder, labels from named assets, and each has its own line
 * parser. The utility keeps its state for the whole process, so it is reset around each fixture
 * test.
 */
#include "support/process_state.h"
#include "ui/MultiLanguageUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "engine/fs/fs.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace stdfs = std::filesystem;
using testing_support::LogCapture;
using Labels = std::map<std::string, std::string>;

namespace {

using testing_support::WriteText;

// Reads a file from the game folder in the source tree. One that cannot be read gives an empty
// string, so the checks on its content fail.
std::string GameFile(const std::string& relative) {
  auto text = kelvo::fs::ReadFile(stdfs::path(SHELL_SOURCE_DIR) / "game" / relative);
  return text ? *text : "";
}

// Language folder, label assets and settings in a temporary folder.
class MultiLanguageTest : public ::testing::Test {
 protected:
  // The sources read the fixture's fields at the time of each call, so a test may change them
  // after SetUp. They capture this fixture, so TearDown must reset the utility before the fixture
  // goes.
  void SetUp() override {
    testing_support::ResetProcessState();
    MultiLanguageUtil::Sources sources;
    sources.languageFolder = [this] { return folder_; };
    sources.appName = [this] { return appName_; };
    sources.deviceLanguage = [this] { return device_; };
    sources.loadSetting = [this](const std::string& key) -> std::optional<std::string> {
      const auto found = settings_.find(key);
      if (found == settings_.end()) return std::nullopt;
      return found->second;
    };
    sources.storeSetting = [this](const std::string& key, const std::string& value) { settings_[key] = value; };
    sources.labelText = [this](const std::string& name) -> std::optional<std::string> {
      const auto found = labelAssets_.find(name);
      if (found == labelAssets_.end()) return std::nullopt;
      return found->second;
    };
    MultiLanguageUtil::SetSources(sources);
  }
  void TearDown() override { testing_support::ResetProcessState(); }

  testing_support::TempDir dir_;
  // Two levels below the temporary folder, so that its parent is also ours to write in. It is
  // built from dir_ and has to stay declared after it.
  stdfs::path folder_ = dir_ / "data" / "CSLanguage";
  std::string appName_;
  std::string device_ = "en";
  std::map<std::string, std::string> settings_;
  std::map<std::string, std::string> labelAssets_;
};

// The order of choice is the stored setting, then the device language if the support list has it,
// then English.
TEST_F(MultiLanguageTest, PlayerLanguageIsStoredChoiceOrSupportedDeviceLanguageOrEnglish) {
  struct Case {
    const char* what;
    std::optional<std::string> stored;
    std::string device;
    // No value means that the file is not written at all, which differs from a file with broken
    // content.
    std::optional<std::string> supportFile;
    std::string appName;
    std::string expected;
    bool warns;
  };
  // The member for an app is its name in lower case without spaces: "Demo Cards" reads
  // "democards". That list replaces the common one, so "ph" is not supported there.
  const std::string support = R"({"common": "en,ph,id", "democards": "en,pt"})";
  const Case cases[] = {
      {"stored choice wins", "es", "ph", support, "", "es", false},
      {"Filipino device, ph supported", std::nullopt, "fil", support, "", "ph", false},
      {"Indonesian device reports in", std::nullopt, "in", support, "", "id", false},
      {"unsupported device language", std::nullopt, "de", support, "", "en", false},
      {"the app's own member", std::nullopt, "pt", support, "Demo Cards", "pt", false},
      {"the app's member replaces common", std::nullopt, "ph", support, "Demo Cards", "en", false},
      {"an app without a member uses common", std::nullopt, "ph", support, "Other Game", "ph", false},
      {"no file", std::nullopt, "ph", std::nullopt, "", "en", true},
      {"bad JSON", std::nullopt, "ph", "{common", "", "en", true},
      {"no common member", std::nullopt, "ph", R"({"democards": "ph"})", "", "en", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Run again for each case, since the language chosen or a list read in the case before could
    // otherwise be kept. The temporary folder stays the same, so its content is removed by hand.
    SetUp();
    stdfs::remove_all(folder_);
    if (c.supportFile) WriteText(folder_ / "SupportLanguage.txt", *c.supportFile);
    settings_.clear();
    if (c.stored) settings_[MultiLanguageUtil::SELECT_LANGUAGE_KEY] = *c.stored;
    device_ = c.device;
    appName_ = c.appName;
    LogCapture log;
    EXPECT_EQ(MultiLanguageUtil::GetPlayerLanguageShort(), c.expected);
    // A fallback to the default is not stored: the language files may
    // arrive later (the boot relabels dialogs before they are in place).
    const bool fallback = !c.stored && c.expected == std::string(MultiLanguageUtil::DEFAULT_LANGUAGE);
    // Looking up an absent key in the map creates an empty string, so "" here means that nothing
    // was stored.
    EXPECT_EQ(settings_[MultiLanguageUtil::SELECT_LANGUAGE_KEY], fallback ? "" : c.expected);
    // Compared in both directions: a missing or broken list must warn, and a mere fallback for an
    // unsupported language must not.
    EXPECT_EQ(log.Contains(kelvo::LogType::Warning, "SupportLanguage.txt"), c.warns) << log.Dump();
  }
}

TEST_F(MultiLanguageTest, CommonListAndDeviceCodes) {
  WriteText(folder_ / "SupportLanguage.txt", R"({"common": "en,ph", "democards": "pt"})");
  appName_ = "Demo Cards";
  // The app's own list replaces the common one for support, while the common one can still be
  // asked for by itself.
  EXPECT_EQ(MultiLanguageUtil::GetSupportLanguage(), (std::vector<std::string>{"pt"}));
  EXPECT_EQ(MultiLanguageUtil::GetCommonLanguage(), (std::vector<std::string>{"en", "ph"}));
  for (const auto& [device, code] :
       {std::pair{"fil", "ph"}, std::pair{"in", "id"}, std::pair{"EN", "en"}, std::pair{"pt", "pt"}}) {
    device_ = device;
    EXPECT_EQ(MultiLanguageUtil::GetSystemLanguageShort(), code) << device;
    // The support list holds only "pt" here, yet "ph", "id" and "en" come back as well, so this
    // call converts the device code without checking it against the list.
    EXPECT_EQ(MultiLanguageUtil::FindLanguageShort(), code) << device;
  }
}

TEST(MultiLanguageDefaults, DeviceLanguageComesFromTheLocale) {
  // This test has no fixture and so no replaced sources: after the reset the utility reads the
  // real environment.
  MultiLanguageUtil::Reset();
  const char* old = std::getenv("LC_ALL");
  // Copied into a string, because the pointer from getenv may no longer be good once setenv has
  // run.
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  for (const auto& [locale, code] : {std::pair{"pt_BR.UTF-8", "pt"}, std::pair{"fil_PH", "ph"}, std::pair{"C", "en"}}) {
    setenv("LC_ALL", locale, 1);
    EXPECT_EQ(MultiLanguageUtil::GetSystemLanguageShort(), code) << locale;
  }
  // The environment belongs to the whole process. A variable that was not set before is removed,
  // not left behind as an empty one.
  if (saved) {
    setenv("LC_ALL", saved->c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}

// Program text lines have a looser form than label lines. An empty value is kept as an entry, a
// value without quotes is dropped, and the first of two equal keys wins. The " = " inside a quoted
// value stays part of it, and the last line counts even without a line break.
TEST_F(MultiLanguageTest, ProgramTextLines) {
  const Labels table = MultiLanguageUtil::ParseCSLocalizable(
      "KEY = \"a = b\"\r\n"
      "Plain = \"text\"\n"
      "\n"
      "no separator here\n"
      "Empty = \"\"\n"
      "Short = x\n"
      "Plain = \"the second one\"\n"
      "Tips = \"{0} MB\"");
  EXPECT_EQ(table, (Labels{{"KEY", "a = b"}, {"Plain", "text"}, {"Empty", ""}, {"Tips", "{0} MB"}}));
}

// The last argument says whether a cached table may be used. The file name carries the code in
// capitals, so "en" reads CSLocalizable_EN.txt.
TEST_F(MultiLanguageTest, ProgramTextsAreReadOncePerLanguageUnlessAskedAgain) {
  // A table read before the files are copied is cached empty for the run.
  EXPECT_EQ(MultiLanguageUtil::GetCSLocalizableText("en", "Retry", true), "");
  WriteText(folder_ / "CSLocalizable_EN.txt", GameFile("CSLanguage/CSLocalizable_EN.txt"));
  EXPECT_EQ(MultiLanguageUtil::GetCSLocalizableText("en", "Retry", true), "");
  // Reading past the cache also replaces what is cached. That is why the next cached call, made
  // after the file has changed, still answers "Retry" and not "Again".
  EXPECT_EQ(MultiLanguageUtil::GetCSLocalizableText("en", "Retry", false), "Retry");
  WriteText(folder_ / "CSLocalizable_EN.txt", "Retry = \"Again\"\n");
  EXPECT_EQ(MultiLanguageUtil::GetCSLocalizableText("en", "Retry", true), "Retry");
  EXPECT_EQ(MultiLanguageUtil::GetCSLocalizableText("en", "Retry", false), "Again");
  // An unknown key gives an empty string, just like a language without a table.
  EXPECT_EQ(MultiLanguageUtil::GetCSLocalizableText("en", "NoSuchKey", true), "");
}

TEST_F(MultiLanguageTest, ALanguageCodeCannotReachFilesOutsideTheLanguageFolder) {
  WriteText(folder_ / "CSLocalizable_EN.txt", "K = \"inside\"\n");
  WriteText(folder_.parent_path() / "OUTSIDE.txt", "K = \"outside\"\n");
  LogCapture log;
  // Put into the file name, this code would lead through the language folder to OUTSIDE.txt beside
  // it. That file exists, so the empty answer comes from the refusal and not from a missing file.
  EXPECT_EQ(MultiLanguageUtil::GetCSLocalizableText("/../../outside", "K", false), "");
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "refused language")) << log.Dump();
  // An asset of exactly the name this code would produce is supplied, so an empty result again
  // shows that the code was refused before the lookup.
  labelAssets_["PrefabLabelIn_X/../Y"] = "-------- Prefab:A\nA/B = \"c\"";
  EXPECT_TRUE(MultiLanguageUtil::ReadLanguageLabelInfo("x/../y", false)->allLabelData.empty());
}

TEST(LabelFile, LineMatchingTakesTheLastSeparatorThatAQuoteFollows) {
  using Match = std::optional<std::pair<std::string, std::string>>;
  struct Case {
    const char* line;
    Match expected;
  };
  const Case cases[] = {
      {R"(Shop/Panel/Title = "Shop")", Match{{"Shop/Panel/Title", "Shop"}}},
      {R"(A = "x = "y"")", Match{{"A = \"x", "y\""}}},
      {R"(Say = "He said \"hi\"")", Match{{"Say", "He said \"hi\""}}},
      {R"(Two = "Line1\nLine2")", Match{{"Two", "Line1\nLine2"}}},
      {R"(Tab	=	"tabs are blanks too")", Match{{"Tab", "tabs are blanks too"}}},
      {R"(Accent = "caf\u00e9 \\ end")", Match{{"Accent", "caf\xC3\xA9 \\ end"}}},
      {R"(Empty = "")", Match{{"Empty", ""}}},
      {R"(NoQuotes = text)", std::nullopt},
      {R"(Open = "never closed)", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(VantorLabelLanguageData::MatchLine(c.line), c.expected) << c.line;
}

TEST(LabelFile, SectionsPerTemplateInBothLineEndings) {
  const std::string lf = GameFile("Resources/Language/PrefabLabelIn_EN.txt");
  // Stops here if the file could not be read, since GameFile reports that only as empty text.
  ASSERT_FALSE(lf.empty());
  std::string crlf;
  // Builds a second copy with a carriage return before each line feed; both copies must parse to
  // the same sections.
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  for (const std::string& text : {lf, crlf}) {
    const auto data = VantorLabelLanguageData::Parse("en", text);
    EXPECT_EQ(data.allLabelData.size(), 3u);
    const auto& detection = data.allLabelData.at("UI/Reservation/Prefab/UINetWorkDetection");
    // The break inside the text is written as an escape in the file, so it does not end the line
    // there.
    EXPECT_EQ(detection.at("UINetWorkDetection/ContentLabel"), "Checking your connection.\nThis takes a few seconds.");
    EXPECT_EQ(detection.size(), 4u);
    EXPECT_EQ(data.allLabelData.at("UI/Reservation/Prefab/LocalTipsPanel").size(), 2u);
  }
}

TEST(LabelFile, AnEmptyLineOrALineWithoutSeparatorEndsASectionAndRepeatsKeepTheFirst) {
  LogCapture log;
  // Three kinds of line are lost: the stray one before a section, those after a section has ended,
  // and the repeated label. Shop/B is well formed but follows a line without a separator, and
  // Bag/B follows an empty line.
  const auto data = VantorLabelLanguageData::Parse("en",
                                                   "stray = \"before any section\"\n"
                                                   "-------- Prefab:UI/Shop.prefab\n"
                                                   "Shop/A = \"a\"\n"
                                                   "Shop/A = \"repeat\"\n"
                                                   "no separator\n"
                                                   "Shop/B = \"after the end\"\n"
                                                   "-------- Prefab:UI/Bag.prefab\n"
                                                   "Bag/A = \"bag\"\n"
                                                   "\n"
                                                   "Bag/B = \"after the empty line\"\n"
                                                   "-------- Prefab:UI/Shop.prefab\n"
                                                   "Shop/C = \"second section of the same name\"\n");
  // Section names lose their ".prefab" ending. The second UI/Shop section is dropped whole and not
  // merged, so Shop/C is missing although its key is new.
  EXPECT_EQ(data.allLabelData,
            (std::map<std::string, Labels>{{"UI/Shop", {{"Shop/A", "a"}}}, {"UI/Bag", {{"Bag/A", "bag"}}}}));
  EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, "repeats the label Shop/A")) << log.Dump();
  EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, "repeats the section UI/Shop")) << log.Dump();
}

TEST_F(MultiLanguageTest, LabelMapsByTemplatePathAndLanguage) {
  labelAssets_["PrefabLabelIn_EN"] = "-------- Prefab:UI/Shop/Shop.prefab\nShop/Panel/Title = \"Shop\"\n";
  labelAssets_["PrefabLabelIn_PH"] = GameFile("Resources/Language/PrefabLabelIn_PH.txt");
  // Templates are found by path without ".prefab", and "en" leads to the asset PrefabLabelIn_EN.
  EXPECT_EQ(MultiLanguageUtil::FindLableInfoByPath("UI/Shop/Shop", "en"), (Labels{{"Shop/Panel/Title", "Shop"}}));
  EXPECT_EQ(MultiLanguageUtil::FindLableInfoByPath("UI/Reservation/Prefab/LocalTipsPanel", "ph")
                .at("LocalTipsPanel/Cancel/Label"),
            "Kanselahin");
  // An unknown template gives an empty map, so a caller can look labels up without a separate
  // check.
  EXPECT_TRUE(MultiLanguageUtil::FindLableInfoByPath("UI/None", "en").empty());

  // Cached until read again without the cache.
  labelAssets_["PrefabLabelIn_EN"] = "-------- Prefab:UI/Shop/Shop.prefab\nShop/Panel/Title = \"Store\"\n";
  // The asset has changed by now, but the cached call still gives the labels of the first read;
  // only the call without the cache picks up "Store".
  EXPECT_EQ(
      MultiLanguageUtil::ReadLanguageLabelInfo("en", true)->allLabelData.at("UI/Shop/Shop").at("Shop/Panel/Title"),
      "Shop");
  EXPECT_EQ(
      MultiLanguageUtil::ReadLanguageLabelInfo("en", false)->allLabelData.at("UI/Shop/Shop").at("Shop/Panel/Title"),
      "Store");

  LogCapture log;
  // A language without an asset still gives a result that can be used: it carries the code asked
  // for and no labels, and the failure is logged as an error.
  const auto missing = MultiLanguageUtil::ReadLanguageLabelInfo("xx", true);
  EXPECT_EQ(missing->language, "xx");
  EXPECT_TRUE(missing->allLabelData.empty());
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "找不到语言资源，加载失败！")) << log.Dump();
}

}  // namespace
