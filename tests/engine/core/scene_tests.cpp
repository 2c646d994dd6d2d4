/*
 * Checks how scenes are registered, loaded at once or in the background, and unloaded. A scene is
 * a name with a builder function that creates its objects when the scene is activated. The fixture
 * records two things: hooks of the objects the builders make, and names reported by the
 * sceneLoaded notice. Together they show that the old scene is torn down before the new one is
 * built, and which objects survive the switch.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/player.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"
#include "recorder.h"
#include "support/engine_world.h"
#include "support/log_capture.h"

namespace engine_core_tests {
namespace {

using kelvo::GameObject;
using kelvo::Handle;
using kelvo::SceneManager;
using ::testing::ElementsAre;

class Scenes : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The subscription writes into the fixture, so its token is kept for removal at teardown.
    loadedToken_ = SceneManager::sceneLoaded().Add([this](kelvo::Scene& scene) { loaded_.push_back(scene.name()); });
  }
  void TearDown() override {
    // The base teardown runs while the subscription is still in place; the list it writes to is a
    // member and still exists at this point.
    EngineTest::TearDown();
    SceneManager::sceneLoaded().Remove(loadedToken_);
  }
  void RegisterRecorded(const std::string& scene, const std::string& object) {
    SceneManager::RegisterScene(scene,
                                [this, object] { GameObject::Create(object)->AddComponent<Recorder>(&events_); });
  }
  Events events_;
  std::vector<std::string> loaded_;
  kelvo::Multicast<kelvo::Scene&>::Token loadedToken_ = 0;
};

TEST_F(Scenes, LoadSceneReplacesTheSceneButNotSurvivors) {
  RegisterRecorded("one", "first");
  RegisterRecorded("two", "second");
  ASSERT_TRUE(SceneManager::LoadScene("one"));
  EXPECT_EQ("one", SceneManager::GetActiveScene().name());
  GameObject* keeper = GameObject::Create("keeper");
  GameObject* keptChild = GameObject::Create("keptChild", keeper->transform());
  kelvo::DontDestroyOnLoad(keptChild);  // marks the root
  // Handles can be asked whether their object still exists, which the raw pointers could not
  // answer after the switch.
  Handle<GameObject> keptHandle(keeper);
  Handle<GameObject> first(GameObject::Find("first"));

  // Called outside a frame, the load is finished on return, so the checks below need no stepping.
  ASSERT_TRUE(SceneManager::LoadScene("two"));
  EXPECT_FALSE(first.alive());
  EXPECT_TRUE(keptHandle.alive());
  EXPECT_TRUE(keeper->dontDestroyOnLoad());
  EXPECT_NE(nullptr, GameObject::Find("keeper/keptChild"));
  EXPECT_NE(nullptr, GameObject::Find("second"));
  EXPECT_EQ("two", SceneManager::GetActiveScene().name());
  // The first object's OnDisable and OnDestroy come before the second one's Awake, so objects of
  // the two scenes are not active side by side.
  EXPECT_THAT(events_, ElementsAre("first:Awake", "first:OnEnable", "first:OnDisable", "first:OnDestroy",
                                   "second:Awake", "second:OnEnable"));
  EXPECT_THAT(loaded_, ElementsAre("one", "two"));
}

TEST_F(Scenes, UnknownSceneFailsWithAnError) {
  testing_support::LogCapture log;
  EXPECT_FALSE(SceneManager::LoadScene("missing"));
  EXPECT_EQ(nullptr, SceneManager::LoadSceneAsync("missing"));
  // Both ways of loading report the unknown name once each, which makes 2.
  EXPECT_EQ(2, log.Count(kelvo::LogType::Error, "missing"));
}

TEST_F(Scenes, LoadSceneFromAHookSwitchesAtFrameEnd) {
  struct Loader : kelvo::Behaviour {
    // The switch waits for the end of the frame, so the behaviour calling it is not destroyed
    // while its own Update is running.
    void Update() override { SceneManager::LoadScene("next"); }
  };
  RegisterRecorded("next", "fresh");
  GameObject::Create("loader")->AddComponent<Loader>();
  StepFrames(1);
  EXPECT_EQ("next", SceneManager::GetActiveScene().name());
  EXPECT_EQ(nullptr, GameObject::Find("loader"));
  EXPECT_NE(nullptr, GameObject::Find("fresh"));
}

TEST_F(Scenes, BackgroundLoadHoldsAtNinetyPercentUntilAllowed) {
  RegisterRecorded("big", "content");
  auto operation = SceneManager::LoadSceneAsync("big");
  ASSERT_NE(nullptr, operation);
  // Activation is held back before the first frame, so the load can get ready but the builder does
  // not run.
  operation->setAllowSceneActivation(false);
  std::vector<float> progress;
  for (int i = 0; i < 6; ++i) {
    StepFrames(1);
    progress.push_back(operation->progress());
  }
  // Progress grows by 0.3 a frame and stops at 0.9; the last tenth stands for the activation,
  // which is still withheld.
  EXPECT_THAT(progress, ElementsAre(::testing::FloatEq(0.3f), ::testing::FloatEq(0.6f), ::testing::FloatEq(0.9f),
                                    ::testing::FloatEq(0.9f), ::testing::FloatEq(0.9f), ::testing::FloatEq(0.9f)));
  EXPECT_FALSE(operation->isDone());
  EXPECT_EQ(nullptr, GameObject::Find("content"));
  EXPECT_TRUE(events_.empty());

  int completed = 0;
  operation->completed().Add([&] { ++completed; });
  operation->setAllowSceneActivation(true);
  // One frame is enough once activation is allowed: it builds the scene, moves progress to 1 and
  // fires the completion notice a single time.
  StepFrames(1);
  EXPECT_TRUE(operation->isDone());
  EXPECT_FLOAT_EQ(1.0f, operation->progress());
  EXPECT_EQ(1, completed);
  EXPECT_EQ("big", SceneManager::GetActiveScene().name());
  EXPECT_NE(nullptr, GameObject::Find("content"));
  EXPECT_THAT(loaded_, ElementsAre("big"));
}

TEST_F(Scenes, BuilderExceptionIsLoggedAndTheSceneStillActivates) {
  testing_support::LogCapture log;
  SceneManager::RegisterScene("broken", [] {
    // Created before the throw, this object stays in the scene: a failing builder is not rolled
    // back.
    GameObject::Create("made");
    throw std::runtime_error("builder failed");
  });
  EXPECT_TRUE(SceneManager::LoadScene("broken"));
  EXPECT_TRUE(log.Contains(kelvo::LogType::Exception, "builder failed"));
  EXPECT_EQ("broken", SceneManager::GetActiveScene().name());
  EXPECT_NE(nullptr, GameObject::Find("made"));
}

}  // namespace
}  // namespace engine_core_tests

namespace engine_core_tests {
namespace {

TEST_F(Scenes, UnloadSurvivesHooksThatDestroyOtherRoots) {
  struct TakesOthersAlong : kelvo::Behaviour {
    void OnDestroy() override {
      // Both lookups happen before the first destruction, as the list is built in full before the
      // loop starts.
      for (GameObject* other : {GameObject::Find("b"), GameObject::Find("c")}) kelvo::Object::DestroyImmediate(other);
      // Creating an object during the unload tests that it does not end up in the next scene
      // either.
      GameObject::Create("made while unloading");
    }
  };
  SceneManager::RegisterScene("empty", [] {});
  GameObject::Create("a")->AddComponent<TakesOthersAlong>();
  GameObject::Create("b")->AddComponent<Recorder>(&events_);
  GameObject::Create("c")->AddComponent<Recorder>(&events_);
  events_.clear();
  ASSERT_TRUE(SceneManager::LoadScene("empty"));
  // The new scene's builder makes nothing, so a root counted here would be a leftover of the
  // unload.
  EXPECT_EQ(0, SceneManager::GetActiveScene().rootCount());
  // A count of exactly one shows that roots destroyed by another object's hook are not destroyed
  // again by the unload itself.
  EXPECT_EQ(1, std::count(events_.begin(), events_.end(), "b:OnDestroy"));
  EXPECT_EQ(1, std::count(events_.begin(), events_.end(), "c:OnDestroy"));
}

}  // namespace
}  // namespace engine_core_tests
