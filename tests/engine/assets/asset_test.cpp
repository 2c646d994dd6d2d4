/*
 * Checks how resource files become typed assets, how loaded assets are shared and released, how
 * templates turn into objects, and how animation clips are parsed and evaluated. The fixture
 * points Resources at a temporary folder; tests write files there, load them by a path without
 * extension and inspect the asset or the captured log. The resources root, the loaders and the
 * asset sources are shared by the process, so what a test installs has to be taken out again. One
 * test walks the game's own templates instead, and the clip tests parse JSON text directly without
 * the fixture.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <map>
#include <memory>

#include "engine/assets/animation_clip.h"
#include "engine/assets/asset_loaders.h"
#include "engine/assets/instantiate.h"
#include "engine/assets/resources.h"
#include "support/engine_world.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace engine_assets_tests {
namespace {

using kelvo::Resources;
using kelvo::TextAsset;

class BuiltinResources : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Resources::SetRoot(dir_.path());
  }
  void TearDown() override {
    // The engine world is torn down while the resources root and the loaders are still in place.
    EngineTest::TearDown();
    Resources::SetRoot({});
    // Runs after each test of the fixture though only one registers Probe, so that an assertion
    // ending that test early cannot leave the loader behind.
    kelvo::AssetLoaders::Unregister("Probe");
  }
  // Creates missing folders and replaces the content of an existing file, which lets a test change
  // a resource between two loads.
  void Write(const std::string& relative, const std::string& text) {
    std::filesystem::create_directories((dir_ / relative).parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // next load. Binary mode writes the bytes exactly as given.
    std::ofstream(dir_ / relative, std::ios::binary) << text;
  }
  testing_support::TempDir dir_;
};

TEST_F(BuiltinResources, TypeComesFromTheFile) {
  Write("UI/Panel.json", R"({"name": "Panel", "components": []})");
  Write("Data/Channel.json", R"({"AppName": "My App", "ChannelId": 2001})");
  Write("Data/Notes.txt", "plain notes");
  Write("Anim/Fade.anim", R"({"length": 1, "curves": []})");
  struct Case {
    const char* path;
    const char* type;
    const char* name;
  };
  // The extension alone does not settle the type: Panel.json, with its components, becomes an
  // object template, while Channel.json, also a JSON object, stays text. The asset's name is the
  // last part of the path.
  for (const Case& c : std::vector<Case>{{"UI/Panel", "GameObject", "Panel"},
                                         {"Data/Channel", "TextAsset", "Channel"},
                                         {"Data/Notes", "TextAsset", "Notes"},
                                         {"Anim/Fade", "AnimationClip", "Fade"}}) {
    SCOPED_TRACE(c.path);
    auto asset = Resources::Load(c.path);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->typeName(), c.type);
    EXPECT_EQ(asset->name(), c.name);
  }
  // A typed load reads a template file as its text.
  auto text = Resources::Load<TextAsset>("UI/Panel");
  ASSERT_NE(text, nullptr);
  EXPECT_THAT(text->text(), ::testing::HasSubstr("\"components\""));
  // A file that cannot be read as the requested type gives null, not an asset of another type.
  EXPECT_EQ(Resources::Load<kelvo::AnimationClip>("Data/Notes"), nullptr);
}

TEST_F(BuiltinResources, SameAssetWhileTheFileIsUnchanged) {
  Write("Data/Notes.txt", "v1");
  auto first = Resources::Load<TextAsset>("Data/Notes");
  ASSERT_NE(first, nullptr);
  // This compares pointers: the second load must return the same object, not an equal copy.
  EXPECT_EQ(Resources::Load<TextAsset>("Data/Notes"), first);

  // The new text also has another length, 9 bytes instead of 2, so the change shows in the file
  // size even if both writes get the same timestamp.
  Write("Data/Notes.txt", "version 2");
  auto second = Resources::Load<TextAsset>("Data/Notes");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->text(), "version 2");
  EXPECT_EQ(first->text(), "v1") << "a holder keeps what it loaded";

  // The weak pointer observes the asset without keeping it alive. While second holds it, unloading
  // must spare it; after the reset no holder is left in the test, so the next unload must free it.
  std::weak_ptr<TextAsset> watch = second;
  Resources::UnloadUnusedAssets();
  EXPECT_FALSE(watch.expired()) << "still held here, so still in use";
  second.reset();
  Resources::UnloadUnusedAssets();
  EXPECT_TRUE(watch.expired());
}

TEST_F(BuiltinResources, MissingEscapingAndBrokenFiles) {
  // The key [0] has a time but no value, which makes the whole clip unusable.
  Write("Anim/Bad.anim", R"({"curves": [{"property": "x", "keys": [[0]]}]})");
  testing_support::LogCapture log;
  EXPECT_EQ(Resources::Load("Nothing/Here"), nullptr);
  // Checked before the loads below, because those write errors into the same capture.
  EXPECT_TRUE(log.lines().empty()) << "a missing resource is the caller's to report: " << log.Dump();
  EXPECT_EQ(Resources::Load("../outside"), nullptr);
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "not a path inside the resources folder"));
  EXPECT_EQ(Resources::Load("Anim/Bad"), nullptr);
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "\"Anim/Bad\" is no AnimationClip: a key is")) << log.Dump();
}

TEST_F(BuiltinResources, ModulesPlugTheirTypesIn) {
  // Keeps only the byte count, which is enough to show that the loader was handed the file's
  // content: "12345" gives 5.
  struct Probe final : kelvo::Asset {
    Probe(std::string name, std::string bytes) : Asset(std::move(name), "Probe"), size(bytes.size()) {}
    std::size_t size;
  };
  // A registration joins a type name, its file extensions and a load function; from then on a .prb
  // file is loaded as a Probe.
  kelvo::AssetLoaders::Register({"Probe",
                                 {".prb"},
                                 [](const std::string& name, const std::string& bytes, const std::string&,
                                    std::string* error) -> std::shared_ptr<kelvo::Asset> {
                                   // A loader fails by setting error and returning null. The text
                                   // it sets must turn up in the log when the load went through
                                   // Resources.
                                   if (bytes.empty()) {
                                     *error = "empty probe";
                                     return nullptr;
                                   }
                                   return std::make_shared<Probe>(name, bytes);
                                 }});
  Write("Probes/full.prb", "12345");
  Write("Probes/empty.prb", "");
  // The load names no type, so the cast shows that the extension led to the registered loader.
  auto probe = std::dynamic_pointer_cast<Probe>(Resources::Load("Probes/full"));
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->size, 5u);
  testing_support::LogCapture log;
  EXPECT_EQ(Resources::Load("Probes/empty"), nullptr);
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "empty probe")) << log.Dump();

  std::string error;
  // Called without Resources in between, the loader table hands the reason back in error.
  EXPECT_EQ(kelvo::AssetLoaders::Load("NoSuchType", "x", "bytes", "test", &error), nullptr);
  EXPECT_THAT(error, ::testing::HasSubstr("no loader for the asset type \"NoSuchType\""));
}

TEST_F(BuiltinResources, TemplateAssetsInstantiateAsNamedClones) {
  Write("UI/Panel.json", R"({"name": "Root", "children": [{"name": "Child"}]})");
  auto panel = Resources::Load<kelvo::ObjectTemplate>("UI/Panel");
  ASSERT_NE(panel, nullptr);
  kelvo::GameObject* a = kelvo::Instantiate(*panel);
  kelvo::GameObject* b = kelvo::Instantiate(*panel);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  // The clone is named after the asset, "Panel" from the file name, and not after the "Root"
  // written in the JSON. Children keep their own names.
  EXPECT_EQ(a->name(), "Panel(Clone)");
  ASSERT_EQ(a->transform()->childCount(), 1);
  EXPECT_EQ(a->transform()->GetChild(0)->gameObject()->name(), "Child");
  EXPECT_TRUE(panel->HasComponentType({"UISprite"}, true) == false);

  // The shared pointer still keeps the destroyed asset in memory, so it can be passed on;
  // Instantiate must refuse it and say why.
  panel->DestroyAsset();
  testing_support::LogCapture log;
  EXPECT_EQ(kelvo::Instantiate(*panel), nullptr);
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "has been destroyed"));
}

TEST(AnimationClips, CurvesPassThroughTheirKeysAndWrap) {
  std::string error;
  // The keys come out of order and in three forms: a pair, an object and an array with two more
  // numbers. Sorted by time they are (0, 1), (1, 3) and (2, 1).
  auto clip = kelvo::AnimationClip::FromJson("Bounce",
                                             R"({"frameRate": 30, "wrapMode": "PingPong",
          "curves": [{"path": "Icon", "type": "Transform", "property": "localScale.x",
                      "keys": [[1, 3], {"time": 0, "value": 1}, [2, 1, 0, 0]]}],
          "events": [{"time": 0.5, "function": "OnHalf", "string": "s", "int": 2}]})",
                                             &error);
  ASSERT_NE(clip, nullptr) << error;
  // The JSON gives no length, so it follows from the last key, at time 2.
  EXPECT_FLOAT_EQ(clip->length(), 2.0f);
  EXPECT_FLOAT_EQ(clip->frameRate(), 30.0f);
  ASSERT_EQ(clip->curves().size(), 1u);
  const kelvo::AnimationCurve& curve = clip->curves()[0].curve;
  EXPECT_EQ(clip->curves()[0].path, "Icon");
  // Outside its keys the curve holds the nearest end value. The clip's wrap mode plays no part
  // here: time 5 gives 1, the value of the last key, while a ping-pong over 2 seconds would arrive
  // at time 1 and value 3.
  EXPECT_FLOAT_EQ(curve.Evaluate(-1), 1);
  EXPECT_FLOAT_EQ(curve.Evaluate(0), 1);
  EXPECT_FLOAT_EQ(curve.Evaluate(1), 3);
  // Between the values 1 and 3 a smooth curve with flat ends passes the middle at their mean, 2.
  EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 2) << "flat tangents meet halfway";
  EXPECT_FLOAT_EQ(curve.Evaluate(5), 1);
  ASSERT_EQ(clip->events().size(), 1u);
  EXPECT_EQ(clip->events()[0].functionName, "OnHalf");
  EXPECT_EQ(clip->events()[0].intParameter, 2);

  struct Wrap {
    const char* mode;
    float time;
    float expected;
  };
  // The length is 2. PingPong at 2.5 is 0.5 into the way back, so 1.5; at 4.5 a full round of 4 is
  // over, leaving 0.5. Loop takes 2.5 to 0.5 and lifts -0.5 to 1.5. Once and ClampForever stop at
  // the ends, 2 and 0.
  for (const Wrap& w : std::vector<Wrap>{{"PingPong", 2.5f, 1.5f},
                                         {"PingPong", 4.5f, 0.5f},
                                         {"Loop", 2.5f, 0.5f},
                                         {"Loop", -0.5f, 1.5f},
                                         {"Once", 3.0f, 2.0f},
                                         {"ClampForever", -1.0f, 0.0f}}) {
    SCOPED_TRACE(std::string(w.mode) + " at " + std::to_string(w.time));
    // These clips have no curves, so the range comes from the stated length alone.
    auto wrapped =
        kelvo::AnimationClip::FromJson("w", std::string(R"({"length": 2, "wrapMode": ")") + w.mode + "\"}", &error);
    ASSERT_NE(wrapped, nullptr) << error;
    EXPECT_NEAR(wrapped->WrapTime(w.time), w.expected, 1e-5);
  }
}

TEST(AnimationClips, MalformedClipsNameTheirFault) {
  struct Bad {
    const char* json;
    const char* fault;
  };
  // Text that is not JSON and JSON that is not an object share one message. The faults are matched
  // as parts of the message, so the wording around them may change.
  for (const Bad& b : std::vector<Bad>{{"[1]", "is a JSON object"},
                                       {"{", "is a JSON object"},
                                       {R"({"frameRate": 0})", "frameRate"},
                                       {R"({"wrapMode": "Sometimes"})", "wrapMode"},
                                       {R"({"length": -1})", "length"},
                                       {R"({"curves": {}})", "\"curves\" must be an array"},
                                       {R"({"curves": [{"keys": []}]})", "needs a \"property\""},
                                       {R"({"curves": [{"property": "x", "keys": [["a", 1]]}]})", "a key is"},
                                       {R"({"events": [{"function": "f"}]})", "numeric \"time\""}}) {
    SCOPED_TRACE(b.json);
    // A fresh string for each case, so a message left by an earlier one cannot satisfy the check.
    std::string error;
    EXPECT_EQ(kelvo::AnimationClip::FromJson("bad", b.json, &error), nullptr);
    EXPECT_THAT(error, ::testing::HasSubstr(b.fault));
  }
}

// Every built-in template of the game folder loads and instantiates without
// an error or an unknown field. Component types registered by higher layers
// (the toolkit, the UI) are not known to the engine alone; their names are
// listed, not failed.
TEST_F(BuiltinResources, EveryBuiltInTemplateLoads) {
  // The build has to define SHELL_SOURCE_DIR. The root chosen in SetUp is replaced here, and
  // TearDown clears it as usual.
  const std::filesystem::path root = std::filesystem::path(SHELL_SOURCE_DIR) / "game" / "Resources";
  Resources::SetRoot(root);
  int jsonFiles = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    ++jsonFiles;
    // Turns the file's path into the form Load expects: relative to the root, without extension
    // and with forward slashes, so UI/Panel.json becomes UI/Panel.
    std::string resourcePath = std::filesystem::relative(entry.path(), root).replace_extension().generic_string();
    SCOPED_TRACE(resourcePath);
    testing_support::LogCapture log;
    auto asset = Resources::Load(resourcePath);
    ASSERT_NE(asset, nullptr) << log.Dump();
    // Loading has to be silent, so the lines examined further down come from Instantiate.
    EXPECT_TRUE(log.lines().empty()) << log.Dump();
    auto objectTemplate = std::dynamic_pointer_cast<kelvo::ObjectTemplate>(asset);
    // A JSON file that loads as something other than a template has nothing to instantiate.
    if (!objectTemplate) continue;
    kelvo::GameObject* instance = kelvo::Instantiate(*objectTemplate);
    EXPECT_NE(instance, nullptr);
    for (const testing_support::CapturedLine& line : log.lines()) {
      if (line.message.find("unknown component type") != std::string::npos) {
        std::cout << "[lint] " << resourcePath << ": " << line.message << " (registered above the engine)\n";
        continue;
      }
      // The severity does not matter: a mere warning, such as one about an unknown field, fails
      // the test too.
      ADD_FAILURE() << line.message;
    }
    // Destroyed at once, so instances do not pile up in the world while the folder is walked.
    kelvo::Object::DestroyImmediate(instance);
  }
  // Without this check a folder holding no JSON file would pass with nothing tested.
  EXPECT_GT(jsonFiles, 0) << "no JSON file found under " << root;
}

// Assets named by templates: the installed sources in the order they were
// added, then the folder; a source's answer of another type, or a destroyed
// one, is passed over; a removed source is no longer asked.
TEST_F(BuiltinResources, NamedAssetsAskTheSourcesInOrderThenTheFolder) {
  Write("Data/Rules.txt", "folder");
  std::map<std::string, std::shared_ptr<TextAsset>> first = {
      {"Data/Shared", std::make_shared<TextAsset>("a", "first")}};
  std::map<std::string, std::shared_ptr<TextAsset>> second = {
      {"Data/Shared", std::make_shared<TextAsset>("b", "second")},
      {"Data/Only", std::make_shared<TextAsset>("c", "second only")},
      {"Data/Gone", std::make_shared<TextAsset>("d", "destroyed")}};
  // The asset stays in the map, so the source answers with a pointer that is not null, and it is
  // up to Resources to pass it over.
  second["Data/Gone"]->DestroyAsset();
  // Makes a source that looks keys up in a map. It holds the map by reference, so the map must
  // outlive the source, and it ignores the requested type, which leaves that check to Resources.
  auto from = [](auto& assets) {
    return [&assets](std::string_view key, std::string_view) -> std::shared_ptr<kelvo::Asset> {
      auto it = assets.find(std::string(key));
      return it != assets.end() ? it->second : nullptr;
    };
  };
  const int firstId = Resources::AddAssetSource("the first bundles", from(first));
  const int secondId = Resources::AddAssetSource("the second bundles", from(second));
  struct Case {
    const char* path;
    const char* type;
    const char* text;  // "" when nothing answers
  };
  // Data/Shared is in both maps and must come from the source added first. Data/Only falls through
  // to the second, and Data/Rules to the folder.
  const Case cases[] = {
      {"Data/Shared", TextAsset::kTypeName, "first"}, {"Data/Only", TextAsset::kTypeName, "second only"},
      {"Data/Rules", TextAsset::kTypeName, "folder"}, {"Data/Shared", "Texture2D", ""},  // of another type everywhere
      {"Data/Gone", TextAsset::kTypeName, ""},        {"Data/None", TextAsset::kTypeName, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " as " + c.type);
    std::string whyNot;
    const auto text = std::dynamic_pointer_cast<TextAsset>(Resources::LoadNamed(c.path, c.type, &whyNot));
    if (*c.text == '\0') {
      EXPECT_EQ(text, nullptr);
      // The reason lists the places asked in their order, under the names given to AddAssetSource.
      // It reads the same whether the asset is absent, destroyed or of another type.
      EXPECT_EQ(whyNot, std::string("no ") + c.type + " of this path in the first bundles, the second bundles or " +
                            "the resources folder " + dir_.path().string());
    } else {
      ASSERT_NE(text, nullptr) << whyNot;
      EXPECT_EQ(text->text(), c.text);
    }
  }
  // The same path now has to give "second", so the earlier answer may not be remembered. With the
  // second source gone as well nothing is left, since the folder has no Data/Shared.
  Resources::RemoveAssetSource(firstId);
  auto shared = Resources::LoadNamed<TextAsset>("Data/Shared");
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->text(), "second");
  Resources::RemoveAssetSource(secondId);
  EXPECT_EQ(Resources::LoadNamed<TextAsset>("Data/Shared"), nullptr);
}

}  // namespace
}  // namespace engine_assets_tests
