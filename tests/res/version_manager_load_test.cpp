// VersionManager's loads from bundles already in the download folder and,
// in simulation mode, from the loose files of a resources folder: each
// operation's main path, texture widgets, and a missing asset answering
// nothing with a log line. No server: the bundles are installed as a
// finished download leaves them.

#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/anim/animation.h"
#include "engine/app/application.h"
#include "engine/assets/resources.h"
#include "engine/audio/audio_clip_asset.h"
#include "engine/audio/wav.h"
#include "engine/core/transform.h"
#include "engine/render/texture.h"
#include "res/AssetVersionEngine.h"
#include "res/ResourceManager.h"
#include "res/VersionManager.h"
#include "support/bundle_writer.h"
#include "support/engine_world.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "toolkit/UITexture.h"
#include "toolkit/UIToolkit.h"

namespace {

namespace stdfs = std::filesystem;
using Json = nlohmann::json;
using kelvo::GameObject;
using kelvo::ObjectRef;
using testing_support::LogCapture;

// This key is in neither asset list below, so it is absent from the bundle, the version list and
// the loose files alike. The expected log lines spell the same key out in full, so changing it
// here means changing them too.
constexpr const char* kMissing = "Art/Missing";

// Puts one installed bundle, "art", in a temporary download folder and records what the two
// managers announce, so a test can compare the recordings with exact lists. Almost everything it
// touches is process-wide state, which TearDown has to put back.
class VersionManagerLoad : public testing_support::EngineTest {
 protected:
  // The order matters: Install fills the two JSON objects, they are written out next, and
  // Initialize runs once the bundle and both files are on disk. An Initialize that answers false
  // ends the set-up here, before the hook and the callbacks are in place.
  void SetUp() override {
    EngineTest::SetUp();
    // Read before the next line replaces it; TearDown restores this value.
    savedData_ = kelvo::Application::persistentDataFolder();
    kelvo::Application::SetPersistentDataFolder((dir_ / "data").string());
    stdfs::create_directories(folder());
    kelvo::gui::RegisterToolkitComponents();
    // Both asset lists go into a single bundle, so a template and the picture it names ship
    // together.
    testing_support::BundleWriter art;
    for (const auto& [key, type, bytes] : LoadedAssets()) art.Add(key, type, bytes);
    for (const auto& [key, type, bytes] : WidgetAssets()) art.Add(key, type, bytes);
    Install("art", art);
    testing_support::WriteText(folder() / AssetVersionEngine::kVersionFile, version_.dump());
    testing_support::WriteText(folder() / AssetVersionEngine::kInstalledFile, installed_.dump());
    AssetVersionEngine::Instance().SetDownloadFolder(folder());
    ASSERT_TRUE(AssetVersionEngine::Instance().Initialize());

    Marlo::ResourceManager::Environment env;
    // The hook hands back the instance it was given and notes the path, which lets a check tell
    // how often an object was relabelled and under which path.
    env.relabel = [this](GameObject* instance, const std::string& path) {
      relabelled_.push_back(path);
      return instance;
    };
    Marlo::ResourceManager::SetEnvironment(env);
    // Separate lists for the two managers let a test prove which one announced an object. The
    // lambdas hold the fixture's address, so their tokens are kept for removal before the fixture
    // goes away.
    ownToken_ = VersionManager::InitCallBack.Add(
        [this](const std::string& path, const std::any& object) { Heard(ownHeard_, path, object); });
    resourceToken_ = Marlo::ResourceManager::InitCallBack.Add(
        [this](const std::string& path, const std::any& object) { Heard(resourceHeard_, path, object); });
    parent_ = GameObject::Create("Parent");
  }
  // The callbacks and the hook that point into this fixture go first, then the shared settings and
  // the cached handles, then the engine world. The data folder is restored last, after the base
  // class has finished with the world.
  void TearDown() override {
    VersionManager::InitCallBack.Remove(ownToken_);
    Marlo::ResourceManager::InitCallBack.Remove(resourceToken_);
    Marlo::ResourceManager::SetEnvironment({});
    // The list belongs to a shared instance, so handles left here would still be there when the
    // next test looks at it.
    VersionManager::Instance()->cached.clear();
    VersionManager::appName.clear();
    AssetVersionEngine::Instance().simulation = false;
    AssetVersionEngine::Instance().Reset();
    kelvo::Resources::SetRoot(stdfs::path());
    EngineTest::TearDown();
    kelvo::Application::SetPersistentDataFolder(savedData_);
  }

