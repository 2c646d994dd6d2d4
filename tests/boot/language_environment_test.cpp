// The language tables as the application core wires them: the language
// folder of the data folder, the stored settings, and the label files from
// the built-in resources (developer mode) or the bundle holding them,
// downloaded or packaged.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "boot/Localizable.h"
#include "core/AppConst.h"
#include "core/LanguageEnvironment.h"
#include "core/ResourceEnvironment.h"
#include "core/Util.h"
#include "engine/app/application.h"
#include "engine/assets/resources.h"
#include "engine/prefs/prefs.h"
#include "log/PersistentDataMgr.h"
#include "res/ResourceManager.h"
#include "res/VantorAssetbundleConfig.h"
#include "support/bundle_writer.h"
#include "support/engine_world.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "ui/MultiLanguageUtil.h"

namespace stdfs = std::filesystem;
using LuaFramework::Util;
using testing_support::BundleWriter;

namespace {

using testing_support::WriteText;

// One prefab's block in a label file. The header's "Prefab:" and ".prefab" are not part of the
// lookup key, which is "UI/Shop". The title goes in unescaped, so it must not contain a quote.
std::string Labels(const std::string& title) {
  return "-------- Prefab:UI/Shop.prefab\nShop/Title = \"" + title + "\"\n";
}

// The data, package and resource folders are siblings under one temporary folder, so a downloaded
// bundle and a packaged one of the same name can exist side by side.
class LanguageEnvironmentTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    kelvo::Application::SetPersistentDataFolder((dir_ / "data").string());
    kelvo::Application::SetPackagedAssetsFolder((dir_ / "package").string());
    kelvo::Resources::SetRoot(dir_ / "Resources");
    // The preference file lies inside the data folder, so the folder is made before the file is
    // opened.
    stdfs::create_directories(dir_ / "data");
    ASSERT_TRUE(kelvo::Prefs::Open(dir_ / "data" / "prefs.sqlite"));
    InstallResourceEnvironment();
    InstallLanguageEnvironment();
  }
  // The bundle configuration and the resource root are static state pointing at this test's
  // folders; a later test in the same process would otherwise inherit them.
  void TearDown() override {
    Marlo::VantorAssetbundleConfig::Reload();
    kelvo::Resources::SetRoot("Resources");
    EngineTest::TearDown();
  }
  // The index and manifest of a first start, with the bundle "language"
  // holding the label files.
  void WriteBundleIndex() {
    // Only the EN label file is listed as an asset of the bundle, which is why the lookup for "ph"
    // further down comes back empty.
    const nlohmann::json index = {{"assetbundle",
                                   {{"language",
                                     {{"name", "language"},
                                      {"isbase", true},
                                      {"depend", nlohmann::json::array()},
                                      {"assets", {"Language/PrefabLabelIn_EN"}}}}}}};
    // The index is not a plain file: it is a text asset named "AssetBundles" inside a bundle of
    // its own. The manifest written next has to name the same bundle, "language", as the index
    // does.
    BundleWriter().AddText("AssetBundles", index.dump()).Write(Util::BundleDirectory() + "Info_Local.assetbundle");
    testing_support::WriteManifestBundle(Util::BundleDirectory() + "AssetBundle",
                                         {{"language", {{"hash", "h"}, {"dependencies", nlohmann::json::array()}}}});
  }

  testing_support::TempDir dir_;
};

// No bundle and no index are written here, so the label can only come from the resource folder.
// The file name carries "EN" while the caller passes "en".
TEST_F(LanguageEnvironmentTest, DeveloperModeReadsLabelFilesFromTheBuiltInResources) {
  LuaFramework::AppConst::DebugMode = true;
  WriteText(dir_ / "Resources/Language/PrefabLabelIn_EN.txt", Labels("Built in"));
  EXPECT_EQ(MultiLanguageUtil::FindLableInfoByPath("UI/Shop", "en").at("Shop/Title"), "Built in");
}

// The packaged copy stays in place throughout. Once a copy exists at the local path the next read
// must return "Downloaded", so the result of the first read must not be served again.
TEST_F(LanguageEnvironmentTest, BundleModeReadsTheDownloadedBundleElseThePackagedOne) {
  WriteBundleIndex();
  BundleWriter()
      .AddText("Language/PrefabLabelIn_EN", Labels("Packaged"))
      .Write(Util::GetKelvoBundleStreamingPath("language"));
  // Both at() calls throw on a missing key, so an unread label file fails the test instead of
  // comparing an empty text.
  EXPECT_EQ(MultiLanguageUtil::ReadLanguageLabelInfo("en", false)->allLabelData.at("UI/Shop").at("Shop/Title"),
            "Packaged");
  BundleWriter()
      .AddText("Language/PrefabLabelIn_EN", Labels("Downloaded"))
      .Write(Util::GetKelvoBundleLocalPath("language"));
  EXPECT_EQ(MultiLanguageUtil::ReadLanguageLabelInfo("en", false)->allLabelData.at("UI/Shop").at("Shop/Title"),
            "Downloaded");
  // A language without a label file still gives a result that can be dereferenced, with no labels
  // in it.
  EXPECT_TRUE(MultiLanguageUtil::ReadLanguageLabelInfo("ph", false)->allLabelData.empty()) << "no bundle holds it";
}

TEST_F(LanguageEnvironmentTest, TablesComeFromTheDataFolderAndTheChoiceIsStored) {
  WriteText(Util::LanguageDirectory() + "SupportLanguage.txt", R"({"common": "en,ph"})");
  WriteText(Util::LanguageDirectory() + "CSLocalizable_EN.txt", "Retry = \"Retry\"\n");
  EXPECT_EQ(Localizable::Retry(), "Retry");  // the first read picks and stores the language
  // The test does not fix which language the first read picks; it only asks that the stored
  // setting and the reported language agree.
  const std::string chosen = MultiLanguageUtil::GetPlayerLanguageShort();
  EXPECT_EQ(PersistentDataMgr::GetString(MultiLanguageUtil::SELECT_LANGUAGE_KEY), chosen);
  // Changing the stored setting behind the class's back must show in the next call, so the setting
  // is read again rather than remembered from the first pick.
  PersistentDataMgr::SetString(MultiLanguageUtil::SELECT_LANGUAGE_KEY, "ph");
  EXPECT_EQ(MultiLanguageUtil::GetPlayerLanguageShort(), "ph");
}

}  // namespace
