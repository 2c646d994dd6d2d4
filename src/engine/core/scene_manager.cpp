/*
 * Keeps the registered scene builders, the active scene, the survivors' scene and the queue of
 * background loads in one shared Scenes object. A switch goes through SwitchTo, either directly
 * from LoadScene or by way of the pending fields, which ApplyPendingSwitch consumes at the end of
 * a frame. UpdateLoads advances the load at the front of the queue and fills those same fields
 * when it is ready, so there is at most one pending switch at a time.
 */
#include "engine/core/scene_manager.h"

#include <deque>
#include <map>

#include "engine/core/internal.h"
#include "engine/core/player.h"
#include "engine/log/log.h"

namespace kelvo {
namespace {

constexpr const char* kUntitled = "Untitled";
constexpr const char* kSurvivors = "DontDestroyOnLoad";
// A background load spends this many frames before it reaches 0.9.
constexpr int kLoadingFrames = 3;

struct Scenes {
  // The transparent comparator lets a string_view be looked up without building a std::string.
  std::map<std::string, SceneManager::Builder, std::less<>> registered;
  std::unique_ptr<Scene> active = std::make_unique<Scene>(kUntitled);
  std::unique_ptr<Scene> survivors = std::make_unique<Scene>(kSurvivors);
  std::deque<std::shared_ptr<SceneLoadOperation>> loads;  // front = in progress
  int loadFrames = 0;
  std::string pendingSwitch;  // a LoadScene made inside a frame
  // The background load to mark as done after the switch; null when LoadScene asked for it.
  std::shared_ptr<SceneLoadOperation> pendingOperation;
  bool hasPendingSwitch = false;
  Multicast<Scene&> loaded;
};

Scenes& scenes() {
  static auto* instance = new Scenes();  // never destroyed: objects may outlive main
  return *instance;
}

// Destroys every root of `scene`, again while hooks keep adding objects.
void DestroyAll(Scene& scene) {
  // The limit of 8 rounds stops the loop if destroy hooks create new roots every time.
  for (int round = 0; round < 8 && scene.rootCount() > 0; ++round) {
    std::vector<Handle<GameObject>> roots;  // a root's hooks may destroy other roots
    for (GameObject* root : scene.GetRootGameObjects()) roots.emplace_back(root);
    for (const Handle<GameObject>& root : roots) Object::DestroyImmediate(root.get());
  }
}

void SwitchTo(const std::string& name) {
  Scenes& s = scenes();
  auto it = s.registered.find(name);
  if (it == s.registered.end()) return;
  SceneManager::Builder builder = it->second;  // the builder may re-register
  // The old scene is still the active one while its destroy hooks run; it is replaced only
  // afterwards.
  DestroyAll(*s.active);
  s.active = std::make_unique<Scene>(name);
  Scene* scene = s.active.get();
  Hierarchy::SetBuildingScene(scene);
  try {
    if (builder) builder();
  } catch (const std::exception& error) {
    Log::Exception(error);
  } catch (...) {
    Log::Exception("unknown exception while building scene \"" + name + "\"");
  }
  // Reached even when the builder threw, so later objects are not sent to this scene as if it were
  // still being built. Whatever the builder had made stays, and sceneLoaded is still called.
  Hierarchy::SetBuildingScene(nullptr);
  try {
    s.loaded(*scene);
  } catch (const std::exception& error) {
    Log::Exception(error);
  }
}

bool CheckRegistered(std::string_view name) {
  if (scenes().registered.contains(name)) return true;
  Log::Error("Scene '" + std::string(name) + "' couldn't be loaded because it has not been registered");
  return false;
}

}  // namespace

void SceneManager::RegisterScene(std::string name, Builder builder) {
  scenes().registered[std::move(name)] = std::move(builder);
}

bool SceneManager::IsRegistered(std::string_view name) { return scenes().registered.contains(name); }

bool SceneManager::LoadScene(std::string_view name) {
  if (!CheckRegistered(name)) return false;
  Scenes& s = scenes();
  if (Player::inFrame()) {
    // The last request in a frame wins: LoadScene for A and then for B switches only to B.
    s.pendingSwitch = std::string(name);
    s.pendingOperation.reset();
    s.hasPendingSwitch = true;
    return true;
  }
  SwitchTo(std::string(name));
  return true;
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(std::string_view name) {
  if (!CheckRegistered(name)) return nullptr;
  auto operation = std::make_shared<SceneLoadOperation>(std::string(name));
  Scenes& s = scenes();
  if (s.loads.empty()) s.loadFrames = 0;
  s.loads.push_back(operation);
  return operation;
}

Scene& SceneManager::GetActiveScene() { return *scenes().active; }
Scene& SceneManager::DontDestroyOnLoadScene() { return *scenes().survivors; }
Multicast<Scene&>& SceneManager::sceneLoaded() { return scenes().loaded; }

void SceneManager::UpdateLoads() {
  Scenes& s = scenes();
  // A LoadScene from an earlier hook may already have claimed this frame's switch, so the queue
  // waits rather than overwrite it.
  if (s.loads.empty() || s.hasPendingSwitch) return;
  SceneLoadOperation& operation = *s.loads.front();
  if (s.loadFrames < kLoadingFrames) {
    ++s.loadFrames;
    // With three loading frames, progress goes 0.3, 0.6, 0.9. The fourth call queues the switch if
    // activation is allowed.
    operation.progress_ = 0.9f * static_cast<float>(s.loadFrames) / kLoadingFrames;
    return;
  }
  // A held load stays at the front, so the loads queued behind it wait too.
  if (!operation.allowSceneActivation_) return;  // held at 0.9
  s.pendingSwitch = operation.sceneName_;
  s.pendingOperation = s.loads.front();
  s.hasPendingSwitch = true;
  s.loads.pop_front();
  s.loadFrames = 0;
}

void SceneManager::ApplyPendingSwitch() {
  Scenes& s = scenes();
  if (!s.hasPendingSwitch) return;
  // The pending state is taken out and cleared before SwitchTo, because the builder may request
  // another scene, and that request must survive for the next frame.
  const std::string name = std::move(s.pendingSwitch);
  std::shared_ptr<SceneLoadOperation> operation = std::move(s.pendingOperation);
  s.hasPendingSwitch = false;
  s.pendingSwitch.clear();
  SwitchTo(name);
  if (operation) {
    // Set before the completed listeners run, so they see a finished operation. Listeners of
    // sceneLoaded run earlier, inside SwitchTo, and still see it unfinished.
    operation->progress_ = 1.0f;
    operation->done_ = true;
    try {
      operation->completed_();
    } catch (const std::exception& error) {
      Log::Exception(error);
    }
  }
}

void SceneManager::Reset() {
  Scenes& s = scenes();
  DestroyAll(*s.active);
  DestroyAll(*s.survivors);
  s.active = std::make_unique<Scene>(kUntitled);
  s.survivors = std::make_unique<Scene>(kSurvivors);
  // Clearing comes after both scenes are destroyed, so background loads queued by destroy hooks
  // are dropped as well.
  s.registered.clear();
  s.loads.clear();
  s.loadFrames = 0;
  s.pendingSwitch.clear();
  s.pendingOperation.reset();
  s.hasPendingSwitch = false;
  Hierarchy::SetBuildingScene(nullptr);
}

}  // namespace kelvo