  stdfs::path folder() const { return dir_ / "data" / "Bundles"; }
  // The hash is taken from the file as it lies on disk and goes into both the version list and the
  // installed list, so the two agree and the bundle counts as already downloaded. For "art" the
  // version entry names the file "bundles/art" and lists no dependencies.
  void Install(const std::string& bundle, testing_support::BundleWriter writer) {
    writer.Write(folder() / bundle);
    const std::string hash = testing_support::Sha256Hex(testing_support::ReadText(folder() / bundle));
    version_["version"] = 1;
    version_["bundles"][bundle] = {
        {"file", "bundles/" + bundle}, {"size", 1}, {"hash", hash}, {"dependencies", Json::array()}};
    // All keys of both lists are mapped to the bundle named in this call, whatever the writer
    // really packed. A second call with another bundle would therefore take over the keys of the
    // first.
    for (const auto& asset : LoadedAssets()) version_["assets"][asset.key] = bundle;
    for (const auto& asset : WidgetAssets()) version_["assets"][asset.key] = bundle;
    installed_[bundle] = hash;
  }
  struct AssetFile {
    std::string key, type, bytes;
    // The loose file's name in the resources folder.
    std::string file() const {
      // The type picks the extension: "Art/Picture" becomes "Art/Picture.png", "Sound/Win" becomes
      // "Sound/Win.wav", and a type not named here, such as GameObject, ends in ".json".
      if (type == "Texture2D") return key + ".png";
      if (type == "AudioClip") return key + ".wav";
      return key + (type == "AnimationClip" ? ".anim" : ".json");
    }
  };
  // A template, a sound and an animation clip.
  static std::vector<AssetFile> LoadedAssets() {
    // Four samples on one channel; the LoadAudioClip case expects exactly this count back. Coin's
    // position and scale below differ from 0 and 1 on purpose of the checks, since a reset
    // transform would otherwise look like an untouched one.
    const std::vector<float> samples = {0.0f, 0.5f, -0.5f, 0.25f};
    return {
        {"Art/Coin", "GameObject", R"({"name": "Coin", "transform": {"position": [3, 4, 5], "scale": [2, 2, 2]}})"},
        {"Sound/Win", "AudioClip", kelvo::wav::Encode16(samples.data(), samples.size(), 1, 22050)},
        {"Anim/Slide", "AnimationClip",
         R"({"curves": [{"property": "localPosition.x", "keys": [[0, 0, 1, 1], [1, 1, 1, 1]]}]})"},
    };
  }
  // The same assets as loose files in a resources folder of their own, as a
  // game author keeps them before building bundles.
  stdfs::path WriteLooseFiles() const {
    // The bytes are the very ones packed into the bundle, so a test can expect the same result
    // from both sources. The returned folder still has to be set as the resources root before
    // anything is loaded from it.
    const stdfs::path loose = dir_ / "Resources";
    for (const auto& asset : LoadedAssets()) testing_support::WriteText(loose / asset.file(), asset.bytes);
    for (const auto& asset : WidgetAssets()) testing_support::WriteText(loose / asset.file(), asset.bytes);
    return loose;
  }
  // What texture widgets are made of (or not): a template whose root carries
  // one, a picture, and a template that carries one only below its root.
  static std::vector<AssetFile> WidgetAssets() {
    // The size differs from the 40 by 20 of the Banner widget, so a test can tell where a widget's
    // size came from. The one coloured pixel sits in a corner, at the last column and the last
    // row, where a flipped or cut picture would show.
    kelvo::Texture2D picture(6, 2);
    picture.SetPixel32(5, 1, {200, 10, 20, 255});
    return {
        {"Art/Banner", "GameObject",
         R"({"name": "Banner", "layer": 5, "components": [{"type": "UITexture", "width": 40, "height": 20}]})"},
        {"Art/Picture", "Texture2D", picture.EncodeToPNG()},
        {"Art/Nested", "GameObject",
         R"({"name": "Nested", "children": [{"name": "Inner", "components": [{"type": "UITexture"}]}]})"},
        {"Art/Poster", "GameObject",
         R"({"name": "Poster", "components": [{"type": "UITexture", "texture": {"asset": "Art/Picture"}}]})"},
    };
  }
  static void Heard(std::vector<std::pair<std::string, GameObject*>>& into, const std::string& path,
                    const std::any& object) {
    // The pointer form of any_cast answers null instead of throwing when the callback carries some
    // other type. Such a call is still recorded, with a null object, so a comparison with the
    // expected list fails visibly.
    const auto* ref = std::any_cast<ObjectRef>(&object);
    into.emplace_back(path, ref != nullptr ? ref->gameObject() : nullptr);
  }
  // Searches the shared list for a filled handle of the given type and passes over empty ones.
  // Preloads announce nothing, so this is how the tests see that one has worked.
  bool Cached(const std::string& type) const {
    for (const auto& asset : VersionManager::Instance()->cached) {
      if (asset && asset->typeName() == type) return true;
    }
    return false;
  }

