/*
 * Drives component hooks as objects turn active, inactive or destroyed, and steps live behaviours
 * through the frame passes. Refresh pushes an activity change down a tree, calling Awaken and
 * Enable on the way up and Disable on the way down. Enable and Disable also add and remove entries
 * in one shared live list, which RunPass walks. Hooks can re-enter all of this, so state flags are
 * set before each hook runs, and loops that call hooks go over handles or re-read list slots by
 * index.
 */
#include <algorithm>
#include <deque>

#include "engine/core/internal.h"
#include "engine/core/player.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/routine/scheduler.h"
#include "engine/time/time.h"

namespace kelvo {
namespace {

// The slot_ value of a behaviour that has no entry in the live list.
constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);

// For a behaviour in the list, entries[slot_] is that behaviour. walking counts RunPass calls in
// progress, nested ones included, and holes counts the null entries.
struct LiveList {
  std::vector<Behaviour*> entries;  // null where a behaviour left mid-walk
  int walking = 0;
  std::size_t holes = 0;
};

LiveList& live() {
  static auto* instance = new LiveList();  // never destroyed: objects may outlive main
  return *instance;
}

std::vector<GameObject*>& busy() {
  static auto* instance = new std::vector<GameObject*>();  // never destroyed: objects may outlive main
  return *instance;
}

// Hooks may grow, shrink or reorder the owned vector, so callers loop over this copy; an item
// destroyed meanwhile yields null from get().
template <class T>
std::vector<Handle<T>> HandlesOf(const std::vector<std::unique_ptr<T>>& owned) {
  std::vector<Handle<T>> out;
  out.reserve(owned.size());
  for (const auto& item : owned) out.emplace_back(item.get());
  return out;
}

std::vector<Handle<Component>> ComponentHandles(const GameObject* object) {
  std::vector<Handle<Component>> out;
  out.reserve(object->components().size());
  for (const auto& component : object->components()) out.emplace_back(component.get());
  return out;
}

// The snapshots Refresh walks, reused from one call to the next (one per
// nesting depth), so activating and deactivating objects allocates nothing
// once warm: pooled copies are switched on and off every spin. Main thread.
template <class T>
class ReusedSnapshot {
 public:
  template <class Owned>
  explicit ReusedSnapshot(const std::vector<std::unique_ptr<Owned>>& owned) {
    std::deque<std::vector<Handle<T>>>& pool = Pool();
    if (depth_ == pool.size()) pool.emplace_back();
    // Relies on snapshots ending in reverse order of creation, as scoped locals do. Refresh three
    // levels deep in a tree holds component pool entries 0, 1 and 2 at once.
    items_ = &pool[depth_++];
    for (const auto& item : owned) items_->emplace_back(item.get());
  }
  ~ReusedSnapshot() {
    items_->clear();  // releases the handles, keeps the room
    --depth_;
  }
  ReusedSnapshot(const ReusedSnapshot&) = delete;
  ReusedSnapshot& operator=(const ReusedSnapshot&) = delete;
  const std::vector<Handle<T>>& items() const { return *items_; }

 private:
  static std::deque<std::vector<Handle<T>>>& Pool() {
    static std::deque<std::vector<Handle<T>>> pool;  // a deque: growing keeps the others in place
    return pool;
  }
  static inline std::size_t depth_ = 0;
  std::vector<Handle<T>>* items_ = nullptr;
};

}  // namespace

// Drops the holes; only between walks, so indexes stay put during one.
void Lifecycle::CompactLive() {
  LiveList& list = live();
  if (list.walking > 0 || list.holes == 0) return;
  std::erase(list.entries, nullptr);
  // Erasing shifts later entries, so each slot_ is renumbered: with [A, null, C], C moves from
  // slot 2 to 1. A stale slot_ would make Unregister null another behaviour's entry.
  for (std::size_t i = 0; i < list.entries.size(); ++i) list.entries[i]->slot_ = i;
  list.holes = 0;
}

void Lifecycle::PushBusy(GameObject* object) { busy().push_back(object); }
void Lifecycle::PopBusy() { busy().pop_back(); }

