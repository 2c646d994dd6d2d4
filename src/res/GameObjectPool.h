#pragma once
// GameObjectPool: a component that keeps inactive copies of template objects
// so the slot reels can take and return their symbol cells every spin
// without creating and destroying objects. Pools are keyed by the template
// object; the component's own transform is where idle copies are parked.
// Main thread only.
//
// Ownership: the scene owns every copy; the pool holds weak handles only, so
// a copy or a template destroyed elsewhere is skipped, never touched.

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

class GameObjectPool : public kelvo::Behaviour {
 public:
  struct PoolItem {
    PoolItem(kelvo::GameObject* prefab, std::int32_t size) : prefab(prefab), size(size) {}
    kelvo::Handle<kelvo::GameObject> prefab;
    std::int32_t size = 0;
  };

  // Registers a template once and creates its pool of `size` copies.
  void AddPoolItem(kelvo::GameObject* prefab, std::int32_t size);
  // Creates the pool of a template; nothing for a missing template or one
  // that has a pool already. The template's own active state is kept.
  void CreatePool(kelvo::GameObject* prefab, std::int32_t initialPoolSize);
  // CreatePool for every entry of Pools, in order.
  void CreateStartupPools();

  // A copy of `prefab` under `parent` at the local position and rotation,
  // active: an idle one from its pool, else a new one (recorded when the
  // template has a pool). Null with an error line for a missing template.
  kelvo::GameObject* Spawn(kelvo::GameObject* prefab, kelvo::Transform* parent, const kelvo::Vector3& position,
                           const kelvo::Quaternion& rotation);
  kelvo::GameObject* Spawn(kelvo::GameObject* prefab, kelvo::Transform* parent, const kelvo::Vector3& position);
  kelvo::GameObject* Spawn(kelvo::GameObject* prefab, const kelvo::Vector3& position,
                           const kelvo::Quaternion& rotation);
  kelvo::GameObject* Spawn(kelvo::GameObject* prefab, kelvo::Transform* parent);
  kelvo::GameObject* Spawn(kelvo::GameObject* prefab, const kelvo::Vector3& position);
  kelvo::GameObject* Spawn(kelvo::GameObject* prefab);

  // Gives a copy back: a pooled copy is parked inactive under the pool at
  // (10000, 10000, 10000); anything else is destroyed at the end of the
  // frame. A copy given back twice stays parked.
  void Unspawn(kelvo::GameObject* obj);

  // Idle copies of a template that still exist.
  std::size_t IdleCount(kelvo::GameObject* prefab) const;
  bool HasPool(kelvo::GameObject* prefab) const;

  std::vector<PoolItem> Pools;

 private:
  using ObjectHandle = kelvo::Handle<kelvo::GameObject>;
  kelvo::GameObject* NewCopy(kelvo::GameObject* prefab, kelvo::Transform* parent);
  bool IsIdle(const ObjectHandle& copy) const;

  std::unordered_map<ObjectHandle, std::deque<ObjectHandle>> pooledObjects;  // oldest first
  std::unordered_map<ObjectHandle, ObjectHandle> spawnedObjects;             // copy -> template
};