  testing_support::TempDir dir_;
  std::string savedData_;
  // Both start as JSON objects rather than null, are filled by Install and are written to disk by
  // SetUp.
  Json version_ = Json::object();
  Json installed_ = Json::object();
  std::vector<std::string> relabelled_;
  // Each entry pairs the announced path with the object, in the order of the calls, so a repeated
  // announcement shows up as a second entry.
  std::vector<std::pair<std::string, GameObject*>> ownHeard_;
  std::vector<std::pair<std::string, GameObject*>> resourceHeard_;
  std::uint64_t ownToken_ = 0;
  std::uint64_t resourceToken_ = 0;
  GameObject* parent_ = nullptr;
};

// Nine operations run against two sources, once with a good path and once with the missing one,
// which makes 36 runs. A new operation needs only a row in the table, provided its run function
// answers an empty reference when nothing was produced.
TEST_F(VersionManagerLoad, EachLoadWorksFromTheBundlesAndFromLooseFilesAndAMissingAssetAnswersNothingWithALogLine) {
  struct Case {
    const char* operation;
    const char* path;
    // Runs the operation (stepping the frames it needs) and answers what it produced.
    std::function<ObjectRef(const std::string&)> run;
    // The main path's result, checked for the good path only.
    std::function<void(const ObjectRef&)> check;
  };
  // PlayAnimation's effect is read from the target: the reference is filled only if an Animation
  // component is there and "slide" is playing. With a missing clip either condition may fail, and
  // both lead to the empty reference.
  const auto playAnimation = [](const std::string& path) -> ObjectRef {
    GameObject* target = GameObject::Create("Target");
    VersionManager::PlayAnimation(target, "slide", path, false);
    auto* animation = target->GetComponent<kelvo::Animation>();
    return animation != nullptr && animation->IsPlaying("slide") ? ObjectRef(target) : ObjectRef();
  };
  // With placed set, the instance must hang below parent_ with its transform reset: Coin's x goes
  // from 3 to 0 and its y scale from 2 to 1. Otherwise it has no parent and keeps the template's
  // own values.
  const auto expectPlaced = [this](GameObject* instance, const std::string& name, bool placed) {
    EXPECT_EQ(instance->name(), name);
    EXPECT_TRUE(instance->activeSelf());
    EXPECT_EQ(relabelled_, std::vector<std::string>{"Art/Coin"});
    EXPECT_EQ(instance->transform()->parent(), placed ? parent_->transform() : nullptr);
    EXPECT_EQ(instance->transform()->localPosition().x, placed ? 0.0f : 3.0f);
    EXPECT_EQ(instance->transform()->localScale().y, placed ? 1.0f : 2.0f);
    // Told once by the plain load, once more after placing or naming.
    const std::pair<std::string, GameObject*> told("Art/Coin", instance);
    // Builds a list of one or two equal entries. A plain "Coin" gives one; a parent, a new name or
    // both together give two, so "Gold" under a parent is announced twice and not three times.
    EXPECT_EQ(ownHeard_, (std::vector<std::pair<std::string, GameObject*>>(placed || name != "Coin" ? 2 : 1, told)));
    EXPECT_TRUE(resourceHeard_.empty());
  };
  const Case cases[] = {
      {"LoadAsync", "Art/Coin",
       [this](const std::string& path) -> ObjectRef {
         // The operation hands its object over through the resource manager's callback, so the
         // list is checked before any frame is stepped and read again after two.
         VersionManager::LoadAsync(path, "GameObject");
         EXPECT_TRUE(resourceHeard_.empty()) << "loads in a later frame";
         StepFrames(2);
         return resourceHeard_.empty() ? ObjectRef() : ObjectRef(resourceHeard_.front().second);
       },
       [this](const ObjectRef& result) {
         EXPECT_FALSE(result.gameObject()->activeSelf());
         EXPECT_EQ(resourceHeard_.size(), 1u);
         EXPECT_EQ(resourceHeard_.front().first, "Art/Coin");
         EXPECT_EQ(relabelled_, std::vector<std::string>{"Art/Coin"});
         EXPECT_TRUE(ownHeard_.empty()) << "the resource manager's callback, not this one";
         EXPECT_TRUE(Cached("GameObject"));
       }},
      {"LoadAudioClip", "Sound/Win",
       [](const std::string& path) { return ObjectRef(VersionManager::LoadAudioClip(path)); },
       [](const ObjectRef& result) {
         const auto clip = result.As<kelvo::AudioClipAsset>();
         ASSERT_NE(clip, nullptr);
         EXPECT_EQ(clip->clip()->samples(), 4);
       }},
      {"LoadAudioClipAsync", "Sound/Win",
       [this](const std::string& path) -> ObjectRef {
         VersionManager::LoadAudioClipAsync(path);
         StepFrames(2);
         // The cache was emptied just before this run, so the last handle in it can only come from
         // this load.
         return Cached("AudioClip") ? ObjectRef(VersionManager::Instance()->cached.back()) : ObjectRef();
       },
       [this](const ObjectRef&) { EXPECT_TRUE(ownHeard_.empty() && resourceHeard_.empty()); }},
      {"LoadAndInstanceAsync", "Art/Coin",
       [this](const std::string& path) -> ObjectRef {
         VersionManager::LoadAndInstanceAsync(path);
         StepFrames(2);
         // A preload yields no instance; the cached template itself stands as the result, which is
         // enough to tell success from a missing asset.
         return Cached("GameObject") ? ObjectRef(VersionManager::Instance()->cached.back()) : ObjectRef();
       },
       [this](const ObjectRef&) {
         EXPECT_TRUE(relabelled_.empty()) << "a preload instantiates nothing";
         EXPECT_TRUE(ownHeard_.empty() && resourceHeard_.empty());
       }},
      {"LoadAndInstance", "Art/Coin",
       [](const std::string& path) { return ObjectRef(VersionManager::LoadAndInstance(path)); },
       [this, expectPlaced](const ObjectRef& result) { expectPlaced(result.gameObject(), "Coin", false); }},
      {"LoadAndInstance with a parent", "Art/Coin",
       [this](const std::string& path) {
         return ObjectRef(VersionManager::LoadAndInstance(path, parent_->transform()));
       },
       [this, expectPlaced](const ObjectRef& result) { expectPlaced(result.gameObject(), "Coin", true); }},
      {"LoadAndInstance with a name", "Art/Coin",
       [](const std::string& path) { return ObjectRef(VersionManager::LoadAndInstance(path, "Gold")); },
       [this, expectPlaced](const ObjectRef& result) { expectPlaced(result.gameObject(), "Gold", false); }},
      {"LoadAndInstance with a name and a parent", "Art/Coin",
       [this](const std::string& path) {
         return ObjectRef(VersionManager::LoadAndInstance(path, "Gold", parent_->transform()));
       },
       [this, expectPlaced](const ObjectRef& result) { expectPlaced(result.gameObject(), "Gold", true); }},
      {"PlayAnimation", "Anim/Slide", playAnimation,
       [this](const ObjectRef& result) {
         // The clip's curve climbs in a straight line from 0 at time 0 to 1 at time 1. Three steps
         // of 0.1 seconds therefore put x at 0.3, with a small tolerance for rounding.
         StepFrames(3, 0.1);
         EXPECT_NEAR(result.gameObject()->transform()->localPosition().x, 0.3f, 1e-4);
       }},
  };
  // The loose files exist during the bundle runs as well, but the resources root is then an empty
  // path and does not lead to them.
  const stdfs::path loose = WriteLooseFiles();
  for (const bool simulation : {false, true}) {
    // Root and mode are switched together; simulation mode with the root still empty would have no
    // loose files to find.
    kelvo::Resources::SetRoot(simulation ? loose : stdfs::path());
    VersionManager::SetSimulationMode(simulation);
    const std::string missingLine =
        simulation ? "VersionManager.Load: \"Art/Missing\" is not in the loose files of " + loose.string()
                   : "VersionManager.Load: \"Art/Missing\" is not in a downloaded bundle";
    for (const Case& c : cases) {
      for (const bool missing : {false, true}) {
        SCOPED_TRACE(std::string(c.operation) + (missing ? " of a missing asset" : "") +
                     (simulation ? " from loose files" : " from a bundle"));
        // The checks compare exact lists and look for types in the cache, so anything left from
        // the run before would make a failed load look like a good one.
        relabelled_.clear();
        ownHeard_.clear();
        resourceHeard_.clear();
        VersionManager::Instance()->cached.clear();
        // A fresh capture for each run keeps the errors expected of a missing asset out of the
        // next good run.
        LogCapture log;
        const ObjectRef result = c.run(missing ? kMissing : c.path);
        if (!missing) {
          // Must be an ASSERT: the check functions use the result's object without testing it for
          // null.
          ASSERT_TRUE(result) << log.Dump();
          EXPECT_FALSE(log.Contains(kelvo::LogType::Error, "")) << log.Dump();
          c.check(result);
          continue;
        }
        EXPECT_FALSE(result);
        EXPECT_TRUE(log.Contains(kelvo::LogType::Error, missingLine)) << log.Dump();
        // A failed load has to stay silent towards listeners too: neither manager announces
        // anything and no relabelling takes place.
        EXPECT_TRUE(ownHeard_.empty() && resourceHeard_.empty() && relabelled_.empty());
      }
    }
  }
}

// "Sound/Win" is in the bundle and loads, so the refusal comes from its type and not from its
// absence. That is why the log line differs from the one for a missing asset.
TEST_F(VersionManagerLoad, AnInstanceOfSomethingThatIsNoTemplateIsNullWithALogLine) {
  LogCapture log;
  EXPECT_EQ(VersionManager::LoadAndInstance("Sound/Win"), nullptr);
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "\"Sound/Win\" is no object template")) << log.Dump();
  EXPECT_TRUE(ownHeard_.empty());
}