bool Lifecycle::IsBusy(const GameObject* object) {
  // A hook can trigger hooks on other objects, so the whole stack is searched, climbing from each
  // running object through its parents.
  for (const GameObject* running : busy()) {
    for (const GameObject* node = running; node != nullptr; node = node->parent_) {
      if (node == object) return true;
    }
  }
  return false;
}

void Lifecycle::Register(Behaviour* behaviour) {
  LiveList& list = live();
  behaviour->slot_ = list.entries.size();
  list.entries.push_back(behaviour);
}

void Lifecycle::Unregister(Behaviour* behaviour) {
  if (behaviour->slot_ == kNoSlot) return;
  LiveList& list = live();
  // Leaves a null instead of erasing, so a walk in progress keeps its indexes; CompactLive then
  // does nothing until the outermost RunPass ends.
  list.entries[behaviour->slot_] = nullptr;
  behaviour->slot_ = kNoSlot;
  ++list.holes;
  CompactLive();
}

void Lifecycle::ClearLive() {
  LiveList& list = live();
  for (Behaviour* behaviour : list.entries) {
    // live_ stays set, so a later Disable still runs OnDisable, while its Unregister returns early
    // on kNoSlot.
    if (behaviour != nullptr) behaviour->slot_ = kNoSlot;
  }
  list.entries.clear();
  list.holes = 0;
}

void Lifecycle::Awaken(Component* component) {
  GameObject* owner = component->gameObject_;
  if (owner == nullptr || !owner->activeInHierarchy_ || component->destroying_) return;
  if (!component->awoken_) {
    // Set before the hook, so an Awake that toggles its own object's activity cannot run Awake a
    // second time.
    component->awoken_ = true;
    Guard(owner, [component] { component->Awake(); });
  }
  // Enable checks the state again, since Awake may have disabled the behaviour or deactivated its
  // owner.
  if (auto* behaviour = dynamic_cast<Behaviour*>(component)) Enable(behaviour);
}

void Lifecycle::Enable(Behaviour* behaviour) {
  GameObject* owner = behaviour->gameObject_;
  if (behaviour->live_ || !behaviour->enabled_ || behaviour->destroying_) return;
  if (owner == nullptr || !owner->activeInHierarchy_ || !behaviour->awoken_) return;
  behaviour->live_ = true;
  // RunPass skips a behaviour whose liveSince_ equals the current frame: one enabled during frame
  // 12 gets its first pass in frame 13. The -1 lets one enabled outside a frame run in the next
  // pass.
  behaviour->liveSince_ = Player::inFrame() ? Time::frameCount() : -1;
  Register(behaviour);
  Guard(owner, [behaviour] { behaviour->OnEnable(); });
}

void Lifecycle::Disable(Behaviour* behaviour) {
  if (!behaviour->live_) return;
  // Cleared and unregistered before OnDisable, so a nested Disable returns at once and an
  // OnDisable that enables the behaviour again registers it afresh.
  behaviour->live_ = false;
  Unregister(behaviour);
  Guard(behaviour->gameObject_, [behaviour] { behaviour->OnDisable(); });
}

void Lifecycle::StopRoutines(Component* component) {
  if (dynamic_cast<Behaviour*>(component) != nullptr) RoutineScheduler::StopAll(component->instanceId());
}

void Lifecycle::Refresh(GameObject* object) {
  const bool parentActive = object->parent_ == nullptr || object->parent_->activeInHierarchy_;
  const bool active = parentActive && object->activeSelf_ && !object->destroying_;
  // Stopping here also skips the subtree, whose state depends on this flag. Setting activeSelf_
  // under an inactive parent therefore runs no hooks.
  if (active == object->activeInHierarchy_) return;
  object->activeInHierarchy_ = active;
  // Hooks may add, remove or move things; walk snapshots and re-check.
  const ReusedSnapshot<Component> components(object->components_);
  for (const Handle<Component>& handle : components.items()) {
    Component* component = handle.get();
    if (component == nullptr || component->gameObject_ != object) continue;
    // The nested Refresh that flipped the flag has already walked this object with the newer
    // state, so going on would apply the outdated one.
    if (object->activeInHierarchy_ != active) return;  // a hook flipped it back
    if (active) {
      Awaken(component);
    } else {
      if (auto* behaviour = dynamic_cast<Behaviour*>(component)) Disable(behaviour);
      StopRoutines(component);
    }
  }
  const ReusedSnapshot<GameObject> children(object->children_);
  for (const Handle<GameObject>& handle : children.items()) {
    GameObject* child = handle.get();
    // A child that a hook moved elsewhere no longer takes its state from this object.
    if (child == nullptr || child->parent_ != object) continue;
    if (object->activeInHierarchy_ != active) return;
    Refresh(child);
  }
}

