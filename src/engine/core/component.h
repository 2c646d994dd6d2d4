#pragma once
// Component: a part of a GameObject. Behaviour: a component with an enabled
// flag, the lifecycle hooks and routines.
//
// Hook order (each call guarded: an exception is logged and the frame goes
// on):
// * Awake: once, inside AddComponent / instantiate when the GameObject is
//   active in the hierarchy, otherwise when it first becomes active. Runs
//   even if the behaviour is disabled.
// * OnEnable / OnDisable: every time the behaviour becomes active and enabled
//   or stops being so (SetActive, setEnabled, parent changes), and OnDisable
//   before destruction.
// * Start: once, just before the behaviour's first FixedUpdate/Update. A
//   behaviour that goes live during a frame gets its first Start/Update in
//   the next frame.
// * FixedUpdate (per 0.02 s fixed step), Update, LateUpdate: every frame
//   while active and enabled.
// * OnDestroy: always once, also for objects that were never active.
// * OnApplicationPause / OnApplicationFocus / OnApplicationQuit: broadcast
//   to every behaviour of the loaded scenes.

#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "engine/routine/scheduler.h"

namespace kelvo {

class GameObject;
class Transform;
class Fields;

class Component : public Object {
 public:
  ~Component() override;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  // Shortcuts to the GameObject's lookups.
  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const;
  bool CompareTag(const std::string& tag) const;

  // Template support: reads this component's fields from a template node's
  // component entry. Read fields through `fields` so the loader can warn
  // about the ones nobody read.
  virtual void ReadFields(const Fields& fields);
  // Clone support (Instantiate of a GameObject): a copy not yet attached.
  // Null (the default) means the component is left out of clones, with a
  // warning. Cloneable<T> implements it with T's copy constructor.
  virtual std::unique_ptr<Component> Clone() const;

 protected:
  Component();
  Component(const Component& other);  // not attached to any GameObject
  virtual void Awake() {}
  virtual void OnDestroy() {}

  void DestroyNow() override;

 private:
  friend class GameObject;
  friend struct Lifecycle;
  GameObject* gameObject_ = nullptr;
  bool awoken_ = false;
  bool destroyHookRan_ = false;
};

class Behaviour : public Component {
 public:
  ~Behaviour() override;

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  // Enabled and its GameObject active in the hierarchy.
  bool isActiveAndEnabled() const;

  // Routines hosted by this behaviour. Starting needs an active GameObject
  // (otherwise an error is logged and the handle is empty). Deactivating the
  // GameObject or destroying the behaviour stops them; disabling the
  // behaviour does not.
  RoutineHandle StartCoroutine(Routine routine);
  void StopCoroutine(const RoutineHandle& handle);
  void StopAllCoroutines();

 protected:
  Behaviour() = default;
  Behaviour(const Behaviour& other);  // keeps `enabled`, nothing else

  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnApplicationPause(bool paused) {}
  virtual void OnApplicationFocus(bool focused) {}
  virtual void OnApplicationQuit() {}

 private:
  friend class GameObject;
  friend struct Lifecycle;
  friend struct ApplicationHooks;
  bool enabled_ = true;
  bool live_ = false;                                // OnEnable ran and OnDisable has not
  bool started_ = false;                             // Start ran (or is running)
  int liveSince_ = -1;                               // frame in which it went live, -1 outside a frame
  std::size_t slot_ = static_cast<std::size_t>(-1);  // index in the frame loop's list
};

// Clone hook by copy construction: `class Spinner : public
// kelvo::Cloneable<Spinner> { ... };` (Base defaults to Behaviour).
template <class T, class Base = Behaviour>
class Cloneable : public Base {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<T>(static_cast<const T&>(*this)); }

 protected:
  Cloneable() = default;
  Cloneable(const Cloneable&) = default;
};

}  // namespace kelvo

#include "engine/core/game_object.h"
