/*
 * Plays the splash animation while the main scene loads behind it. Start launches the LoadGame
 * routine; Update watches the clock and sets timeCountEnd, which the routine reads before it lets
 * the scene activate.
 */
#include "core/StartGame.h"

#include "engine/anim/skeleton_animation.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/time/time.h"

namespace {
constexpr const char* kMainScene = "Game";
// The point at which a background load waits for permission to activate
// (compared with a little slack: the engine computes it in float steps).
constexpr float kActivationPoint = 0.9f - 1e-4f;
}  // namespace

void StartGame::Start() {
  auto* animation = gameObject()->GetComponent<kelvo::SkeletonAnimation>();
  if (!animation) return;
  beginTime = kelvo::Time::time();
  started_ = true;
  animation->SetAnimation(0, animation->AnimationName, false);
  StartCoroutine(LoadGame());
}

void StartGame::Update() {
  // started_ guards against the initial beginTime of 0. With a start at 5.0 the flag is set from
  // 7.0 on.
  if (started_ && kelvo::Time::time() - beginTime >= kMinimumSplashSeconds) timeCountEnd = true;
}

kelvo::Routine StartGame::LoadGame() {
  const std::shared_ptr<kelvo::SceneLoadOperation> loading = kelvo::SceneManager::LoadSceneAsync(kMainScene);
  if (!loading) co_return;
  loading->setAllowSceneActivation(false);
  while (!loading->isDone()) {
    if (loading->progress() < kActivationPoint) {
      progressValue = loading->progress();
    } else {
      progressValue = 1;
      if (timeCountEnd) loading->setAllowSceneActivation(true);
    }
    // Giving up the frame lets Update run; without it timeCountEnd could not change inside this
    // loop.
    co_await kelvo::NextFrame();
  }
}

void SceneUtils::LoadScene(const std::string& scneneName) { kelvo::SceneManager::LoadScene(scneneName); }
