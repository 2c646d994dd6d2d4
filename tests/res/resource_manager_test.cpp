/*
 * Drives the asset manager over real bundle files written for each test: which bundle serves a
 * key, what is opened, cached and closed, what is logged for missing or damaged files, and how
 * built-in resources take over in developer mode. A bundle test writes an index (the keys of each
 * bundle), a manifest (their dependencies) and the bundles, then loads by key and looks at the
 * result and the manager's state. That state is static, so changed files show only after the
 * configuration is reloaded and the opened bundles are released.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "engine/app/application.h"
#include "engine/assets/resources.h"
#include "engine/core/transform.h"
#include "res/ResourceManager.h"
#include "res/VantorAssetbundleConfig.h"
#include "support/bundle_writer.h"
#include "support/engine_world.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace res_tests {
namespace {

using kelvo::LogType;
using kelvo::TextAsset;
using Marlo::ResourceManager;
using testing_support::BundleWriter;

// A data folder with the bundle directory and a packaged bundle folder, the
// manager started in bundle mode over them.
class ResourceManagerTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    std::filesystem::create_directories(bundles());
    std::filesystem::create_directories(packaged());
    std::filesystem::create_directories(builtin());
    kelvo::Resources::SetRoot(builtin());
    // Saved in the order persistent, cache, packaged; TearDown puts them back by index 0, 1 and 2,
    // so both places must change together.
    savedRoots_ = {kelvo::Application::persistentDataFolder(), kelvo::Application::temporaryCacheFolder(),
                   kelvo::Application::packagedAssetsFolder()};
    kelvo::Application::SetPersistentDataFolder((dir_ / "data").string());
    kelvo::Application::SetTemporaryCacheFolder((dir_ / "cache").string());
    kelvo::Application::SetPackagedAssetsFolder((dir_ / "package").string());
    ResourceManager::Environment env;
    env.bundleDirectory = [this] { return bundles().string() + "/"; };
    env.streamingBundleDirectory = [this] { return packaged().string() + "/"; };
    // This callback and the next read the fixture's fields when they are called, so a test can
    // change debugMode_ or appName_ after SetUp without setting the environment again.
    env.debugMode = [this] { return debugMode_; };
    env.channelAppName = [this] { return appName_; };
    env.channelRecordMissing = [this] { ++missingChannel_; };
    // Records the path and hands the same instance back, so the tests can count relabel calls
    // without changing the object.
    env.relabel = [this](kelvo::GameObject* instance, const std::string& path) {
      relabelled_.push_back(path);
      return instance;
    };
    ResourceManager::SetEnvironment(env);
  }
  void TearDown() override {
    // The callbacks capture this fixture, so they have to be gone before it is destroyed.
    ResourceManager::SetEnvironment({});
    EngineTest::TearDown();
    kelvo::Resources::SetRoot({});
    kelvo::Application::SetPersistentDataFolder(savedRoots_[0]);
    kelvo::Application::SetTemporaryCacheFolder(savedRoots_[1]);
    kelvo::Application::SetPackagedAssetsFolder(savedRoots_[2]);
  }

  std::filesystem::path bundles() const { return dir_ / "data" / "AssetBundle"; }
  std::filesystem::path packaged() const { return dir_ / "package" / "android" / "zip" / "ab"; }
  std::filesystem::path builtin() const { return dir_ / "Resources"; }

  // The index: bundle records in this order. Every record: name, isbase, assets.
  void WriteIndex(const std::string& assetbundleJson) {
    BundleWriter()
        .AddText("AssetBundles", R"({"assetbundle": )" + assetbundleJson + "}")
        .Write(bundles() / "Info_Local.assetbundle");
  }
  // The manifest names the dependencies of each bundle and is kept apart from the index, so a test
  // can make the two disagree.
  void WriteManifest(const nlohmann::json& records) {
    testing_support::WriteManifestBundle(bundles() / "AssetBundle", records);
  }
  // A bundle whose text assets hold "<bundle>:<key>".
  void WriteTextBundle(const std::filesystem::path& folder, const std::string& name,
                       const std::vector<std::string>& keys) {
    BundleWriter writer;
    // The text names its origin: bundle "ui" with key "UI/A" holds "ui:UI/A". A test can then see
    // which bundle answered when several hold the same key.
    for (const std::string& key : keys) writer.AddText(key, name + ":" + key);
    writer.Write(folder / name);
  }
  // Answers a marker for a missing or differently typed asset, so that a failed load cannot be
  // mistaken for an asset with empty text.
  static std::string TextOf(const kelvo::ObjectRef& ref) {
    auto text = ref.As<TextAsset>();
    return text ? text->text() : "<no text asset>";
  }
  void WriteBuiltin(const std::string& relative, const std::string& text) {
    std::filesystem::create_directories((builtin() / relative).parent_path());
    std::ofstream(builtin() / relative) << text;
  }

  testing_support::TempDir dir_;
  std::vector<std::string> savedRoots_;
  bool debugMode_ = false;
  // Holds a space and capitals on purpose: the manager is expected to turn "My App" into "myapp".
  // Resetting it stands for a channel record that cannot be found.
  std::optional<std::string> appName_ = std::string("My App");
  int missingChannel_ = 0;
  std::vector<std::string> relabelled_;
};

TEST_F(ResourceManagerTest, AKeyListedTwiceBelongsToTheFirstBundleOfTheIndex) {
  // "zeta" comes first here although it sorts last, so its win shows that the order in the index
  // decides, not the alphabet.
  WriteIndex(R"({"zeta": {"name": "zeta", "isbase": false, "assets": ["Data/Shared"]},
                 "alpha": {"name": "alpha", "isbase": false, "assets": ["Data/Shared", "Data/Own"]}})");
  WriteManifest({{"zeta", nlohmann::json::object()}, {"alpha", nlohmann::json::object()}});
  WriteTextBundle(bundles(), "zeta", {"Data/Shared"});
  WriteTextBundle(bundles(), "alpha", {"Data/Shared", "Data/Own"});

  EXPECT_EQ(TextOf(ResourceManager::LoadAsync("Data/Shared")), "zeta:Data/Shared");
  // "Data/Own" is listed by alpha alone. Opening alpha would have taken that asset too, so its
  // absence shows that only zeta was touched.
  EXPECT_FALSE(ResourceManager::IsAssetLoaded("Data/Own")) << "alpha was never opened";
  auto& config = Marlo::VantorAssetbundleConfig::getInstance();
  EXPECT_EQ(config.GetAssetBundleName("Data/Shared"), "zeta");
  EXPECT_EQ(config.GetAssetBundleName("Data/Own"), "alpha");
  // An unknown key answers an empty bundle name, and below, an unknown bundle answers an empty
  // list and false.
  EXPECT_EQ(config.GetAssetBundleName("Data/None"), "");
  EXPECT_TRUE(config.HasPrefab("Data/Own"));
  EXPECT_FALSE(config.HasPrefab("Data/None"));
  EXPECT_THAT(config.GetAssetsList("alpha"), ::testing::ElementsAre("Data/Shared", "Data/Own"));
  EXPECT_TRUE(config.GetAssetsList("none").empty());
  EXPECT_FALSE(config.IsBaseBundle("none"));
}

// The lifetime of the bundles one load opens: dependencies and base bundles
// stay open, the bundle itself closes at the next frame while what was
// taken from it stays valid and cached.
TEST_F(ResourceManagerTest, BundlesLiveByTheirRole) {
  WriteIndex(R"({"ui": {"name": "ui", "isbase": false, "assets": ["UI/A", "UI/B"]},
                 "common": {"name": "common", "isbase": false, "assets": ["Common/C"]},
                 "atlas": {"name": "atlas", "isbase": false, "assets": ["Atlas/D"]},
                 "shared": {"name": "shared", "isbase": true, "assets": ["Shared/E"]}})");
  // A chain of two steps: ui needs common, and common needs atlas. "shared" stands apart and is
  // the one base bundle.
  WriteManifest({{"ui", {{"dependencies", {"common"}}}},
                 {"common", {{"dependencies", {"atlas"}}}},
                 {"atlas", nlohmann::json::object()},
                 {"shared", nlohmann::json::object()}});
  WriteTextBundle(bundles(), "ui", {"UI/A", "UI/B"});
  WriteTextBundle(bundles(), "common", {"Common/C"});
  WriteTextBundle(bundles(), "atlas", {"Atlas/D"});
  WriteTextBundle(bundles(), "shared", {"Shared/E"});

  testing_support::LogCapture log;
  const kelvo::ObjectRef a = ResourceManager::LoadAsync("UI/A");
  EXPECT_EQ(TextOf(a), "ui:UI/A");
  EXPECT_FALSE(log.Contains(LogType::Error, "")) << log.Dump();
  for (const char* key : {"UI/A", "UI/B", "Common/C", "Atlas/D"}) {
    EXPECT_TRUE(ResourceManager::IsAssetLoaded(key)) << key << ": all a bundle lists is taken at once";
  }
  EXPECT_TRUE(ResourceManager::IsBundleOpen("ui"));
  // Only ui waits to be closed. common and atlas were opened as dependencies and are not queued,
  // though neither is a base bundle.
  EXPECT_EQ(ResourceManager::QueuedBundleCount(), 1u);

  ResourceManager::Update();  // the next frame
  EXPECT_FALSE(ResourceManager::IsBundleOpen("ui"));
  EXPECT_EQ(ResourceManager::QueuedBundleCount(), 0u);
  EXPECT_TRUE(ResourceManager::IsBundleOpen("common")) << "dependencies stay open";
  EXPECT_TRUE(ResourceManager::IsBundleOpen("atlas")) << "so do theirs";
  EXPECT_FALSE(a.asset()->destroyed());
  EXPECT_EQ(TextOf(a), "ui:UI/A") << "closing never destroys what was handed out";

  // A second key of the closed bundle comes from the cache: no file needed.
  std::filesystem::remove(bundles() / "ui");
  EXPECT_EQ(TextOf(ResourceManager::LoadAsync("UI/B")), "ui:UI/B");
  // A load served from the cache opens no bundle, so nothing is queued for closing.
  EXPECT_EQ(ResourceManager::QueuedBundleCount(), 0u);

  EXPECT_EQ(TextOf(ResourceManager::LoadAsync("Shared/E")), "shared:Shared/E");
  ResourceManager::Update();
  EXPECT_TRUE(ResourceManager::IsBundleOpen("shared")) << "base bundles stay open";

  // A full release closes the dependencies and base bundles that Update leaves open, and empties
  // the cache as well.
  ResourceManager::OnRelease();
  for (const char* name : {"common", "atlas", "shared"}) EXPECT_FALSE(ResourceManager::IsBundleOpen(name)) << name;
  EXPECT_FALSE(ResourceManager::IsAssetLoaded("UI/A"));
  // The reference held by the test keeps its asset usable even after the cache has let go of it.
  EXPECT_EQ(TextOf(a), "ui:UI/A");
}

TEST_F(ResourceManagerTest, DependencyCyclesEndAndEachBundleOpensOnce) {
  WriteIndex(R"({"a": {"name": "a", "isbase": false, "assets": ["A/One"]},
                 "b": {"name": "b", "isbase": false, "assets": ["B/Two"]}})");
  // a needs b and b needs a. Following the dependencies without a note of what was already visited
  // would never end.
  WriteManifest({{"a", {{"dependencies", {"b"}}}}, {"b", {{"dependencies", {"a"}}}}});
  WriteTextBundle(bundles(), "a", {"A/One"});
  WriteTextBundle(bundles(), "b", {"B/Two"});
  testing_support::LogCapture log;
  EXPECT_EQ(TextOf(ResourceManager::LoadAsync("A/One")), "a:A/One");
  EXPECT_TRUE(ResourceManager::IsAssetLoaded("B/Two"));
  EXPECT_TRUE(ResourceManager::IsBundleOpen("b"));
  // a is both the requested bundle and a dependency of b. It must be queued once as the former,
  // while b stays open as a dependency.
  EXPECT_EQ(ResourceManager::QueuedBundleCount(), 1u) << "a is queued once";
  EXPECT_FALSE(log.Contains(LogType::Error, "")) << log.Dump();
}

TEST_F(ResourceManagerTest, AMissingDependencyIsReportedAndTheLoadStillAnswers) {
  WriteIndex(R"({"ui": {"name": "ui", "isbase": false, "assets": ["UI/A"]}})");
  // The manifest names "gone", but there is no index record and no file for it.
  WriteManifest({{"ui", {{"dependencies", {"gone"}}}}});
  WriteTextBundle(bundles(), "ui", {"UI/A"});
  testing_support::LogCapture log;
  // The missing dependency costs an error line, not the load: the requested bundle is still opened
  // and answers.
  EXPECT_EQ(TextOf(ResourceManager::LoadAsync("UI/A")), "ui:UI/A");
  EXPECT_TRUE(log.Contains(LogType::Error, "UnloadBase error:gone not found.")) << log.Dump();
  EXPECT_FALSE(ResourceManager::IsBundleOpen("gone"));
}

TEST_F(ResourceManagerTest, BundlesComeFromTheDataFolderElseThePackage) {
  WriteIndex(R"({"packed": {"name": "packed", "isbase": true, "assets": ["P/One"]},
                 "both": {"name": "both", "isbase": true, "assets": ["B/One"]}})");
  WriteManifest({{"packed", nlohmann::json::object()}, {"both", nlohmann::json::object()}});
  WriteTextBundle(packaged(), "packed", {"P/One"});
  WriteTextBundle(packaged(), "both", {"B/One"});
  // The same bundle exists in both places with different text. From the package the answer would
  // be "both:B/One", so "downloaded" shows that the data folder comes first.
  BundleWriter().AddText("B/One", "downloaded").Write(bundles() / "both");
  EXPECT_EQ(TextOf(ResourceManager::LoadAsync("P/One")), "packed:P/One");
  EXPECT_EQ(TextOf(ResourceManager::LoadAsync("B/One")), "downloaded");
}

// A key nobody lists, and bundles that cannot be opened: nothing is opened,
// recorded or queued, and each request ends with the "no found" line.
TEST_F(ResourceManagerTest, UnknownKeysAndDamagedBundlesAnswerNull) {
  WriteIndex(R"({"broken": {"name": "broken", "isbase": true, "assets": ["X/One"]},
                 "absent": {"name": "absent", "isbase": false, "assets": ["Y/One"]},
                 "base": {"name": "base", "isbase": false, "assets": ["Z/One"]},
                 "user": {"name": "user", "isbase": false, "assets": ["U/One"]}})");
  WriteManifest({{"broken", nlohmann::json::object()},
                 {"absent", nlohmann::json::object()},
                 {"base", nlohmann::json::object()},
                 {"user", {{"dependencies", {"base"}}}}});
  // Begins with the zip signature but holds no archive, a different kind of damage from the plain
  // garbage in the next file.
  std::ofstream(bundles() / "broken") << "PK\x03\x04 not really a zip";
  std::ofstream(bundles() / "base") << "garbage";
  WriteTextBundle(bundles(), "user", {"U/One"});

  // "X/One" is asked for twice: the first failure must not leave a half-opened bundle behind that
  // would change the second answer.
  for (const char* key : {"Nobody/Lists", "X/One", "Y/One", "X/One"}) {
    SCOPED_TRACE(key);
    testing_support::LogCapture log;
    EXPECT_FALSE(ResourceManager::LoadAsync(key));
    EXPECT_TRUE(log.Contains(LogType::Error, std::string("LoadAsync error: no found =") + key)) << log.Dump();
    EXPECT_EQ(ResourceManager::QueuedBundleCount(), 0u);
  }
  EXPECT_FALSE(ResourceManager::IsBundleOpen("broken"));
  EXPECT_FALSE(ResourceManager::IsBundleOpen("absent"));

  // A damaged dependency is skipped; the bundle that needs it still loads.
  testing_support::LogCapture log;
  // "base" is only a name here; its isbase is false, and it is reached as a dependency of user.
  EXPECT_EQ(TextOf(ResourceManager::LoadAsync("U/One")), "user:U/One");
  EXPECT_TRUE(log.Contains(LogType::Error, "UnloadBase error:base not found.")) << log.Dump();
}

TEST_F(ResourceManagerTest, AMissingIndexIsReportedAndTriedAgainLater) {
  // The manifest and the bundle are in place, so the index is the only thing that keeps the first
  // load from working.
  WriteManifest({{"ui", nlohmann::json::object()}});
  WriteTextBundle(bundles(), "ui", {"UI/A"});
  testing_support::LogCapture log;
  EXPECT_FALSE(ResourceManager::LoadAsync("UI/A"));
  EXPECT_TRUE(log.Contains(LogType::Error, "cannot open")) << log.Dump();

  WriteIndex(R"({"ui": {"name": "ui", "isbase": false, "assets": ["UI/A"]}})");
  EXPECT_EQ(TextOf(ResourceManager::LoadAsync("UI/A")), "ui:UI/A") << "a failed configuration load does not latch";

  // A malformed index is refused the same way.
  Marlo::VantorAssetbundleConfig::Reload();
  ResourceManager::OnRelease();
  // "assets" is a string instead of an array. The error names the field and the bundle, so a
  // broken record can be found in a long index.
  WriteIndex(R"({"ui": {"name": "ui", "assets": "UI/A"}})");
  log.Clear();
  EXPECT_FALSE(ResourceManager::LoadAsync("UI/A"));
  EXPECT_TRUE(log.Contains(LogType::Error, "\"assets\" of \"ui\" is not an array")) << log.Dump();
}

// Object templates: every load answers a fresh active instance named after
// the template, relabelled and announced through InitCallBack.
TEST_F(ResourceManagerTest, TemplatesAnswerAFreshInstanceEveryTime) {
  WriteIndex(R"({"ui": {"name": "ui", "isbase": false, "assets": ["UI/Prefab/Panel", "Data/Rules"]}})");
  WriteManifest({{"ui", nlohmann::json::object()}});
  BundleWriter()
      .AddTemplate("UI/Prefab/Panel", R"({"name": "PanelRoot", "active": false, "children": [{"name": "Title"}]})")
      .AddText("Data/Rules", "rules")
      .Write(bundles() / "ui");
  std::vector<std::pair<std::string, std::string>> announced;
  // The callback captures the local vector by reference, so it has to be removed by its token
  // before the test ends.
  auto token = ResourceManager::InitCallBack.Add([&](const std::string& path, const std::any& object) {
    const auto* ref = std::any_cast<kelvo::ObjectRef>(&object);
    announced.emplace_back(path, ref == nullptr ? "<not an ObjectRef>" : ref->name());
  });

  kelvo::GameObject* first = ResourceManager::LoadAsync("UI/Prefab/Panel").gameObject();
  kelvo::GameObject* second = ResourceManager::LoadAsync("UI/Prefab/Panel").gameObject();
  // Closes the ui bundle between the loads, so the third instance is made from the cached template
  // and not from the open file.
  ResourceManager::Update();
  kelvo::GameObject* third = ResourceManager::LoadAndInstanceInBundle("UI/Prefab/Panel", "Named");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(third, nullptr);
  EXPECT_NE(first, second);
  // "Panel" is the last part of the key; the template itself says "PanelRoot".
  EXPECT_EQ(first->name(), "Panel");
  EXPECT_TRUE(first->activeSelf()) << "instances are activated";
  EXPECT_EQ(first->transform()->childCount(), 1);
  EXPECT_EQ(third->name(), "Named");
  EXPECT_EQ(TextOf(ResourceManager::LoadAsync("Data/Rules")), "rules");
  // Three entries for three instances: the text asset loaded in between is not relabelled.
  EXPECT_THAT(relabelled_, ::testing::ElementsAre("UI/Prefab/Panel", "UI/Prefab/Panel", "UI/Prefab/Panel"));
  // The announcement covers text assets too, hence four entries. The third still reads "Panel",
  // although that object ends up as "Named": the name given by the caller is set after the
  // callback has run.
  EXPECT_THAT(announced, ::testing::ElementsAre(
                             ::testing::Pair("UI/Prefab/Panel", "Panel"), ::testing::Pair("UI/Prefab/Panel", "Panel"),
                             ::testing::Pair("UI/Prefab/Panel", "Panel"), ::testing::Pair("Data/Rules", "Rules")));
  ResourceManager::InitCallBack.Remove(token);

  kelvo::GameObject* parent = kelvo::GameObject::Create("Parent");
  // A scaled parent shows how the instance is attached. Keeping the world scale would give a local
  // scale of 0.5; the expected 1 means the local values are set after parenting.
  parent->transform()->setLocalScale(kelvo::Vector3(2, 2, 2));
  kelvo::GameObject* placed = ResourceManager::LoadAndInstanceInBundle("UI/Prefab/Panel", "", parent->transform());
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->name(), "Panel");
  EXPECT_EQ(placed->transform()->parent(), parent->transform());
  EXPECT_EQ(placed->transform()->localScale(), kelvo::Vector3(1, 1, 1));
  EXPECT_EQ(placed->transform()->localPosition(), kelvo::Vector3(0, 0, 0));
}

// Several assets share a key's name: the UI object among them is taken;
// when none is one, the key stays unavailable.
TEST_F(ResourceManagerTest, AmongSeveralAssetsOfOneNameTheUiObjectIsTaken) {
  WriteIndex(R"({"ui": {"name": "ui", "isbase": true, "assets": ["UI/Panel", "Data/Twice"]}})");
  WriteManifest({{"ui", nlohmann::json::object()}});
  BundleWriter()
      .Add("UI/Panel", "TextAsset", "notes", "UI/Panel.txt")
      .AddTemplate("UI/Panel",
                   R"({"name": "Panel", "children": [{"name": "Bg", "components": [{"type": "UISprite"}]}]})")
      .AddText("Data/Twice", "one")
      .Add("Other/Twice", "TextAsset", "two")
      .Write(bundles() / "ui");
  testing_support::LogCapture log;
  kelvo::GameObject* panel = ResourceManager::LoadAsync("UI/Panel").gameObject();
  ASSERT_NE(panel, nullptr) << log.Dump();
  EXPECT_EQ(panel->name(), "Panel");
  // "Data/Twice" and "Other/Twice" share the last part of their names and neither is a UI object.
  // The manager does not pick one of them, even though one matches the full key.
  EXPECT_FALSE(ResourceManager::LoadAsync("Data/Twice"));
  EXPECT_TRUE(log.Contains(LogType::Error, "LoadAsync error: no found =Data/Twice"));
}

TEST_F(ResourceManagerTest, TypedLoadsAnswerOnlyTheirType) {
  WriteIndex(R"({"mix": {"name": "mix", "isbase": true, "assets": ["Anim/Fade", "Data/Rules"]}})");
  WriteManifest({{"mix", nlohmann::json::object()}});
  BundleWriter()
      .Add("Anim/Fade", "AnimationClip", R"({"curves": [{"property": "alpha", "keys": [[0, 0], [1, 1]]}]})")
      .AddText("Data/Rules", "rules")
      .Write(bundles() / "mix");
  auto clip = ResourceManager::LoadAnimation("Anim/Fade");
  ASSERT_NE(clip, nullptr);
  // The length is the time of the last key, 1 s.
  EXPECT_FLOAT_EQ(clip->length(), 1.0f);
  // The key exists and loads as text, so each typed load has to refuse it by type and answer null.
  EXPECT_EQ(ResourceManager::LoadAnimation("Data/Rules"), nullptr);
  EXPECT_EQ(ResourceManager::LoadTexture("Data/Rules"), nullptr);
  EXPECT_EQ(ResourceManager::getInstance()->LoadAudio("Data/Rules", true), nullptr);
  // The refused asks leave the text asset readable as text.
  EXPECT_EQ(TextOf(ResourceManager::LoadAsync("Data/Rules")), "rules");
}

TEST_F(ResourceManagerTest, TextAssetsStraightFromABundleFile) {
  const auto file = dir_ / "data" / "Info";
  BundleWriter().AddText("BundleVersion", "42").Write(file);
  EXPECT_EQ(ResourceManager::LoadTextAssetBundle(file.string(), "BundleVersion"), "42");

  testing_support::LogCapture log;
  // A missing text in a bundle that opened properly is a warning; a bundle that cannot be opened,
  // as below, is an error.
  EXPECT_EQ(ResourceManager::LoadTextAssetBundle(file.string(), "AssetBundles"), "");
  EXPECT_TRUE(log.Contains(LogType::Warning, "在当前assetbundle（" + file.string() + "）找不到文本资源AssetBundles!"))
      << log.Dump();
  std::filesystem::create_directories(dir_ / "cache");
  // The cache folder is one of the app's own, so the path is accepted and the failure comes from
  // the content. It leaves two lines: one about the damage and one from the manager.
  std::ofstream(dir_ / "cache" / "damaged") << "nope";
  EXPECT_EQ(ResourceManager::LoadTextAssetBundle((dir_ / "cache" / "damaged").string(), "BundleVersion"), "");
  EXPECT_TRUE(log.Contains(LogType::Error, "is damaged")) << log.Dump();
  EXPECT_TRUE(log.Contains(LogType::Error, "ResourceManager.LoadTextAssetBundle: cannot open")) << log.Dump();

  // Only the app's own folders are read.
  BundleWriter().AddText("BundleVersion", "7").Write(dir_ / "elsewhere");
  EXPECT_EQ(ResourceManager::LoadTextAssetBundle((dir_ / "elsewhere").string(), "BundleVersion"), "");
  EXPECT_TRUE(log.Contains(LogType::Error, "ResourceManager.LoadTextAssetBundle: refused path")) << log.Dump();
}

TEST_F(ResourceManagerTest, BundleNamesStayInsideTheBundleFolders) {
  WriteIndex(R"({"../escape": {"name": "../escape", "isbase": true, "assets": ["E/One"]}})");
  WriteManifest({{"../escape", nlohmann::json::object()}});
  // This is where "../escape" leads from the bundle folder: data/AssetBundle/../escape is
  // data/escape. With a good bundle waiting there, only the check of the name stops the load.
  WriteTextBundle(dir_ / "data", "escape", {"E/One"});
  testing_support::LogCapture log;
  EXPECT_FALSE(ResourceManager::LoadAsync("E/One"));
  EXPECT_TRUE(log.Contains(LogType::Error, "refused bundle name \"../escape\"")) << log.Dump();
  EXPECT_FALSE(ResourceManager::IsBundleOpen("../escape"));
}

TEST_F(ResourceManagerTest, GCPrefabDropsOneCachedAssetAfterTwoSeconds) {
  WriteIndex(R"({"ui": {"name": "ui", "isbase": false, "assets": ["UI/A", "UI/B"]}})");
  WriteManifest({{"ui", nlohmann::json::object()}});
  WriteTextBundle(bundles(), "ui", {"UI/A", "UI/B"});
  ASSERT_TRUE(ResourceManager::LoadAsync("UI/A"));
  // Starts the delay for this key alone. 50 frames of 0.02 s make 1 s, short of the two seconds;
  // 60 more bring it to 2.2 s, past them.
  ResourceManager::GCPrefab("UI/A");
  StepFrames(50, 0.02);  // 1 s
  EXPECT_TRUE(ResourceManager::IsAssetLoaded("UI/A"));
  StepFrames(60, 0.02);
  EXPECT_FALSE(ResourceManager::IsAssetLoaded("UI/A"));
  // Another asset of the same bundle stays cached, so the drop works by key and not by bundle.
  EXPECT_TRUE(ResourceManager::IsAssetLoaded("UI/B"));
}

// Developer mode: built-in resources, with the per-app variant rule.
TEST_F(ResourceManagerTest, DeveloperModeLoadsBuiltInsAndPrefersTheAppVariant) {
  WriteBuiltin("UI/Prefab/Panel.json", R"({"name": "Panel", "children": []})");
  // The variant has the suffix "@@" and the reduced app name, and differs by one child, which is
  // how the load below shows which file it used.
  WriteBuiltin("UI/Prefab/Panel@@myapp.json", R"({"name": "Panel", "children": [{"name": "Special"}]})");
  WriteBuiltin("Data/Plain.txt", "plain");

  // Outside developer mode the variant is never looked at.
  EXPECT_EQ(ResourceManager::GetRealAssetPath("UI/Prefab/Panel"), "UI/Prefab/Panel");

  // The call above has already run the manager's start-up with developer mode off. The static
  // state is reset so that start-up runs again and sees the flag set next.
  ResourceManager::ResetStaticState();
  debugMode_ = true;
  struct Case {
    const char* path;
    const char* real;
  };
  // The variant is chosen only where its file exists: "Data/Plain" has none and keeps its path. A
  // path that ends in a slash has no file name to extend and comes back as it is.
  for (const Case& c : std::vector<Case>{{"UI/Prefab/Panel", "UI/Prefab/Panel@@myapp"},
                                         {"Data/Plain", "Data/Plain"},
                                         {"", ""},
                                         {"UI/Prefab/", "UI/Prefab/"}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ResourceManager::GetRealAssetPath(c.path), c.real);
  }
  EXPECT_EQ(ResourceManager::appName, "myapp");

  kelvo::GameObject* panel = ResourceManager::LoadAsync("UI/Prefab/Panel").gameObject();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->transform()->childCount(), 1) << "the variant was loaded";
  EXPECT_EQ(TextOf(ResourceManager::LoadAsync("Data/Plain")), "plain");
  // This Load answers object templates only, so a text gives null although LoadAsync has just read
  // it.
  EXPECT_EQ(ResourceManager::getInstance()->Load("Data/Plain"), nullptr) << "not an object template";
  ASSERT_NE(ResourceManager::getInstance()->Load("UI/Prefab/Panel"), nullptr);
  EXPECT_EQ(ResourceManager::LoadTextAsset("Data/Plain"), "plain");
  EXPECT_EQ(ResourceManager::LoadTextAsset("Data/None"), "");

  kelvo::GameObject* parent = kelvo::GameObject::Create("Parent");
  kelvo::GameObject* named = ResourceManager::LoadAndInstance("UI/Prefab/Panel", "Mine", parent);
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->name(), "Mine");
  EXPECT_EQ(named->transform()->parent(), parent->transform());
  kelvo::GameObject* plain = ResourceManager::LoadAndInstance("UI/Prefab/Panel");
  ASSERT_NE(plain, nullptr);
  // Without a name from the caller, the instance keeps the name of the resource that was loaded,
  // here the variant, with "(Clone)" added.
  EXPECT_EQ(plain->name(), "Panel@@myapp(Clone)");

  testing_support::LogCapture log;
  EXPECT_EQ(ResourceManager::LoadAndInstance("UI/None"), nullptr);
  // The error line without a name or parent has two spaces after "path =", the one further down
  // has a single space. The texts are matched exactly, so a change to either message must be made
  // here as well.
  EXPECT_TRUE(log.Contains(LogType::Error, "[ResourceManager.LoadAndInstance] the game(path =  UI/None) is null! "));
  EXPECT_EQ(ResourceManager::LoadAndInstance("UI/None", "x", parent->transform()), nullptr);
  EXPECT_TRUE(log.Contains(LogType::Error, "[ResourceManager.LoadAndInstance] the game(path = UI/None) is null! "));
}

TEST_F(ResourceManagerTest, AMissingChannelRecordInDeveloperModeRaisesTheTip) {
  debugMode_ = true;
  appName_.reset();
  // Two different entry points are called, and either of them would run the start-up. The missing
  // record must still be reported once.
  ResourceManager::GetRealAssetPath("UI/Panel");
  ResourceManager::LoadTextAsset("Data/Plain");
  EXPECT_EQ(missingChannel_, 1) << "the start-up runs once";
  EXPECT_EQ(ResourceManager::appName, "");
}

// The channel record is itself read through the manager's text load while
// the manager starts up; neither starts the other again.
TEST_F(ResourceManagerTest, TheChannelRecordLoadsThroughTheManagerDuringItsStartUp) {
  // Spaces in front, doubled in the middle and at the end: the reduced name "luckycards" must lose
  // them all, not just the outer ones.
  WriteBuiltin("Data/Channel.json", R"({"AppName": " Lucky  Cards "})");
  debugMode_ = true;
  // Starts from the fixture's environment so that the other callbacks stay in place;
  // missingChannel_ below could not count otherwise.
  ResourceManager::Environment env = ResourceManager::environment();
  int asked = 0;
  env.channelAppName = [&asked]() -> std::optional<std::string> {
    ++asked;
    // Runs while the manager is still starting up. If this load began the start-up again, the
    // callback would be asked a second time, or without end; asked == 1 rules that out.
    const std::string text = ResourceManager::LoadTextAsset("Data/Channel");
    if (text.empty()) return std::nullopt;
    return nlohmann::json::parse(text).at("AppName").get<std::string>();
  };
  ResourceManager::SetEnvironment(env);
  // No variant file exists for this path, so it comes back unchanged; the call is here to set off
  // the start-up.
  EXPECT_EQ(ResourceManager::GetRealAssetPath("UI/Panel"), "UI/Panel");
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(missingChannel_, 0);
  EXPECT_EQ(ResourceManager::appName, "luckycards");
}

// After the boot puts a new index in force and replaced bundles on disk
// (an extraction or a promoted update), the configuration is read again and
// the bundles opened from the old files are dropped: loads serve the new
// assets, not the ones cached from before.
TEST_F(ResourceManagerTest, ANewIndexInForceServesTheNewBundles) {
  WriteIndex(R"({"both": {"name": "both", "isbase": true, "assets": ["B/One"]}})");
  WriteManifest({{"both", nlohmann::json::object()}});
  BundleWriter().AddText("B/One", "revision 100").Write(bundles() / "both");
  EXPECT_EQ(TextOf(ResourceManager::LoadAsync("B/One")), "revision 100");

  WriteIndex(R"({"both": {"name": "both", "isbase": true, "assets": ["B/One", "B/Two"]}})");
  // Overwrites the file while the base bundle is still open from the load above, as an update does
  // in a running app.
  BundleWriter().AddText("B/One", "revision 101").AddText("B/Two", "new in 101").Write(bundles() / "both");
  EXPECT_EQ(TextOf(ResourceManager::LoadAsync("B/One")), "revision 100") << "the opened bundle still serves";

  // Reload makes the new index count and OnRelease drops the old bundle and its assets. With
  // Reload alone, "B/One" would still come from the cache as revision 100.
  Marlo::VantorAssetbundleConfig::Reload();
  ResourceManager::OnRelease();
  EXPECT_EQ(TextOf(ResourceManager::LoadAsync("B/One")), "revision 101");
  // "B/Two" is listed only in the second index, so finding it shows that the index was read again,
  // while "B/One" shows that the old bundle was dropped.
  EXPECT_EQ(TextOf(ResourceManager::LoadAsync("B/Two")), "new in 101");
}

}  // namespace
}  // namespace res_tests
