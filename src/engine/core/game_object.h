#pragma once
// GameObject: a named node of a scene with a Transform, components and
// children. Create them with GameObject::Create (the scene that is active, or
// the one being built, owns it) or Instantiate (engine/assets).

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace kelvo {

class Scene;
class Transform;

class GameObject final : public Object {
 public:
  // Made by Create only.
  struct ConstructionKey {
   private:
    friend class GameObject;
    ConstructionKey() = default;
  };
  GameObject(std::string name, ConstructionKey);
  ~GameObject() override;

  // A new root object in the active scene (the scene being built during a
  // scene load), or a child of `parent` (local placement zero).
  static GameObject* Create(std::string name = "New Game Object");
  static GameObject* Create(std::string name, Transform* parent);

  Transform* transform() const { return transform_; }
  Scene* scene() const { return scene_; }

  // Adds a component: Awake (and OnEnable if enabled) run at once when this
  // object is active in the hierarchy.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent<T> needs a Component");
    static_assert(!std::is_same_v<T, Transform>, "every GameObject already has its Transform");
    return static_cast<T*>(AttachComponent(std::make_unique<T>(std::forward<Args>(args)...)));
  }
  // Adds a component made elsewhere (clones, registries). Null on failure.
  Component* AttachComponent(std::unique_ptr<Component> component);

  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  void GetComponents(std::vector<T*>& out) const;  // appends
  // This object first, then its descendants depth-first in child order.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  // This object first, then its ancestors.
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const;
  // Every component, the Transform first.
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  void SetActive(bool active);
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  int layer() const { return layer_; }
  void setLayer(int layer) { layer_ = layer; }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  // Whether this object's root survives scene loads.
  bool dontDestroyOnLoad() const;

  // The first object active in the hierarchy with this name in the loaded
  // scenes; a path "a/b/c" walks from a root object named "a".
  static GameObject* Find(std::string_view name);
  // Every GameObject of the loaded scenes, depth-first (parents first).
  static std::vector<GameObject*> AllObjects(bool includeInactive);

  template <class T>
  static T* FindObjectOfType(bool includeInactive = false);
  template <class T>
  static std::vector<T*> FindObjectsOfType(bool includeInactive = false);

 private:
  template <class T, class Visit>
  static void VisitObjectsOfType(bool includeInactive, Visit&& visit);

  friend class Transform;
  friend class Scene;
  friend class SceneManager;
  friend class Object;
  friend class Component;
  friend struct Lifecycle;
  friend struct Hierarchy;

  void DestroyNow() override;
  template <class T>
  static constexpr bool IsGameObject = std::is_same_v<std::remove_cv_t<T>, GameObject>;

  Transform* transform_ = nullptr;
  Scene* scene_ = nullptr;
  GameObject* parent_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> children_;  // order = sibling order
  std::vector<std::unique_ptr<Component>> components_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
};

// The first component of type T in the loaded scenes (active objects and
// enabled behaviours only unless includeInactive).
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
  return GameObject::FindObjectOfType<T>(includeInactive);
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
  return GameObject::FindObjectsOfType<T>(includeInactive);
}

// --- template definitions --------------------------------------------------

template <class T>
T* GameObject::GetComponent() const {
  for (const auto& component : components_) {
    if (auto* typed = dynamic_cast<T*>(component.get())) return typed;
  }
  return nullptr;
}

template <class T>
void GameObject::GetComponents(std::vector<T*>& out) const {
  for (const auto& component : components_) {
    if (auto* typed = dynamic_cast<T*>(component.get())) out.push_back(typed);
  }
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
  std::vector<T*> out;
  GetComponents(out);
  return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (T* own = GetComponent<T>()) return own;
  for (const auto& child : children_) {
    if (T* found = child->GetComponentInChildren<T>(includeInactive)) return found;
  }
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !activeInHierarchy_) return out;
  GetComponents(out);
  for (const auto& child : children_) {
    std::vector<T*> below = child->GetComponentsInChildren<T>(includeInactive);
    out.insert(out.end(), below.begin(), below.end());
  }
  return out;
}

template <class T>
T* GameObject::GetComponentInParent(bool includeInactive) const {
  for (const GameObject* node = this; node != nullptr; node = node->parent_) {
    if (!includeInactive && !node->activeInHierarchy_) continue;
    if (T* found = node->GetComponent<T>()) return found;
  }
  return nullptr;
}

// Calls visit(T*) for each match in object order until it returns false.
template <class T, class Visit>
void GameObject::VisitObjectsOfType(bool includeInactive, Visit&& visit) {
  for (GameObject* object : AllObjects(includeInactive)) {
    if constexpr (IsGameObject<T>) {
      if (!visit(object)) return;
    } else {
      for (const auto& component : object->components_) {
        auto* typed = dynamic_cast<T*>(component.get());
        if (typed == nullptr) continue;
        if constexpr (std::is_base_of_v<Behaviour, T>) {
          if (!includeInactive && !typed->enabled()) continue;
        }
        if (!visit(typed)) return;
      }
    }
  }
}

template <class T>
T* GameObject::FindObjectOfType(bool includeInactive) {
  T* found = nullptr;
  VisitObjectsOfType<T>(includeInactive, [&](T* match) {
    found = match;
    return false;
  });
  return found;
}

template <class T>
std::vector<T*> GameObject::FindObjectsOfType(bool includeInactive) {
  std::vector<T*> out;
  VisitObjectsOfType<T>(includeInactive, [&](T* match) {
    out.push_back(match);
    return true;
  });
  return out;
}

template <class T>
T* Component::GetComponent() const {
  return gameObject_ ? gameObject_->GetComponent<T>() : nullptr;
}
template <class T>
std::vector<T*> Component::GetComponents() const {
  return gameObject_ ? gameObject_->GetComponents<T>() : std::vector<T*>{};
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject_ ? gameObject_->GetComponentInChildren<T>(includeInactive) : nullptr;
}
template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
  return gameObject_ ? gameObject_->GetComponentInParent<T>(includeInactive) : nullptr;
}

}  // namespace kelvo

#include "engine/core/transform.h"