// A texture widget from a downloaded bundle and, in simulation mode, from the
// loose files of the resources folder; synchronously and in a later frame.
TEST_F(VersionManagerLoad, ATextureWidgetComesFromATemplateCarryingOneOrFromAPictureAndNothingElse) {
  const stdfs::path loose = WriteLooseFiles();
  // A row without an object name expects no widget. If it has no error text either, the line for a
  // missing asset is expected, which depends on the mode and so cannot stand in the table.
  struct Case {
    const char* path;
    const char* objectName;  // "" when no widget comes
    int width, height;
    const char* error;  // the log line when no widget comes
  };
  const char* const notAWidget = "is neither a texture nor a template whose root carries a UITexture";
  const Case cases[] = {
      {"Art/Banner", "Banner", 40, 20, ""},
      {"Art/Picture", "Picture", 6, 2, ""},  // the picture's own size
      {"Art/Coin", "", 0, 0, notAWidget},
      {"Art/Nested", "", 0, 0, notAWidget},  // only the root counts
      {kMissing, "", 0, 0, ""},
  };
  for (const bool simulation : {false, true}) {
    kelvo::Resources::SetRoot(simulation ? loose : stdfs::path());
    VersionManager::SetSimulationMode(simulation);
    const std::string missingLine =
        simulation ? "VersionManager.Load: \"Art/Missing\" is not in the loose files of " + loose.string()
                   : "VersionManager.Load: \"Art/Missing\" is not in a downloaded bundle";
    // Five paths, two modes and two ways of loading give 20 runs, all judged by the same checks
    // below.
    for (const bool later : {false, true}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (simulation ? " from loose files" : " from a bundle") +
                     (later ? ", async" : ""));
        resourceHeard_.clear();
        relabelled_.clear();
        VersionManager::Instance()->cached.clear();
        LogCapture log;
        kelvo::gui::UITexture* widget = nullptr;
        if (later) {
          VersionManager::LoadUITextureAsync(c.path);
          EXPECT_TRUE(resourceHeard_.empty()) << "loads in a later frame";
          StepFrames(2);
          // When nothing was announced the widget stays null and the checks further down decide
          // whether that was expected; looking at the front of an empty list would be undefined.
          if (!resourceHeard_.empty()) {
            EXPECT_EQ(resourceHeard_.size(), 1u);
            EXPECT_EQ(resourceHeard_.front().first, c.path);
            GameObject* object = resourceHeard_.front().second;
            ASSERT_NE(object, nullptr);
            widget = object->GetComponent<kelvo::gui::UITexture>();
          }
        } else {
          widget = VersionManager::LoadUITexture(c.path);
          EXPECT_TRUE(resourceHeard_.empty());
        }
        EXPECT_TRUE(ownHeard_.empty());
        if (*c.objectName == '\0') {
          EXPECT_EQ(widget, nullptr);
          EXPECT_TRUE(resourceHeard_.empty());
          EXPECT_TRUE(log.Contains(kelvo::LogType::Error, *c.error != '\0' ? c.error : missingLine)) << log.Dump();
          continue;
        }
        ASSERT_NE(widget, nullptr) << log.Dump();
        EXPECT_FALSE(log.Contains(kelvo::LogType::Error, "")) << log.Dump();
        GameObject* object = widget->gameObject();
        EXPECT_EQ(object->name(), c.objectName);
        EXPECT_EQ(object->activeSelf(), !later) << "a later load hands its object on inactive";
        // Banner names layer 5 in its template, but the object made for a bare picture has no
        // template to take it from and must land on the same layer.
        EXPECT_EQ(object->layer(), 5);
        EXPECT_EQ(widget->width(), c.width);
        EXPECT_EQ(widget->height(), c.height);
        // The marked corner pixel proves that the widget shows the decoded picture and not merely
        // a texture of the right size.
        if (std::string(c.path) == "Art/Picture") {
          ASSERT_NE(widget->mainTexture(), nullptr);
          EXPECT_EQ(widget->mainTexture()->GetPixel32(5, 1), (kelvo::Color32{200, 10, 20, 255}));
          EXPECT_TRUE(relabelled_.empty()) << "a picture has no labels";
        } else {
          EXPECT_EQ(relabelled_, std::vector<std::string>{c.path});
        }
        // The preload and the load each keep the asset's handle.
        EXPECT_EQ(VersionManager::Instance()->cached.size(), later ? 2u : 1u);
      }
    }
  }
}

