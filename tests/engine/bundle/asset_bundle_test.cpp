/*
 * Writes small zip bundles with BundleWriter, opens them with AssetBundle::LoadFromFile and checks
 * what can be loaded from them. An index entry, bundle.json, lists the assets. Damage to the
 * archive or its index makes the opening fail, while damage to one asset shows only when that
 * asset is loaded. Other tests cover unloading, with and without destroying the assets, and the
 * manifest that records which bundles depend on which. Failures are expected as null plus a logged
 * error or a returned message.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "engine/assets/animation_clip.h"
#include "engine/assets/instantiate.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/bundle/asset_bundle_manifest.h"
#include "engine/fs/fs.h"
#include "support/bundle_writer.h"
#include "support/engine_world.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace engine_bundle_tests {
namespace {

using kelvo::AssetBundle;
using kelvo::TextAsset;
using ::testing::ElementsAre;
using testing_support::BundleWriter;

class AssetBundles : public testing_support::EngineTest {
 protected:
  // Two assets of different types deliberately share the key "UI/Prefab/Panel". The order of the
  // Add calls matters, because names are listed in that order and an untyped load takes the first
  // match.
  std::filesystem::path WriteUiBundle() {
    const auto path = dir_ / "ui";
    BundleWriter()
        .AddTemplate("UI/Prefab/Panel", R"({"name": "Panel", "children": [{"name": "Title"}]})")
        .Add("UI/Prefab/Panel", "TextAsset", "panel notes", "UI/Prefab/Panel.txt")
        .AddText("Data/Rules", "rule text")
        .Add("Anim/Fade", "AnimationClip", R"({"curves": [{"property": "alpha", "keys": [[0, 0], [2, 1]]}]})")
        .Write(path);
    return path;
  }
  testing_support::TempDir dir_;
};

TEST_F(AssetBundles, AnswersAssetsByKeyOrNameAndKeepsThem) {
  auto bundle = AssetBundle::LoadFromFile(WriteUiBundle());
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(bundle->name(), "ui");
  EXPECT_TRUE(bundle->Contains("Data/Rules"));
  // The last part of a key works as a name on its own.
  EXPECT_TRUE(bundle->Contains("Rules"));
  EXPECT_FALSE(bundle->Contains("Data/Other"));
  // The shared key is listed twice, once for each asset.
  EXPECT_THAT(bundle->GetAllAssetNames(), ElementsAre("UI/Prefab/Panel", "UI/Prefab/Panel", "Data/Rules", "Anim/Fade"));

  auto rules = bundle->LoadAsset<TextAsset>("Rules");
  ASSERT_NE(rules, nullptr);
  EXPECT_EQ(rules->text(), "rule text");
  EXPECT_EQ(rules->name(), "Rules");
  // Compares pointers, not contents: the bundle keeps what it has loaded and hands out the same
  // object.
  EXPECT_EQ(bundle->LoadAsset("Data/Rules"), rules) << "a second load answers the same asset";

  auto clip = bundle->LoadAsset<kelvo::AnimationClip>("Fade");
  ASSERT_NE(clip, nullptr);
  // The last key of the curve is at time 2, which sets the length.
  EXPECT_FLOAT_EQ(clip->length(), 2.0f);

  // Two assets share the name: the untyped load takes the first, a typed load
  // the one of its type.
  auto panel = bundle->LoadAsset("Panel");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->typeName(), "GameObject");
  // The template comes first under this key, so the typed load has to pass over it to reach the
  // text.
  auto notes = bundle->LoadAsset<TextAsset>("UI/Prefab/Panel");
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(notes->text(), "panel notes");

  auto both = bundle->LoadAssetWithSubAssets("Panel");
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0], panel);
  EXPECT_EQ(both[1], notes);
  EXPECT_TRUE(bundle->LoadAssetWithSubAssets("Nothing").empty());
  // Counts both Panel assets, so nothing is merged by key.
  EXPECT_EQ(bundle->LoadAllAssets().size(), 4u);
}

TEST_F(AssetBundles, TemplatesFromABundleInstantiateAsClones) {
  auto bundle = AssetBundle::LoadFromFile(WriteUiBundle());
  ASSERT_NE(bundle, nullptr);
  auto panel = bundle->LoadAsset<kelvo::ObjectTemplate>("Panel");
  ASSERT_NE(panel, nullptr);
  kelvo::GameObject* first = kelvo::Instantiate(*panel);
  kelvo::GameObject* second = kelvo::Instantiate(*panel);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Each call builds its own object, so changing one clone does not touch the template or the
  // other clone.
  EXPECT_NE(first, second);
  EXPECT_EQ(first->name(), "Panel(Clone)");
  EXPECT_EQ(first->transform()->childCount(), 1);
  EXPECT_TRUE(first->activeSelf());
}

TEST_F(AssetBundles, UnloadKeepsHandedOutAssetsUnlessAskedToDestroy) {
  const auto path = WriteUiBundle();
  auto kept = AssetBundle::LoadFromFile(path);
  ASSERT_NE(kept, nullptr);
  auto rules = kept->LoadAsset<TextAsset>("Rules");
  ASSERT_NE(rules, nullptr);
  kept->Unload(false);
  EXPECT_FALSE(kept->isOpen());
  // Closing the bundle with false leaves assets already handed out usable; only new loads fail.
  EXPECT_FALSE(rules->destroyed());
  EXPECT_EQ(rules->text(), "rule text");

  testing_support::LogCapture log;
  EXPECT_EQ(kept->LoadAsset("Rules"), nullptr);
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "asked after the bundle was unloaded")) << log.Dump();
  kept->Unload(false);  // twice is harmless

  auto destroyed = AssetBundle::LoadFromFile(path);
  ASSERT_NE(destroyed, nullptr);
  auto text = destroyed->LoadAsset<TextAsset>("Rules");
  ASSERT_NE(text, nullptr);
  // The handle follows the asset's life in the engine, not its memory. After Unload(true) it is
  // dead, although the shared pointer above still holds the object.
  kelvo::Handle<kelvo::Object> handle = text->handle();
  destroyed->Unload(true);
  EXPECT_TRUE(text->destroyed());
  // Reading a destroyed asset gives an empty text rather than the old one.
  EXPECT_EQ(text->text(), "");
  EXPECT_FALSE(handle.alive());
}

// Damaged or absent files give null and an error line, never a throw.
TEST_F(AssetBundles, RefusesMissingAndDamagedFiles) {
  const auto good = WriteUiBundle();
  const std::string goodBytes = *kelvo::fs::ReadFile(good);
  struct Case {
    const char* what;
    // A function, so that each file is made only when its case runs. The lambdas capture by
    // reference and are used while goodBytes and the fixture still exist.
    std::function<std::filesystem::path()> make;
  };
  const std::vector<Case> cases = {
      {"missing file", [&] { return dir_ / "absent"; }},
      {"a folder",
       [&] {
         std::filesystem::create_directories(dir_ / "folder");
         return dir_ / "folder";
       }},
      {"not a zip",
       [&] {
         std::ofstream(dir_ / "garbage") << "this is no zip archive at all";
         return dir_ / "garbage";
       }},
      {"empty file",
       [&] {
         std::ofstream(dir_ / "empty").flush();
         return dir_ / "empty";
       }},
      {"truncated",
       [&] {
         // A zip keeps its central directory at the end, so the first half alone cannot be read as
         // an archive.
         std::ofstream(dir_ / "cut", std::ios::binary) << goodBytes.substr(0, goodBytes.size() / 2);
         return dir_ / "cut";
       }},
      {"no index",
       [&] {
         BundleWriter().OmitIndex().AddText("A", "x").Write(dir_ / "noindex");
         return dir_ / "noindex";
       }},
      {"index without assets",
       [&] {
         BundleWriter().AddRawEntry("bundle.json", "{}").Write(dir_ / "badindex0");
         return dir_ / "badindex0";
       }},
      {"index not JSON",
       [&] {
         BundleWriter().AddRawEntry("bundle.json", "{not json").Write(dir_ / "badindex1");
         return dir_ / "badindex1";
       }},
      {"record without entry",
       [&] {
         BundleWriter().AddRawEntry("bundle.json", R"({"assets": [{"key": "A"}]})").Write(dir_ / "badindex2");
         return dir_ / "badindex2";
       }},
      {"entry missing from the zip",
       [&] {
         // The index is valid JSON and its record is complete, but it names an entry the archive
         // does not hold. This is refused on opening, not on the first load.
         BundleWriter()
             .AddRawEntry("bundle.json", R"({"assets": [{"key": "A", "entry": "A.txt"}]})")
             .Write(dir_ / "badindex3");
         return dir_ / "badindex3";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto path = c.make();
    testing_support::LogCapture log;
    // Declared outside the macro, because EXPECT_NO_THROW runs its statement in a scope of its
    // own.
    std::shared_ptr<AssetBundle> bundle;
    EXPECT_NO_THROW(bundle = AssetBundle::LoadFromFile(path));
    EXPECT_EQ(bundle, nullptr);
    // The message must name the file, so that the log shows which bundle failed.
    EXPECT_TRUE(log.Contains(kelvo::LogType::Error, path.string())) << log.Dump();
  }
}

TEST_F(AssetBundles, AnEntryWithBadBytesFailsAloneWithAnError) {
  const auto path = dir_ / "stored";
  // A long run of one letter is easy to find again in the raw file.
  const std::string payload(4096, 'q');
  // Store keeps the payload readable as it is in the archive, which the search below depends on;
  // compressed data would not contain it.
  BundleWriter()
      .Store()
      .AddText("Data/Big", payload)
      .AddText("Data/Small", "fine")
      .Add("Anim/Broken", "AnimationClip", R"({"curves": "nope"})")
      .Write(path);
  std::string bytes = *kelvo::fs::ReadFile(path);
  const auto at = bytes.find(payload);
  ASSERT_NE(at, std::string::npos);
  // One byte changes and the length does not, so the archive's structure stays whole and only the
  // checksum of this entry is wrong.
  bytes[at + 100] = 'Z';  // the CRC no longer matches
  ASSERT_TRUE(kelvo::fs::AtomicReplace(path, bytes));

  auto bundle = AssetBundle::LoadFromFile(path);
  // Opening succeeds because neither bad entry has been loaded yet.
  ASSERT_NE(bundle, nullptr);
  testing_support::LogCapture log;
  EXPECT_EQ(bundle->LoadAsset("Big"), nullptr);
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "\"Data/Big\" does not load")) << log.Dump();
  // This entry's bytes are intact; it is the content that is wrong, so the error comes from
  // reading the animation.
  EXPECT_EQ(bundle->LoadAsset("Broken"), nullptr);
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "\"curves\" must be an array")) << log.Dump();
  auto small = bundle->LoadAsset<TextAsset>("Small");
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->text(), "fine");
  // Two of the three assets fail and are left out of the result instead of making the whole call
  // fail.
  EXPECT_EQ(bundle->LoadAllAssets().size(), 1u);
}

TEST_F(AssetBundles, ManifestGivesDependenciesNearestFirstAndEndsCycles) {
  const auto path = dir_ / "AssetBundle";
  // The dependencies form a cycle: ui needs common and fonts, both need base, and base needs ui
  // again. Some records lack a hash or dependencies, which is allowed.
  testing_support::WriteManifestBundle(path, {{"ui", {{"hash", "aa"}, {"dependencies", {"common", "fonts"}}}},
                                              {"common", {{"hash", "bb"}, {"dependencies", {"base"}}}},
                                              {"fonts", {{"dependencies", {"base"}}}},
                                              {"base", {{"dependencies", {"ui"}}}},
                                              {"lonely", nlohmann::json::object()}});
  auto bundle = AssetBundle::LoadFromFile(path);
  ASSERT_NE(bundle, nullptr);
  auto manifest = bundle->LoadManifest();
  ASSERT_NE(manifest, nullptr);
  // The names come back sorted, not in the order written above.
  EXPECT_THAT(manifest->GetAllAssetBundles(), ElementsAre("base", "common", "fonts", "lonely", "ui"));
  EXPECT_THAT(manifest->GetDirectDependencies("ui"), ElementsAre("common", "fonts"));
  // Direct dependencies come first, then theirs. Base is reached through both common and fonts but
  // listed once, and its link back to ui adds nothing, since the bundle asked about is left out.
  EXPECT_THAT(manifest->GetAllDependencies("ui"), ElementsAre("common", "fonts", "base"));
  // Starting inside the cycle works the same way: ui is nearest, then common and fonts, whose link
  // to base ends the walk.
  EXPECT_THAT(manifest->GetAllDependencies("base"), ElementsAre("ui", "common", "fonts"));
  EXPECT_TRUE(manifest->GetAllDependencies("lonely").empty());
  // An unknown bundle gets the same empty answer as one without dependencies, so callers cannot
  // tell them apart here.
  EXPECT_TRUE(manifest->GetAllDependencies("unknown").empty());
  EXPECT_EQ(manifest->GetAssetBundleHash("common"), "bb");
  EXPECT_EQ(manifest->GetAssetBundleHash("unknown"), "");
}

TEST_F(AssetBundles, MalformedManifestsAreRefused) {
  // The faults move inwards: no text, a wrong top level, a wrong type for bundles, then a wrong
  // record, dependency list, dependency name and hash.
  const std::vector<std::string> texts = {"",
                                          "[]",
                                          R"({"bundles": []})",
                                          R"({"bundles": {"a": 1}})",
                                          R"({"bundles": {"a": {"dependencies": "b"}}})",
                                          R"({"bundles": {"a": {"dependencies": [""]}}})",
                                          R"({"bundles": {"a": {"hash": 5}}})"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    std::string error;
    EXPECT_EQ(kelvo::AssetBundleManifest::Parse(text, &error), nullptr);
    EXPECT_FALSE(error.empty());
  }
  // A bundle without a manifest is still valid and opens; only LoadManifest fails, with a logged
  // error.
  BundleWriter().AddText("Other", "x").Write(dir_ / "nomanifest");
  auto bundle = AssetBundle::LoadFromFile(dir_ / "nomanifest");
  ASSERT_NE(bundle, nullptr);
  testing_support::LogCapture log;
  EXPECT_EQ(bundle->LoadManifest(), nullptr);
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "no text asset \"AssetBundleManifest\""));
}

}  // namespace
}  // namespace engine_bundle_tests
