/*
 * Gives each object its id and the control block its handles share, and decides when destruction
 * happens. Destroy queues the object, while DestroyImmediate calls the virtual DestroyNow at once
 * unless running code could lose its object. DontDestroyOnLoad moves a whole root to the surviving
 * scene.
 */
#include "engine/core/object.h"

#include <atomic>
#include <string>

#include "engine/core/internal.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "engine/routine/scheduler.h"

namespace kelvo {
namespace {

// The first id is 1, so 0 names no object.
std::int64_t NextInstanceId() {
  static std::int64_t last = 0;
  return ++last;
}

// Null in gives null out, which DontDestroyOnLoad relies on.
GameObject* OwningObject(Object* object) {
  if (auto* go = dynamic_cast<GameObject*>(object)) return go;
  if (auto* component = dynamic_cast<Component*>(object)) return component->gameObject();
  return nullptr;
}

}  // namespace

Object::Object(std::string name)
    : name_(std::move(name)), instanceId_(NextInstanceId()), block_(std::make_shared<detail::ControlBlock>()) {
  block_->object = this;
}

// Delegates so the copy gets its own control block; with a shared one, destroying either object
// would kill the other's handles.
Object::Object(const Object& other) : Object(other.name_) {}

// Covers objects freed without DestroyNow; a second KillHandles changes nothing. The block itself
// lives on while a handle holds it.
Object::~Object() { KillHandles(); }

void Object::KillHandles() {
  if (block_) block_->object = nullptr;
}

void Object::DestroyNow() {
  Log::Warning("Destroy: \"" + name_ + "\" is neither a GameObject nor a Component; nothing to destroy");
}

void Object::Destroy(Object* object, float delaySeconds) {
  if (object == nullptr || object->destroying_) return;
  // The owner's `transform_` is a raw pointer that would dangle.
  if (dynamic_cast<Transform*>(object) != nullptr) {
    Log::Error("Destroying the Transform of \"" + object->name_ + "\" is not allowed; destroy its GameObject instead");
    return;
  }
  DestroyQueue::Add(object, delaySeconds);
}

void Object::DestroyImmediate(Object* object) {
  if (object == nullptr || object->destroying_) return;
  if (dynamic_cast<Transform*>(object) != nullptr) {
    Log::Error("Destroying the Transform of \"" + object->name_ + "\" is not allowed; destroy its GameObject instead");
    return;
  }
  // Freeing an object whose hook (or any routine) is on the stack would pull
  // the floor from under that code; such destroys wait for the end of the
  // frame instead.
  GameObject* owner = OwningObject(object);
  if (owner != nullptr && (Lifecycle::IsBusy(owner) || RoutineScheduler::resuming())) {
    DestroyQueue::Add(object, 0.0f);
    return;
  }
  object->DestroyNow();
}

void Object::DontDestroyOnLoad(Object* object) {
  GameObject* go = OwningObject(object);
  if (go == nullptr || go->isDestroying()) return;
  while (go->parent_ != nullptr) go = go->parent_;
  Scene* survivors = &SceneManager::DontDestroyOnLoadScene();
  // Leaves an object already there at its place among the roots.
  if (go->scene_ == survivors) return;
  std::unique_ptr<GameObject> owned = Hierarchy::Detach(go);
  // Detach gives null when no list owned the object, and AttachRoot would dereference it.
  if (owned) Hierarchy::AttachRoot(std::move(owned), survivors);
}

}  // namespace kelvo