// A template from a downloaded bundle names a picture of that bundle (in
// simulation mode a loose file): every instance shows it, decoded once.
TEST_F(VersionManagerLoad, ATemplateShowsThePictureItsBundleShips) {
  const stdfs::path loose = WriteLooseFiles();
  for (const bool simulation : {false, true}) {
    SCOPED_TRACE(simulation ? "from loose files" : "from a bundle");
    // For the bundle run the root is a folder this test does not create, so the picture can only
    // be found in the bundle.
    kelvo::Resources::SetRoot(simulation ? loose : dir_ / "no-resources");
    VersionManager::SetSimulationMode(simulation);
    LogCapture log;
    // Keeping both pointers alive makes the comparison after the loop meaningful: the first
    // texture cannot have been freed and its address used again for the second.
    std::shared_ptr<kelvo::Texture2D> shown[2];
    for (auto& texture : shown) {
      GameObject* poster = VersionManager::LoadAndInstance("Art/Poster");
      ASSERT_NE(poster, nullptr) << log.Dump();
      auto* widget = poster->GetComponent<kelvo::gui::UITexture>();
      ASSERT_NE(widget, nullptr);
      texture = widget->mainTexture();
      ASSERT_NE(texture, nullptr) << log.Dump();
      EXPECT_EQ(texture->width(), 6);
      EXPECT_EQ(texture->GetPixel32(5, 1), (kelvo::Color32{200, 10, 20, 255}));
    }
    EXPECT_EQ(shown[0], shown[1]) << "the second instance shares the decoded picture";
    EXPECT_FALSE(log.Contains(kelvo::LogType::Error, "")) << log.Dump();
  }
}

