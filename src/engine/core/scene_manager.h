#pragma once
// Scenes by name: built by code or from a template. One scene is active at a
// time; objects marked DontDestroyOnLoad live in a scene of their own,
// "DontDestroyOnLoad", that is never unloaded (except by Player::Reset).
//
// LoadScene outside a frame switches at once; inside a frame (from a hook or
// a routine) the switch happens at the end of that frame, after the deferred
// destroys, so nobody's hook runs on a freed object. The old scene's objects
// get OnDisable and OnDestroy; then the builder runs into the new scene,
// which becomes active, and sceneLoaded is called.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/scene.h"
#include "engine/delegate/multicast.h"
#include "engine/routine/async_operation.h"

namespace kelvo {

// A background scene load. Progress rises over a few frames to 0.9 and stays
// there while allowSceneActivation is false; once allowed, the scene is
// switched at the end of a frame, progress becomes 1 and isDone true.
class SceneLoadOperation final : public AsyncOperation {
 public:
  explicit SceneLoadOperation(std::string sceneName) : sceneName_(std::move(sceneName)) {}
  bool isDone() const override { return done_; }
  float progress() const override { return progress_; }
  bool allowSceneActivation() const { return allowSceneActivation_; }
  void setAllowSceneActivation(bool allow) { allowSceneActivation_ = allow; }
  const std::string& sceneName() const { return sceneName_; }
  // Called once, right after the scene is activated.
  Multicast<>& completed() { return completed_; }

 private:
  friend class SceneManager;
  std::string sceneName_;
  float progress_ = 0.0f;
  bool done_ = false;
  bool allowSceneActivation_ = true;
  Multicast<> completed_;
};

class SceneManager {
 public:
  using Builder = std::function<void()>;

  // A scene built by code: the builder creates GameObjects (they go into the
  // scene being loaded). Registering a name again replaces it.
  static void RegisterScene(std::string name, Builder builder);
  // A scene from a template file: a resource path under the built-in
  // resources folder (".json" optional), or an absolute file path. The file
  // holds {"objects": [node, ...]} or a plain array of nodes. Implemented by
  // kelvo_assets.
  static void RegisterSceneTemplate(std::string name, std::string path);
  static bool IsRegistered(std::string_view name);

  // False (and an error line) for an unknown name.
  static bool LoadScene(std::string_view name);
  // Null (and an error line) for an unknown name. Loads queue up: one at a
  // time, in request order.
  static std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string_view name);

  // The scene new objects go to. Before any load, an empty scene "Untitled".
  static Scene& GetActiveScene();
  // The scene of survivors.
  static Scene& DontDestroyOnLoadScene();
  // Called after a scene was built and made active.
  static Multicast<Scene&>& sceneLoaded();

  // Frame loop side: advances background loads (frame start) and performs
  // pending switches (frame end).
  static void UpdateLoads();
  static void ApplyPendingSwitch();
  // Destroys every object of every scene (hooks run), forgets registrations
  // and pending loads, and starts over with an empty "Untitled" scene.
  // Listeners of sceneLoaded are kept.
  static void Reset();
};

}  // namespace kelvo
