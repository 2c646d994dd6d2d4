/*
 * Keeps the tree of GameObjects and the ownership behind it. A scene's `roots_` or a parent's
 * `children_` holds the owning pointer, and the Hierarchy functions move that pointer while
 * keeping `parent_` and `scene_` in step. Create makes a root first and then hands it to a parent
 * if one is given; DestroyNow runs the Lifecycle steps before it takes the object out of its list
 * and frees it. Lookups walk the active scene and then the DontDestroyOnLoad scene.
 * `buildingScene` is shared by all of this and redirects new objects while it is set.
 */
#include "engine/core/game_object.h"

#include <algorithm>

#include "engine/core/internal.h"
#include "engine/core/scene.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"

namespace kelvo {

// The Transform is wired by hand because AttachComponent refuses Transforms. Setting `awoken_`
// here keeps Awaken from calling its Awake, and pushing it first puts it at index 0 of
// `components_`.
GameObject::GameObject(std::string name, ConstructionKey) : Object(std::move(name)) {
  auto transform = std::make_unique<Transform>();
  transform->gameObject_ = this;
  transform->setName(this->name());
  transform->awoken_ = true;
  transform_ = transform.get();
  components_.push_back(std::move(transform));
}

// Spelled out because default member destruction runs in reverse declaration order and would free
// `components_` before `children_`. The Transform, added first, goes last.
GameObject::~GameObject() {
  // Children first, then components in reverse order of addition.
  children_.clear();
  while (!components_.empty()) components_.pop_back();
}

GameObject* GameObject::Create(std::string name) {
  auto owned = std::make_unique<GameObject>(std::move(name), ConstructionKey{});
  GameObject* object = owned.get();
  object->activeInHierarchy_ = true;  // nothing to awaken yet
  Hierarchy::AttachRoot(std::move(owned), Hierarchy::TargetScene());
  return object;
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
  GameObject* object = Create(std::move(name));
  if (parent != nullptr) object->transform_->SetParent(parent, false);
  return object;
}

Component* GameObject::AttachComponent(std::unique_ptr<Component> component) {
  if (!component) return nullptr;
  if (destroying_) {
    Log::Warning("AddComponent on \"" + name() + "\", which is being destroyed, is ignored");
    return nullptr;
  }
  // Either refusal also frees the component, since the unique_ptr passed in still owns it.
  if (component->gameObject_ != nullptr || dynamic_cast<Transform*>(component.get()) != nullptr) {
    Log::Error("AddComponent: the component already belongs to a GameObject");
    return nullptr;
  }
  Component* raw = component.get();
  raw->gameObject_ = this;
  raw->setName(name());
  components_.push_back(std::move(component));
  // Comes last so that Awake and OnEnable already see the owner, the name and their place in
  // `components_`.
  Lifecycle::Awaken(raw);
  return raw;
}

// The own flag changes even under an inactive parent. Refresh then computes false again, finds
// nothing changed and runs no hooks.
void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  if (!destroying_) Lifecycle::Refresh(this);
}

bool GameObject::dontDestroyOnLoad() const {
  return scene_ != nullptr && scene_ == &SceneManager::DontDestroyOnLoadScene();
}

// The order matters. Marking first makes a nested call return at once and blocks new Awake or
// OnEnable hooks; OnDisable then runs before OnDestroy. Handles must stay alive until both walks
// are done, because the walks themselves go through handles.
void GameObject::DestroyNow() {
  if (destroying_) return;
  Lifecycle::MarkDestroying(this);
  Lifecycle::Shutdown(this);
  Lifecycle::OnDestroyTree(this);
  Lifecycle::KillHandlesTree(this);
  std::unique_ptr<GameObject> doomed = Hierarchy::Detach(this);
  // `doomed` frees the subtree here (null if the owner was already gone).
}

