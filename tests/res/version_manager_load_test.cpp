// VersionManager's loads from bundles already in the download folder: each
// operation's main path, and a missing asset answering nothing with a log
// line. No server: the bundles are installed as a finished download leaves
// them.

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
#include "engine/audio/audio_clip_asset.h"
#include "engine/audio/wav.h"
#include "engine/core/transform.h"
#include "res/AssetVersionEngine.h"
#include "res/ResourceManager.h"
#include "res/VersionManager.h"
#include "support/bundle_writer.h"
#include "support/engine_world.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

namespace stdfs = std::filesystem;
using Json = nlohmann::json;
using kelvo::GameObject;
using kelvo::ObjectRef;
using testing_support::LogCapture;

constexpr const char* kMissing = "Art/Missing";

class VersionManagerLoad : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    savedData_ = kelvo::Application::persistentDataFolder();
    kelvo::Application::SetPersistentDataFolder((dir_ / "data").string());
    stdfs::create_directories(folder());
    const std::vector<float> samples = {0.0f, 0.5f, -0.5f, 0.25f};
    Install("art", testing_support::BundleWriter()
                       .AddTemplate("Art/Coin",
                                    R"({"name": "Coin", "transform": {"position": [3, 4, 5], "scale": [2, 2, 2]}})")
                       .Add("Sound/Win", "AudioClip", kelvo::wav::Encode16(samples.data(), samples.size(), 1, 22050))
                       .Add("Anim/Slide", "AnimationClip",
                            R"({"curves": [{"property": "localPosition.x", "keys": [[0, 0, 1, 1], [1, 1, 1, 1]]}]})"));
    testing_support::WriteText(folder() / AssetVersionEngine::kVersionFile, version_.dump());
    testing_support::WriteText(folder() / AssetVersionEngine::kInstalledFile, installed_.dump());
    AssetVersionEngine::Instance().SetDownloadFolder(folder());
    ASSERT_TRUE(AssetVersionEngine::Instance().Initialize());

    Marlo::ResourceManager::Environment env;
    env.relabel = [this](GameObject* instance, const std::string& path) {
      relabelled_.push_back(path);
      return instance;
    };
    Marlo::ResourceManager::SetEnvironment(env);
    ownToken_ = VersionManager::InitCallBack.Add(
        [this](const std::string& path, const std::any& object) { Heard(ownHeard_, path, object); });
    resourceToken_ = Marlo::ResourceManager::InitCallBack.Add(
        [this](const std::string& path, const std::any& object) { Heard(resourceHeard_, path, object); });
    parent_ = GameObject::Create("Parent");
  }
  void TearDown() override {
    VersionManager::InitCallBack.Remove(ownToken_);
    Marlo::ResourceManager::InitCallBack.Remove(resourceToken_);
    Marlo::ResourceManager::SetEnvironment({});
    VersionManager::Instance()->cached.clear();
    VersionManager::appName.clear();
    AssetVersionEngine::Instance().simulation = false;
    AssetVersionEngine::Instance().Reset();
    EngineTest::TearDown();
    kelvo::Application::SetPersistentDataFolder(savedData_);
  }

  stdfs::path folder() const { return dir_ / "data" / "Bundles"; }
  void Install(const std::string& bundle, testing_support::BundleWriter writer) {
    writer.Write(folder() / bundle);
    const std::string hash = testing_support::Sha256Hex(testing_support::ReadText(folder() / bundle));
    version_["version"] = 1;
    version_["bundles"][bundle] = {
        {"file", "bundles/" + bundle}, {"size", 1}, {"hash", hash}, {"dependencies", Json::array()}};
    for (const char* key : {"Art/Coin", "Sound/Win", "Anim/Slide"}) version_["assets"][key] = bundle;
    installed_[bundle] = hash;
  }
  static void Heard(std::vector<std::pair<std::string, GameObject*>>& into, const std::string& path,
                    const std::any& object) {
    const auto* ref = std::any_cast<ObjectRef>(&object);
    into.emplace_back(path, ref != nullptr ? ref->gameObject() : nullptr);
  }
  bool Cached(const std::string& type) const {
    for (const auto& asset : VersionManager::Instance()->cached) {
      if (asset && asset->typeName() == type) return true;
    }
    return false;
  }

  testing_support::TempDir dir_;
  std::string savedData_;
  Json version_ = Json::object();
  Json installed_ = Json::object();
  std::vector<std::string> relabelled_;
  std::vector<std::pair<std::string, GameObject*>> ownHeard_;
  std::vector<std::pair<std::string, GameObject*>> resourceHeard_;
  std::uint64_t ownToken_ = 0;
  std::uint64_t resourceToken_ = 0;
  GameObject* parent_ = nullptr;
};

