#pragma once
// Engine-private machinery shared by the core's source files: hook guards,
// the list of live behaviours the frame loop walks, activation walks, the
// deferred destroy queue. Not part of the public API.

#include <cstddef>
#include <exception>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/log/log.h"

namespace kelvo {

class Scene;

struct Lifecycle {
  // Runs `hook` for an object's component: exceptions are logged, and the
  // object counts as busy (DestroyImmediate of it is deferred) meanwhile.
  template <class Hook>
  static void Guard(GameObject* owner, Hook&& hook) {
    PushBusy(owner);
    try {
      hook();
    } catch (const std::exception& error) {
      Log::Exception(error);
    } catch (...) {
      Log::Exception("unknown exception in a hook");
    }
    PopBusy();
  }
  static void PushBusy(GameObject* object);
  static void PopBusy();
  // Whether a hook of `object` or of something below it is running.
  static bool IsBusy(const GameObject* object);

  // A component just attached (or an object just activated): Awake once,
  // then OnEnable when active and enabled.
  static void Awaken(Component* component);
  static void Enable(Behaviour* behaviour);   // OnEnable when it should be live
  static void Disable(Behaviour* behaviour);  // OnDisable when live
  // Recomputes activeInHierarchy of `object` and its subtree after a change
  // of its own flag or its parent's; runs the hooks of what changed.
  static void Refresh(GameObject* object);
  // Before destruction: OnDisable and routine stop for the subtree.
  static void Shutdown(GameObject* object);
  static void OnDestroyTree(GameObject* object);
  static void MarkDestroying(GameObject* object);
  static void KillHandlesTree(GameObject* object);
  static void StopRoutines(Component* component);

  // The frame loop's list of live behaviours (OnEnable ran, OnDisable not).
  static void Register(Behaviour* behaviour);
  static void Unregister(Behaviour* behaviour);
  enum class Pass { Start, FixedUpdate, Update, LateUpdate };
  static void RunPass(Pass pass);
  static void ClearLive();
  static void CompactLive();  // drops holes; only between walks
};

// Moves GameObjects between owners (scene roots, parents' child lists).
struct Hierarchy {
  static std::unique_ptr<GameObject> Detach(GameObject* object);
  static void AttachRoot(std::unique_ptr<GameObject> object, Scene* scene);
  static void AttachChild(std::unique_ptr<GameObject> object, GameObject* parent);
  static void SetScene(GameObject* object, Scene* scene);
  // The scene GameObject::Create puts new objects in.
  static Scene* TargetScene();
  static Scene* BuildingScene();
  static void SetBuildingScene(Scene* scene);
};

struct DestroyQueue {
  static void Add(Object* object, float delaySeconds);
  // Destroys every entry whose time has come.
  static void Flush();
  static void Clear();
  static void Now(Object* object) { object->DestroyNow(); }
};

}  // namespace kelvo
