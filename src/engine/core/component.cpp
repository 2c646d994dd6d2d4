/*
 * Carries out the teardown of components and the enabled flag and coroutine calls of behaviours.
 * Hooks run through Lifecycle, while routines go to RoutineScheduler under the behaviour's
 * instance id. Destruction runs the hooks first, then kills the handles, and last removes the
 * component from the list of the GameObject that owns it.
 */
#include "engine/core/component.h"

#include <algorithm>

#include "engine/core/fields.h"
#include "engine/core/internal.h"
#include "engine/core/transform.h"

namespace kelvo {

Component::Component() : Object("") {}

Component::Component(const Component& other) : Object(other) {}

Component::~Component() = default;

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

bool Component::CompareTag(const std::string& tag) const { return gameObject_ && gameObject_->CompareTag(tag); }

void Component::ReadFields(const Fields&) {}

std::unique_ptr<Component> Component::Clone() const { return nullptr; }

void Component::DestroyNow() {
  // A hook below may ask for the same destruction again; the flag makes that inner call return at
  // once.
  if (destroying_) return;
  GameObject* owner = gameObject_;
  destroying_ = true;
  if (auto* behaviour = dynamic_cast<Behaviour*>(this)) Lifecycle::Disable(behaviour);
  Lifecycle::StopRoutines(this);
  if (!destroyHookRan_) {
    destroyHookRan_ = true;
    Lifecycle::Guard(owner, [this] { OnDestroy(); });
    Lifecycle::StopRoutines(this);
  }
  KillHandles();
  // A component without a GameObject is in no owning list, so freeing it is left to its holder.
  if (owner == nullptr) return;
  auto& list = owner->components_;
  auto it = std::find_if(list.begin(), list.end(), [this](const auto& c) { return c.get() == this; });
  if (it != list.end()) {
    // Moved out first, so the destructor runs at the end of this block, when the list is already
    // consistent. `this` is gone after that, so nothing may touch members afterwards.
    std::unique_ptr<Component> doomed = std::move(*it);
    list.erase(it);
  }
}

Behaviour::Behaviour(const Behaviour& other) : Component(other), enabled_(other.enabled_) {}

Behaviour::~Behaviour() {
  // Freed without hooks (a scene dropped at exit, a failed attach): leave no
  // dangling entry in the frame loop and no routine that would resume on
  // freed memory.
  if (live_) Lifecycle::Unregister(this);
  RoutineScheduler::StopAll(instanceId());
}

void Behaviour::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  // Stored before the Lifecycle call, so a hook that reads enabled() sees the new value. Setting
  // the current value again runs no hooks.
  enabled_ = enabled;
  if (enabled) {
    Lifecycle::Enable(this);
  } else {
    Lifecycle::Disable(this);
  }
}

bool Behaviour::isActiveAndEnabled() const {
  return enabled_ && gameObject() != nullptr && gameObject()->activeInHierarchy();
}

RoutineHandle Behaviour::StartCoroutine(Routine routine) {
  if (destroying_ || gameObject() == nullptr || !gameObject()->activeInHierarchy()) {
    Log::Error("Coroutine couldn't be started because the game object '" +
               (gameObject() ? gameObject()->name() : std::string("?")) + "' is inactive!");
    return {};
  }
  return RoutineScheduler::Start(std::move(routine), instanceId());
}

void Behaviour::StopCoroutine(const RoutineHandle& handle) { RoutineScheduler::Stop(handle, instanceId()); }

void Behaviour::StopAllCoroutines() { RoutineScheduler::StopAll(instanceId()); }

}  // namespace kelvo