TEST_F(VersionManagerLoad, EachLoadWorksFromTheBundlesAndAMissingAssetAnswersNothingWithALogLine) {
  struct Case {
    const char* operation;
    const char* path;
    // Runs the operation (stepping the frames it needs) and answers what it produced.
    std::function<ObjectRef(const std::string&)> run;
    // The main path's result, checked for the good path only.
    std::function<void(const ObjectRef&)> check;
  };
  const auto playAnimation = [](const std::string& path) -> ObjectRef {
    GameObject* target = GameObject::Create("Target");
    VersionManager::PlayAnimation(target, "slide", path, false);
    auto* animation = target->GetComponent<kelvo::Animation>();
    return animation != nullptr && animation->IsPlaying("slide") ? ObjectRef(target) : ObjectRef();
  };
  const auto expectPlaced = [this](GameObject* instance, const std::string& name, bool placed) {
    EXPECT_EQ(instance->name(), name);
    EXPECT_TRUE(instance->activeSelf());
    EXPECT_EQ(relabelled_, std::vector<std::string>{"Art/Coin"});
    EXPECT_EQ(instance->transform()->parent(), placed ? parent_->transform() : nullptr);
    EXPECT_EQ(instance->transform()->localPosition().x, placed ? 0.0f : 3.0f);
    EXPECT_EQ(instance->transform()->localScale().y, placed ? 1.0f : 2.0f);
    // Told once by the plain load, once more after placing or naming.
    const std::pair<std::string, GameObject*> told("Art/Coin", instance);
    EXPECT_EQ(ownHeard_, (std::vector<std::pair<std::string, GameObject*>>(placed || name != "Coin" ? 2 : 1, told)));
    EXPECT_TRUE(resourceHeard_.empty());
  };
  const Case cases[] = {
      {"LoadAsync", "Art/Coin",
       [this](const std::string& path) -> ObjectRef {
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
         return Cached("AudioClip") ? ObjectRef(VersionManager::Instance()->cached.back()) : ObjectRef();
       },
       [this](const ObjectRef&) { EXPECT_TRUE(ownHeard_.empty() && resourceHeard_.empty()); }},
      {"LoadAndInstanceAsync", "Art/Coin",
       [this](const std::string& path) -> ObjectRef {
         VersionManager::LoadAndInstanceAsync(path);
         StepFrames(2);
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
         StepFrames(3, 0.1);
         EXPECT_NEAR(result.gameObject()->transform()->localPosition().x, 0.3f, 1e-4);
       }},
  };
  for (const Case& c : cases) {
    for (const bool missing : {false, true}) {
      SCOPED_TRACE(std::string(c.operation) + (missing ? " of a missing asset" : ""));
      relabelled_.clear();
      ownHeard_.clear();
      resourceHeard_.clear();
      VersionManager::Instance()->cached.clear();
      LogCapture log;
      const ObjectRef result = c.run(missing ? kMissing : c.path);
      if (!missing) {
        ASSERT_TRUE(result) << log.Dump();
        EXPECT_FALSE(log.Contains(kelvo::LogType::Error, "")) << log.Dump();
        c.check(result);
        continue;
      }
      EXPECT_FALSE(result);
      EXPECT_TRUE(
          log.Contains(kelvo::LogType::Error, "VersionManager.Load: \"Art/Missing\" is not in a downloaded bundle"))
          << log.Dump();
      EXPECT_TRUE(ownHeard_.empty() && resourceHeard_.empty() && relabelled_.empty());
    }
  }
}

TEST_F(VersionManagerLoad, AnInstanceOfSomethingThatIsNoTemplateIsNullWithALogLine) {
  LogCapture log;
  EXPECT_EQ(VersionManager::LoadAndInstance("Sound/Win"), nullptr);
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "\"Sound/Win\" is no object template")) << log.Dump();
  EXPECT_TRUE(ownHeard_.empty());
}

TEST_F(VersionManagerLoad, TheVariantPathIsTakenOnlyInSimulationWithAnAppNameAndWhenItsFileExists) {
  const std::string plain = (dir_ / "Art" / "Coin.prefab").string();
  const std::string variant = (dir_ / "Art" / "Coin@@brand.prefab").string();
  const std::string lonely = (dir_ / "Art" / "Chip.prefab").string();
  testing_support::WriteText(variant, "{}");
  struct Case {
    bool simulation;
    const char* appName;
    std::string path;
    std::string expected;
  };
  const Case cases[] = {
      {true, "brand", plain, variant},
      {true, "brand", lonely, lonely},                                              // no variant file
      {true, "", plain, plain},                                                     // no app name
      {false, "brand", plain, plain},                                               // bundles: no variants
      {true, "brand", (dir_ / "Art" / "").string(), (dir_ / "Art" / "").string()},  // no stem
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " simulation=" + std::to_string(c.simulation) + " app=" + c.appName);
    AssetVersionEngine::Instance().simulation = c.simulation;
    VersionManager::appName = c.appName;
    EXPECT_EQ(VersionManager::GetRealAssetPath(c.path), c.expected);
  }
}

}  // namespace