namespace {

// Both early returns drop the whole subtree: nothing below an inactive object is active, and
// MarkDestroying flags descendants too.
void Collect(GameObject* object, bool includeInactive, std::vector<GameObject*>& out) {
  if (!includeInactive && !object->activeInHierarchy()) return;
  if (object->isDestroying()) return;
  out.push_back(object);
  Transform* transform = object->transform();
  for (int i = 0; i < transform->childCount(); ++i) Collect(transform->GetChild(i)->gameObject(), includeInactive, out);
}

// Inactive roots match as well; Find tests activity on the object at the end of the path.
GameObject* FindRootNamed(std::string_view name) {
  for (Scene* scene : {&SceneManager::GetActiveScene(), &SceneManager::DontDestroyOnLoadScene()}) {
    for (GameObject* root : scene->GetRootGameObjects()) {
      if (root->name() == name && !root->isDestroying()) return root;
    }
  }
  return nullptr;
}

}  // namespace

std::vector<GameObject*> GameObject::AllObjects(bool includeInactive) {
  std::vector<GameObject*> out;
  for (Scene* scene : {&SceneManager::GetActiveScene(), &SceneManager::DontDestroyOnLoadScene()}) {
    for (GameObject* root : scene->GetRootGameObjects()) Collect(root, includeInactive, out);
  }
  return out;
}

GameObject* GameObject::Find(std::string_view name) {
  if (name.empty()) return nullptr;
  const std::size_t slash = name.find('/');
  if (slash != std::string_view::npos) {
    const std::size_t start = name.front() == '/' ? 1 : 0;  // "/a/b" names a root too
    const std::size_t split = name.find('/', start);
    // For "/a/b", `start` is 1 and `split` is 2, so the root is "a" and the rest is "b". Without a
    // second slash `split` is npos, and substr clamps the huge count to the end of the name.
    GameObject* root = FindRootNamed(name.substr(start, split - start));
    if (root == nullptr) return nullptr;
    if (split == std::string_view::npos) return root->activeInHierarchy() ? root : nullptr;
    Transform* found = root->transform()->Find(name.substr(split + 1));
    GameObject* object = found ? found->gameObject() : nullptr;
    return object && object->activeInHierarchy() ? object : nullptr;
  }
  for (GameObject* object : AllObjects(false)) {
    if (object->name() == name) return object;
  }
  return nullptr;
}

// --- Hierarchy --------------------------------------------------------------

namespace {
// Not owned; null means no scene is being built.
Scene* buildingScene = nullptr;
}

// Returns null when no list holds the object. `scene_` keeps its old value until one of the attach
// functions sets it again.
std::unique_ptr<GameObject> Hierarchy::Detach(GameObject* object) {
  std::vector<std::unique_ptr<GameObject>>* list = nullptr;
  if (object->parent_ != nullptr) {
    list = &object->parent_->children_;
  } else if (object->scene_ != nullptr) {
    list = &object->scene_->roots_;
  }
  std::unique_ptr<GameObject> owned;
  if (list != nullptr) {
    auto it = std::find_if(list->begin(), list->end(), [object](const auto& o) { return o.get() == object; });
    if (it != list->end()) {
      owned = std::move(*it);
      list->erase(it);
    }
  }
  object->parent_ = nullptr;
  return owned;
}

// `scene` must not be null. Neither attach function touches `activeInHierarchy_`; Refresh
// recomputes that.
void Hierarchy::AttachRoot(std::unique_ptr<GameObject> object, Scene* scene) {
  GameObject* raw = object.get();
  raw->parent_ = nullptr;
  SetScene(raw, scene);
  scene->roots_.push_back(std::move(object));
}

void Hierarchy::AttachChild(std::unique_ptr<GameObject> object, GameObject* parent) {
  GameObject* raw = object.get();
  raw->parent_ = parent;
  SetScene(raw, parent->scene_);
  parent->children_.push_back(std::move(object));
}

// Every object stores its own scene pointer, so a move has to rewrite the whole subtree.
void Hierarchy::SetScene(GameObject* object, Scene* scene) {
  object->scene_ = scene;
  for (const auto& child : object->children_) SetScene(child.get(), scene);
}

Scene* Hierarchy::TargetScene() { return buildingScene ? buildingScene : &SceneManager::GetActiveScene(); }
Scene* Hierarchy::BuildingScene() { return buildingScene; }
void Hierarchy::SetBuildingScene(Scene* scene) { buildingScene = scene; }

}  // namespace kelvo