// Once marked, Awaken and Enable refuse these components and Refresh computes the objects as
// inactive, so hooks run during teardown cannot bring them back.
void Lifecycle::MarkDestroying(GameObject* object) {
  object->destroying_ = true;
  for (const auto& component : object->components_) component->destroying_ = true;
  for (const auto& child : object->children_) MarkDestroying(child.get());
}

void Lifecycle::Shutdown(GameObject* object) {
  for (const Handle<Component>& handle : ComponentHandles(object)) {
    Component* component = handle.get();
    if (component == nullptr) continue;
    if (auto* behaviour = dynamic_cast<Behaviour*>(component)) Disable(behaviour);
    StopRoutines(component);
  }
  // Cleared after the component loop, so OnDisable still sees the object as active, unlike in
  // Refresh, where the flag changes first.
  object->activeInHierarchy_ = false;
  for (const Handle<GameObject>& handle : HandlesOf(object->children_)) {
    if (GameObject* child = handle.get()) Shutdown(child);
  }
}

void Lifecycle::OnDestroyTree(GameObject* object) {
  for (const Handle<Component>& handle : ComponentHandles(object)) {
    Component* component = handle.get();
    if (component == nullptr || component->destroyHookRan_) continue;
    // Set before the hook, so OnDestroy runs once even if the tree is walked again. There is no
    // awoken_ check: components that never woke get OnDestroy too.
    component->destroyHookRan_ = true;
    Guard(object, [component] { component->OnDestroy(); });
    StopRoutines(component);  // OnDestroy may have started one
  }
  for (const Handle<GameObject>& handle : HandlesOf(object->children_)) {
    if (GameObject* child = handle.get()) OnDestroyTree(child);
  }
}

// Has to follow Shutdown and OnDestroyTree, which reach components and children through handles
// and would skip those already dead. No hooks run here, so the vectors are walked directly.
void Lifecycle::KillHandlesTree(GameObject* object) {
  for (const auto& child : object->children_) KillHandlesTree(child.get());
  for (const auto& component : object->components_) component->KillHandles();
  object->KillHandles();
}

void Lifecycle::RunPass(Pass pass) {
  LiveList& list = live();
  ++list.walking;
  // Fixed up front, so behaviours registered during the walk, which are appended past this count,
  // wait for a later pass.
  const std::size_t count = list.entries.size();
  const int frame = Time::frameCount();
  for (std::size_t i = 0; i < count; ++i) {
    Behaviour* behaviour = list.entries[i];
    if (behaviour == nullptr || behaviour->liveSince_ == frame) continue;
    GameObject* owner = behaviour->gameObject_;
    // Whichever pass first reaches a behaviour runs its Start, directly before that pass's own
    // hook; Pass::Start does nothing beyond this.
    if (!behaviour->started_) {
      behaviour->started_ = true;
      Guard(owner, [behaviour] { behaviour->Start(); });
      // A Start that disables and re-enables its behaviour also ends here, because the new entry
      // sits at the end of the list and this slot is null.
      if (list.entries[i] != behaviour) continue;  // Start disabled or destroyed it
    }
    switch (pass) {
      case Pass::Start:
        break;
      case Pass::FixedUpdate:
        Guard(owner, [behaviour] { behaviour->FixedUpdate(); });
        break;
      case Pass::Update:
        Guard(owner, [behaviour] { behaviour->Update(); });
        break;
      case Pass::LateUpdate:
        Guard(owner, [behaviour] { behaviour->LateUpdate(); });
        break;
    }
  }
  --list.walking;
  CompactLive();
}

}  // namespace kelvo
