// The hot-update info, the language tables and audio clips as the scripts
// see them: snippets with the value they return or the text their error
// must contain, over a language folder and label files of the fixture.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "boot/HotUpdateData.h"
#include "core/AppData.h"
#include "core/wrap_core.h"
#include "engine/assets/resources.h"
#include "engine/audio/wav.h"
#include "lua_vm.h"
#include "script/bind/LuaBind.h"
#include "support/process_state.h"
#include "support/temp_dir.h"
#include "ui/MultiLanguageUtil.h"

namespace {

namespace stdfs = std::filesystem;

// One snippet and its outcome. The name also becomes the test's name, so it must stay unique after
// CaseName has replaced its spaces and signs.
struct Case {
  const char* name;
  const char* code;
  const char* expected;  // "error: ..." means an error containing the rest
};

// Binary mode keeps line ends and the bytes of the WAV file as given, zero bytes included, since
// the string is written by its length. The stream is a temporary, so the file is closed and
// complete when the function returns.
void WriteText(const stdfs::path& path, const std::string& text) {
  stdfs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Label and program-text files, the supported languages, a device in
// Filipino, the app "Demo Cards", and one sound in the resources folder.
class ScriptRecords : public ::testing::Test {
 protected:
  // The state is reset first, so nothing from an earlier test shows through. The folder and
  // setting callbacks capture the fixture and must not be called after it is gone.
  void SetUp() override {
    testing_support::ResetProcessState();
    MultiLanguageUtil::Sources sources;
    sources.languageFolder = [this] { return dir_ / "CSLanguage"; };
    // The name matches the key "democards" in the support file below, so the app's languages are
    // en, ph and pt and not the common en and id.
    sources.appName = [] { return std::string("Demo Cards"); };
    // The scripts see this device language as "ph", which is in the app's list and so becomes the
    // player's language too.
    sources.deviceLanguage = [] { return std::string("fil"); };
    // A key that was not stored gives nullopt, which differs from a stored empty text.
    sources.loadSetting = [this](const std::string& key) -> std::optional<std::string> {
      const auto found = settings_.find(key);
      return found == settings_.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
    sources.storeSetting = [this](const std::string& key, const std::string& value) { settings_[key] = value; };
    // Only the English label file exists, so a question for "pt" labels takes the path of a
    // missing file although the app supports that language.
    sources.labelText = [](const std::string& name) -> std::optional<std::string> {
      if (name != "PrefabLabelIn_EN") return std::nullopt;
      // The header line names the template, and scripts ask for it without the "Prefab:" prefix
      // and the ".prefab" ending. In the file the inner quotes are written with a backslash, which
      // the reader removes: the script gets Buy "now".
      return "-------- Prefab:UI/Shop/Shop.prefab\nShop/Panel/Title = \"Shop\"\nShop/Panel/Buy = \"Buy \\\"now\\\"\"\n";
    };
    MultiLanguageUtil::SetSources(sources);
    WriteText(dir_ / "CSLanguage" / "CSLocalizable_EN.txt", "Retry = \"Again\"\nQuit = \"Leave\"\n");
    WriteText(dir_ / "CSLanguage" / "SupportLanguage.txt", R"({"common": "en,id", "democards": "en,ph,pt"})");
    // 441 samples in one channel at 44100 a second last 0.01 s. The table expects
    // 0.0099999997764826 because the length is a float, and Lua prints it as a double with 14
    // digits.
    const std::vector<float> samples(441, 0.25f);
    WriteText(dir_ / "Resources" / "Sound" / "Win.wav", kelvo::wav::Encode16(samples.data(), samples.size(), 1, 44100));
    // Sounds are named relative to this folder and without their ending, so "Sound/Win" finds
    // Win.wav.
    kelvo::Resources::SetRoot(dir_ / "Resources");
    HotUpdateData::osFolder = "android";
  }
  void TearDown() override {
    testing_support::ResetProcessState();
    // The root is shared by the whole process and pointed into dir_, which goes away with the
    // fixture.
    kelvo::Resources::SetRoot({});
    testing_support::ResetProcessState();
  }

  testing_support::TempDir dir_;
  std::map<std::string, std::string> settings_;
  // Declared last and therefore destroyed first: the VM closes before the settings and the folder
  // go.
  bind_test::LuaVm vm_;
};

// Each row runs in a fixture and VM of its own, so no row sees what another changed. Rows that
// expect no labels call next() on the result, which raises an error for nil, so they prove that an
// empty table comes back. The row that changes a label reads it again through a second call and
// still gets "Shop", so a script's edit does not reach the cached file.
const Case kCases[] = {
    // The hot-update info.
    {"info defaults", "local h = HotUpdateData.New(); return h.SvnVersion .. '|' .. h.Version .. '|' .. h.VDic", "0||"},
    {"info addresses",
     "local h = HotUpdateData.New(); h.ServerURL = 'http://cdn/'; h.BDicPath = 'ab'; h.SDicPath = 'lua';"
     "h.VDic = 'http://v/'; return h:GetBundlePath() .. ' ' .. h:GetLuaPath() .. ' ' .. h:GetVersionsPath()",
     "http://cdn/ab/android/ http://cdn/lua/ http://v/"},
    {"info revisions are integers",
     "local h = HotUpdateData.New(); h.MinSvnVersion = 3; h.SvnVersion = 12; return h.SvnVersion - h.MinSvnVersion",
     "9"},
    {"info text for the log",
     "local h = HotUpdateData.New(); h.MinVersion = '1.0.2'; h.SvnVersion = 40;"
     "local s = h:ToString(); return s:find('MinVersion: 1.0.2', 1, true) ~= nil and s:find('SvnVersion:40', 1, true) "
     "~= nil",
     "true"},
    {"info revision refuses text", "HotUpdateData.New().SvnVersion = 'x'",
     "error: HotUpdateData.SvnVersion: invalid value (got string)"},
    {"info built with arguments", "HotUpdateData.New('x')",
     "error: invalid arguments to ctor method: HotUpdateData.New"},
    {"info method called with a dot", "HotUpdateData.New().GetLuaPath()",
     "error: invalid arguments to method: HotUpdateData.GetLuaPath"},
    {"no info before the update state fetched it", "return AppData.HotUpdateData", "nil"},
    {"app info takes only an info", "AppData.HotUpdateData = 'x'",
     "error: AppData.HotUpdateData: invalid value (got string)"},

    // Languages.
    {"device language", "return MultiLanguageUtil.GetSystemLanguageShort() .. MultiLanguageUtil.FindLanguageShort()",
     "phph"},
    {"languages of the app", "return table.concat(MultiLanguageUtil.GetSupportLanguage(), ',')", "en,ph,pt"},
    {"common languages", "return table.concat(MultiLanguageUtil.GetCommonLanguage(), ',')", "en,id"},
    {"player language from a supported device language", "return MultiLanguageUtil.GetPlayerLanguageShort()", "ph"},
    {"labels of one template",
     "local t = MultiLanguageUtil.FindLableInfoByPath('UI/Shop/Shop', 'en');"
     "return t['Shop/Panel/Title'] .. '|' .. t['Shop/Panel/Buy']",
     "Shop|Buy \"now\""},
    {"no labels for an unknown template", "return next(MultiLanguageUtil.FindLableInfoByPath('UI/None', 'en')) == nil",
     "true"},
    {"no labels for a missing language",
     "return next(MultiLanguageUtil.FindLableInfoByPath('UI/Shop/Shop', 'pt')) == nil", "true"},
    {"whole label file",
     "local d = MultiLanguageUtil.ReadLanguageLabelInfo('en', true);"
     "return d.language .. '|' .. d.allLabelData['UI/Shop/Shop']['Shop/Panel/Title']",
     "en|Shop"},
    {"label file is read-only", "MultiLanguageUtil.ReadLanguageLabelInfo('en', true).language = 'x'",
     "error: property VantorLabelLanguageData.language is read-only"},
    {"changing a label table leaves the cached file",
     "local d = MultiLanguageUtil.ReadLanguageLabelInfo('en', true);"
     "d.allLabelData['UI/Shop/Shop']['Shop/Panel/Title'] = 'changed';"
     "return MultiLanguageUtil.FindLableInfoByPath('UI/Shop/Shop', 'en')['Shop/Panel/Title']",
     "Shop"},
    {"label file wants the cache switch", "MultiLanguageUtil.ReadLanguageLabelInfo('en')",
     "error: invalid arguments to method: MultiLanguageUtil.ReadLanguageLabelInfo"},
    {"program text", "return MultiLanguageUtil.GetCSLocalizableText('en', 'Quit', false)", "Leave"},
    {"program text of an unknown key",
     "return '[' .. MultiLanguageUtil.GetCSLocalizableText('en', 'None', true) .. ']'", "[]"},
    {"program text of a missing language",
     "return '[' .. MultiLanguageUtil.GetCSLocalizableText('pt', 'Quit', false) .. ']'", "[]"},
    {"language util is constructible", "return type(MultiLanguageUtil.New())", "userdata"},

    // Audio clips from the resource loads.
    {"sound from the resources folder",
     "local c = Marlo.ResourceManager.getInstance():LoadAudio('Sound/Win', false);"
     "return c.typeName .. ' ' .. c.samples .. ' ' .. c.channels .. ' ' .. c.frequency .. ' ' .. c.length",
     "AudioClip 441 1 44100 0.0099999997764826"},
    {"the clip an audio source plays",
     "local c = Marlo.ResourceManager.getInstance():LoadAudio('Sound/Win', false).clip;"
     "return c.name .. ' ' .. c.samples .. ' ' .. c.frequency",
     "Win 441 44100"},
    {"no sound for a missing path", "return Marlo.ResourceManager.getInstance():LoadAudio('Sound/None', false) == nil",
     "true"},
    {"clip shape is read-only", "Marlo.ResourceManager.getInstance():LoadAudio('Sound/Win', false).frequency = 8000",
     "error: property AudioClipAsset.frequency is read-only"},
};

// The parameter is added here and not in ScriptRecords, so the plain tests below can use the same
// fixture without one.
class ScriptRecordSnippets : public ScriptRecords, public ::testing::WithParamInterface<Case> {};

TEST_P(ScriptRecordSnippets, Snippet) {
  const Case& c = GetParam();
  const std::string result = vm_.Run(c.code);
  const std::string expected = c.expected;
  // rfind with position 0 matches only at the start, so this asks whether the expected text begins
  // with "error: ". Those 7 characters are then cut off and the rest is searched for anywhere,
  // since Lua can put a chunk name and line before the message.
  if (expected.rfind("error: ", 0) == 0) {
    EXPECT_EQ(result.rfind("error: ", 0), 0u) << result;
    EXPECT_NE(result.find(expected.substr(7)), std::string::npos) << result;
  } else {
    EXPECT_EQ(result, expected);
  }
}

// Characters other than letters and digits become underscores, so "info defaults" gives
// "info_defaults". The cast is needed because isalnum is undefined for negative char values.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char* p = info.param.name; *p != '\0'; ++p)
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Table, ScriptRecordSnippets, ::testing::ValuesIn(kCases), CaseName);

// The info the boot holds and the one the scripts see are one record.
TEST_F(ScriptRecords, AppInfoIsSharedBothWays) {
  AppData::HotUpdateData = HotUpdateData::FromJson(R"({"Version": "1.4.0", "SvnVersion": 30})");
  ASSERT_NE(AppData::HotUpdateData, nullptr);
  // The script's 30 + 1 must appear in the boot's own record as 31, which a copy would not show.
  EXPECT_EQ(vm_.Run("local h = AppData.HotUpdateData; h.SvnVersion = h.SvnVersion + 1; return h.Version"), "1.4.0");
  EXPECT_EQ(AppData::HotUpdateData->SvnVersion, 31);

  // The new record is held only by a local of this chunk, so afterwards AppData has to keep it
  // alive by itself.
  EXPECT_EQ(vm_.Run("local h = HotUpdateData.New(); h.Version = '2.0.0'; AppData.HotUpdateData = h"), "nil");
  ASSERT_NE(AppData::HotUpdateData, nullptr);
  EXPECT_EQ(AppData::HotUpdateData->Version, "2.0.0");
  EXPECT_EQ(vm_.Run("AppData.HotUpdateData = nil"), "nil");
  EXPECT_EQ(AppData::HotUpdateData, nullptr);
}

// The player language is stored on its first reading.
TEST_F(ScriptRecords, PlayerLanguageIsStoredAndThenWins) {
  EXPECT_EQ(vm_.Run("return MultiLanguageUtil.GetPlayerLanguageShort()"), "ph");
  EXPECT_EQ(settings_[MultiLanguageUtil::SELECT_LANGUAGE_KEY], "ph");
  // The device still reports Filipino, so "pt" in the next answer can only come from the stored
  // setting.
  settings_[MultiLanguageUtil::SELECT_LANGUAGE_KEY] = "pt";
  EXPECT_EQ(vm_.Run("return MultiLanguageUtil.GetPlayerLanguageShort()"), "pt");
}

// A destroyed clip asset gives an error naming the member, not a crash.
TEST_F(ScriptRecords, AReleasedClipIsAnErrorNotACrash) {
  // The clip stays in a global for the later chunk, and reading it once shows that it works before
  // it is destroyed.
  ASSERT_EQ(vm_.Run("clip = Marlo.ResourceManager.getInstance():LoadAudio('Sound/Win', false); return clip.samples"),
            "441");
  // Loading the same path again reaches the asset the script holds, so destroying it here takes it
  // away from under the script.
  auto asset = kelvo::Resources::Load("Sound/Win");
  ASSERT_NE(asset, nullptr);
  asset->DestroyAsset();
  const std::string result = vm_.Run("return clip.samples");
  EXPECT_EQ(result.rfind("error: ", 0), 0u) << result;
  EXPECT_NE(result.find("AudioClipAsset.samples"), std::string::npos) << result;
}

}  // namespace
