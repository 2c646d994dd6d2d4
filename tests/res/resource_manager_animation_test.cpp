/*
 * Loads an animation clip from a bundle, plays it on an object and checks the movement, both with
 * the time scale and while ignoring it. The fixture writes a small set of bundles to a temp
 * folder, points the manager at it and creates the object; this has to happen before the first
 * load. The clip's keys have slope 1 throughout, so localPosition.x equals the seconds played, and
 * a test can step frames and compare x with the summed frame time.
 */
#include <gtest/gtest.h>

#include "engine/anim/animation.h"
#include "engine/core/transform.h"
#include "engine/time/time.h"
#include "res/ResourceManager.h"
#include "support/bundle_writer.h"
#include "support/engine_world.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "ui/RealTimeAnimation.h"

namespace res_tests {
namespace {

using kelvo::Animation;
using kelvo::LogType;
using Marlo::ResourceManager;
using testing_support::BundleWriter;
using testing_support::LogCapture;

// One base bundle with a clip moving localPosition.x from 0 to 1 over 1 s
// and a text asset; the real-time driver hooked in as the application does.
class PlayAnimationTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    std::filesystem::create_directories(bundles());
    ResourceManager::Environment env;
    env.bundleDirectory = [this] { return bundles().string() + "/"; };
    env.streamingBundleDirectory = [this] { return (dir_ / "package").string() + "/"; };
    // The manager reaches the real-time driver through this hook, so without it the plays that
    // ignore the time scale would have nothing to move the object.
    env.realTimeAnimation = [](kelvo::GameObject* target) { RealTimeAnimation::Drive(target); };
    ResourceManager::SetEnvironment(env);

    BundleWriter()
        .AddText("AssetBundles", R"({"assetbundle": {"fx": {"name": "fx", "isbase": true,
                                       "assets": ["Anim/Slide", "Anim/Notes"]}}})")
        .Write(bundles() / "Info_Local.assetbundle");
    testing_support::WriteManifestBundle(bundles() / "AssetBundle", {{"fx", nlohmann::json::object()}});
    BundleWriter()
        .Add("Anim/Slide", "AnimationClip",
             R"({"curves": [{"property": "localPosition.x", "keys": [[0, 0, 1, 1], [1, 1, 1, 1]]}]})")
        .AddText("Anim/Notes", "not a clip")
        .Write(bundles() / "fx");
    object = kelvo::GameObject::Create("Coin");
  }
  void TearDown() override {
    // The time scale is global and one test sets it to 0; left that way, time would stand still in
    // the tests that follow.
    kelvo::Time::setTimeScale(1);
    ResourceManager::SetEnvironment({});
    EngineTest::TearDown();
  }

  std::filesystem::path bundles() const { return dir_ / "data" / "AssetBundle"; }
  float x() const { return object->transform()->localPosition().x; }

  testing_support::TempDir dir_;
  kelvo::GameObject* object = nullptr;
};

TEST_F(PlayAnimationTest, AddsTheAnimationLoadsTheClipUnderItsKeyAndPlays) {
  LogCapture log;
  ResourceManager::PlayAnimation(object, "slide", "Anim/Slide", false);
  auto* animation = object->GetComponent<Animation>();
  ASSERT_NE(animation, nullptr);
  // The component holds the same clip object that a direct load answers, not a copy of it.
  EXPECT_EQ(animation->GetClip("slide"), ResourceManager::LoadAnimation("Anim/Slide"));
  EXPECT_TRUE(animation->IsPlaying("slide"));
  EXPECT_EQ(object->GetComponent<RealTimeAnimation>(), nullptr);
  // Four frames of 0.1 s make 0.4 s, so x is 0.4.
  StepFrames(4, 0.1);
  EXPECT_NEAR(x(), 0.4f, 1e-4);
  EXPECT_FALSE(log.Contains(LogType::Error, "")) << log.Dump();
}

TEST_F(PlayAnimationTest, AClipAlreadyUnderTheKeyIsKeptAndThePathNotLoaded) {
  auto* animation = object->AddComponent<Animation>();
  ResourceManager::PlayAnimation(object, "slide", "Anim/Slide", false);
  const auto first = animation->GetClip("slide");
  StepFrames(3, 0.1);

  LogCapture log;
  // No bundle lists "Anim/Elsewhere", so looking it up would log a LoadAsync error. The absence of
  // that line shows the path was never used.
  ResourceManager::PlayAnimation(object, "slide", "Anim/Elsewhere", false);  // not looked up
  EXPECT_EQ(object->GetComponents<Animation>().size(), 1u);
  EXPECT_EQ(animation->GetClip("slide"), first);
  EXPECT_FLOAT_EQ(animation->GetState("slide")->time(), 0.0f);  // played again from the start
  EXPECT_FALSE(log.Contains("LoadAsync error")) << log.Dump();
}

TEST_F(PlayAnimationTest, IgnoringTheTimeScaleMovesTheObjectWhileTimeIsStopped) {
  kelvo::Time::setTimeScale(0);
  // The control object: same clip, but bound to the time scale. With the scale at 0 it must stay
  // at 0 while the other reaches 0.3 after three frames of 0.1 s.
  kelvo::GameObject* still = kelvo::GameObject::Create("Still");
  ResourceManager::PlayAnimation(still, "slide", "Anim/Slide", false);
  ResourceManager::PlayAnimation(object, "slide", "Anim/Slide", true);
  StepFrames(3, 0.1);
  EXPECT_NEAR(x(), 0.3f, 1e-4);
  EXPECT_FLOAT_EQ(still->transform()->localPosition().x, 0.0f);

  // Playing again starts the driver's elapsed time over.
  ResourceManager::PlayAnimation(object, "slide", "Anim/Slide", true);
  // One frame after the restart gives 0.1. Had the elapsed time carried on from 0.3, x would be
  // 0.4 here.
  StepFrames(1, 0.1);
  EXPECT_NEAR(x(), 0.1f, 1e-4);
  EXPECT_EQ(object->GetComponents<RealTimeAnimation>().size(), 1u);
}

TEST_F(PlayAnimationTest, AMissingClipOrObjectIsAnErrorLine) {
  struct Case {
    const char* path;
    const char* line;
  };
  // The first path is in no bundle and fails in the load. The second loads, but as text, so it
  // gets as far as AddClip and fails there. Both then end in the same Play error, as no clip
  // exists under the key.
  const Case cases[] = {
      {"Anim/Missing", "LoadAsync error: no found =Anim/Missing"},
      {"Anim/Notes", "Animation.AddClip: no clip given for \"notes\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    LogCapture log;
    ResourceManager::PlayAnimation(object, "notes", c.path, true);
    EXPECT_TRUE(log.Contains(LogType::Error, c.line)) << log.Dump();
    EXPECT_TRUE(log.Contains(LogType::Error, "Animation.Play: no clip named \"notes\""));
    // The Animation component is added even when the clip cannot be had, so it can be read here
    // without a null check.
    EXPECT_FALSE(object->GetComponent<Animation>()->isPlaying());
  }
  StepFrames(2, 0.1);
  EXPECT_FLOAT_EQ(x(), 0.0f);

  LogCapture log;
  ResourceManager::PlayAnimation(nullptr, "slide", "Anim/Slide", false);
  EXPECT_TRUE(log.Contains(LogType::Error, "[ResourceManager.PlayAnimation] no object to play \"slide\" on"));
}

}  // namespace
}  // namespace res_tests
