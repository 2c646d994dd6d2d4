#pragma once
// GameObjectPool: a component that keeps inactive copies of template objects
// so the slot reels can take and return their symbol cells every spin
// without creating and destroying objects. Pools are keyed by the template
// object; the component's own transform is where idle copies are parked.
// Main thread only.
//
// Templates are either object template assets (each copy is built from the
// template, so references inside it point into that copy) or live objects
// (each copy is a clone). Pools are keyed by the template itself.
//
// Ownership: the scene owns every copy; the pool holds weak handles to them
// and to live templates, so a copy or a live template destroyed elsewhere is
// skipped, never touched. Template assets it pools are kept alive by it.
//
// In a template: {"type": "GameObjectPool", "Pools": [{"prefab": {"asset":
// "Slots/Cell"}, "size": 12}]}; the listed pools are created when the
// component wakes (CreateStartupPools).

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/core/game_object.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

class GameObjectPool : public kelvo::Behaviour {
 public:
  using Template = std::shared_ptr<kelvo::ObjectTemplate>;
  struct PoolItem {
    PoolItem(kelvo::GameObject* prefab, std::int32_t size) : prefab(prefab), size(size) {}
    PoolItem(Template prefabTemplate, std::int32_t size) : prefabTemplate(std::move(prefabTemplate)), size(size) {}
    kelvo::Handle<kelvo::GameObject> prefab;  // a live template, or
    Template prefabTemplate;                  // a template asset
    std::int32_t size = 0;
  };

  // Registers a template once and creates its pool of `size` copies.
  void AddPoolItem(kelvo::GameObject* prefab, std::int32_t size);
  void AddPoolItem(const Template& prefab, std::int32_t size);
  // Creates the pool of a template; nothing for a missing template or one
  // that has a pool already. The template's own active state is kept.
  void CreatePool(kelvo::GameObject* prefab, std::int32_t initialPoolSize);
  void CreatePool(const Template& prefab, std::int32_t initialPoolSize);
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
  // The same from a template asset.
  kelvo::GameObject* Spawn(const Template& prefab, kelvo::Transform* parent, const kelvo::Vector3& position,
                           const kelvo::Quaternion& rotation);
  kelvo::GameObject* Spawn(const Template& prefab, kelvo::Transform* parent);

  // Gives a copy back: a pooled copy is parked inactive under the pool at
  // (10000, 10000, 10000); anything else is destroyed at the end of the
  // frame. A copy given back twice stays parked.
  void Unspawn(kelvo::GameObject* obj);

  // Idle copies of a template that still exist.
  std::size_t IdleCount(kelvo::GameObject* prefab) const;
  std::size_t IdleCount(const Template& prefab) const;
  bool HasPool(kelvo::GameObject* prefab) const;
  bool HasPool(const Template& prefab) const;

  std::vector<PoolItem> Pools;

  void ReadFields(const kelvo::Fields& fields) override;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  using ObjectHandle = kelvo::Handle<kelvo::GameObject>;
  using KeyHandle = kelvo::Handle<kelvo::Object>;
  // What copies are made from: a live object or a template asset.
  struct Source {
    KeyHandle key;
    kelvo::GameObject* live = nullptr;
    const kelvo::ObjectTemplate* asset = nullptr;
    std::string name() const;
  };
  static Source FromLive(kelvo::GameObject* prefab);
  static Source FromAsset(const Template& prefab);
  void CreatePoolFrom(const Source& source, std::int32_t initialPoolSize);
  kelvo::GameObject* SpawnFrom(const Source& source, kelvo::Transform* parent, const kelvo::Vector3& position,
                               const kelvo::Quaternion& rotation);
  kelvo::GameObject* NewCopy(const Source& source, kelvo::Transform* parent);
  kelvo::GameObject* NewParkedCopy(const Source& source);
  std::size_t IdleCountOf(const KeyHandle& key) const;
  bool IsIdle(const ObjectHandle& copy) const;

  // Idle copies, oldest first: a queue over one vector whose room is kept,
  // so taking and giving back allocates nothing once the pool is warm.
  class IdleList {
   public:
    bool empty() const { return head_ == items_.size(); }
    const ObjectHandle& front() const { return items_[head_]; }
    void pop_front();
    void push_back(ObjectHandle copy);
    std::size_t size() const { return items_.size() - head_; }
    auto begin() const { return items_.begin() + static_cast<std::ptrdiff_t>(head_); }
    auto end() const { return items_.end(); }

   private:
    std::vector<ObjectHandle> items_;
    std::size_t head_ = 0;
  };
  using SpawnedMap = std::unordered_map<ObjectHandle, KeyHandle>;

  std::unordered_map<KeyHandle, IdleList> pooledObjects;
  SpawnedMap spawnedObjects;                         // copy -> template
  std::vector<SpawnedMap::node_type> spareRecords_;  // records of copies given back, reused by the next Spawn
  std::unordered_map<KeyHandle, Template> assets_;   // the template assets pooled
  ObjectHandle staging_;  // an inactive root: template copies are built under it, so none wakes
};