TEST_F(VersionManagerLoad, TheVariantPathIsTakenOnlyInSimulationWithAnAppNameAndWhenItsFileExists) {
  // Only the variant is written to disk. The plain file does not exist, so the answers must not
  // depend on it.
  const std::string plain = (dir_ / "Art" / "Coin.prefab").string();
  const std::string variant = (dir_ / "Art" / "Coin@@brand.prefab").string();
  const std::string lonely = (dir_ / "Art" / "Chip.prefab").string();
  testing_support::WriteText(variant, "{}");
  // Resource paths name loose files of the resources folder, without extension.
  kelvo::Resources::SetRoot(dir_ / "Resources");
  testing_support::WriteText(dir_ / "Resources" / "Art" / "Coin@@brand.json", "{}");
  struct Case {
    bool simulation;
    const char* appName;
    std::string path;
    std::string expected;
  };
  // The app name goes between stem and extension: "Coin.prefab" with "brand" gives
  // "Coin@@brand.prefab". A resource path has no extension and takes it at the end, while the file
  // looked for is "Coin@@brand.json" in the resources folder. In every other row the path comes
  // back unchanged.
  const Case cases[] = {
      {true, "brand", plain, variant},
      {true, "brand", lonely, lonely},                                              // no variant file
      {true, "", plain, plain},                                                     // no app name
      {false, "brand", plain, plain},                                               // bundles: no variants
      {true, "brand", (dir_ / "Art" / "").string(), (dir_ / "Art" / "").string()},  // no stem
      {true, "brand", "Art/Coin", "Art/Coin@@brand"},
      {true, "brand", "Art/Chip", "Art/Chip"},
      {false, "brand", "Art/Coin", "Art/Coin"},
      {true, "brand", "../Art/Coin", "../Art/Coin"},  // outside the folder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " simulation=" + std::to_string(c.simulation) + " app=" + c.appName);
    AssetVersionEngine::Instance().simulation = c.simulation;
    VersionManager::appName = c.appName;
    EXPECT_EQ(VersionManager::GetRealAssetPath(c.path), c.expected);
  }
}

TEST_F(VersionManagerLoad, SimulationCountsEveryGroupDownloadedAndWritesNoStatusFile) {
  const stdfs::path status = folder() / "DownloadStatus.txt";
  struct Case {
    bool simulation;
    bool downloaded;  // of a group never asked for
    bool written;
  };
  // The bundle row comes first and leaves a status file behind, which matters for the removal
  // below.
  for (const Case& c : {Case{false, false, true}, Case{true, true, false}}) {
    SCOPED_TRACE(c.simulation ? "simulation" : "bundles");
    std::error_code ignored;
    // Without this the file written by the first row would still be there in the simulation row
    // and look as if that mode had written it. The error code overload keeps a file that is not
    // there from throwing.
    stdfs::remove(status, ignored);
    VersionManager::SetSimulationMode(c.simulation);
    EXPECT_EQ(VersionManager::IsSimulationMode(), c.simulation);
    // The group has never been requested, so true can only come from the mode itself.
    EXPECT_EQ(VersionManager::IsDownloaded("NeverAsked"), c.downloaded);
    VersionManager::SaveDownloadData("{\"Cards\": 1}");
    EXPECT_EQ(stdfs::exists(status), c.written);
  }
}

}  // namespace
