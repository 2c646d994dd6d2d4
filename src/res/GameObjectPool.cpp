/*
 * Keeps inactive copies of template objects ready, so that spawning can reuse one instead of
 * instantiating. Two tables carry the state: pooledObjects maps a template to its idle copies, and
 * spawnedObjects maps a handed-out copy back to its template. Spawn moves a copy from the first to
 * the second, and Unspawn moves it back. A template without a pool can still be spawned, but that
 * copy is not recorded, so Unspawn destroys it.
 */
#include "res/GameObjectPool.h"

#include <algorithm>

#include "base/Logger.h"
#include "engine/assets/instantiate.h"
#include "engine/core/transform.h"

namespace {

const kelvo::Vector3 kParkingPlace(10000, 10000, 10000);

// The parent is set first because the position and rotation that follow are local to it.
void Place(kelvo::GameObject* copy, kelvo::Transform* parent, const kelvo::Vector3& position,
           const kelvo::Quaternion& rotation) {
  copy->transform()->SetParent(parent);
  copy->transform()->setLocalPosition(position);
  copy->transform()->setLocalRotation(rotation);
}

}  // namespace

// The first size wins: adding a template with 5 and later with 10 leaves one entry of 5 and
// creates no more copies.
void GameObjectPool::AddPoolItem(kelvo::GameObject* prefab, std::int32_t size) {
  const ObjectHandle key(prefab);
  const bool known = std::any_of(Pools.begin(), Pools.end(), [&](const PoolItem& item) { return item.prefab == key; });
  if (known) return;
  Pools.emplace_back(prefab, size);
  CreatePool(prefab, size);
}

void GameObjectPool::CreatePool(kelvo::GameObject* prefab, std::int32_t initialPoolSize) {
  if (prefab == nullptr || prefab->isDestroying()) return;
  const ObjectHandle key(prefab);
  if (pooledObjects.contains(key)) return;
  // The entry is made before the size check, so a size of 0 still registers an empty pool; Spawn
  // then records its copies and Unspawn keeps them for reuse.
  std::deque<ObjectHandle>& list = pooledObjects[key];
  if (initialPoolSize <= 0) return;
  const bool wasActive = prefab->activeSelf();
  // Copies are taken from an inactive template so that they start inactive; its own state is put
  // back after the loop.
  prefab->SetActive(false);
  while (list.size() < static_cast<std::size_t>(initialPoolSize)) {
    kelvo::GameObject* copy = kelvo::Instantiate(prefab, transform());
    // A failed copy ends the filling, since the list would stop growing and the loop would never
    // finish.
    if (copy == nullptr) break;
    list.push_back(copy->handle<kelvo::GameObject>());
  }
  prefab->SetActive(wasActive);
}

void GameObjectPool::CreateStartupPools() {
  // CreatePool never touches Pools, but a copy keeps the walk safe anyway.
  const std::vector<PoolItem> items = Pools;
  // Templates that are gone or already have a pool are skipped inside CreatePool, so calling this
  // again adds no copies.
  for (const PoolItem& item : items) CreatePool(item.prefab.get(), item.size);
}

kelvo::GameObject* GameObjectPool::NewCopy(kelvo::GameObject* prefab, kelvo::Transform* parent) {
  return kelvo::Instantiate(prefab, parent);
}

kelvo::GameObject* GameObjectPool::Spawn(kelvo::GameObject* prefab, kelvo::Transform* parent,
                                         const kelvo::Vector3& position, const kelvo::Quaternion& rotation) {
  if (prefab == nullptr || prefab->isDestroying()) {
    Logger::Error("GameObjectPool.Spawn: the template is missing");
    return nullptr;
  }
  const ObjectHandle key(prefab);
  auto pool = pooledObjects.find(key);
  if (pool == pooledObjects.end()) {
    kelvo::GameObject* copy = NewCopy(prefab, parent);
    if (copy == nullptr) return nullptr;
    Place(copy, parent, position, rotation);
    Logger::Log("SpawnInstantiate2:" + prefab->name());
    return copy;
  }
  std::deque<ObjectHandle>& list = pool->second;
  kelvo::GameObject* copy = nullptr;
  // Unusable entries are discarded on the way: with two destroyed copies ahead of a live one, all
  // three leave the list and the live one is used.
  while (copy == nullptr && !list.empty()) {
    copy = list.front().get();  // null for a copy destroyed elsewhere: dropped
    if (copy != nullptr && copy->isDestroying()) copy = nullptr;
    list.pop_front();
  }
  if (copy != nullptr) {
    Place(copy, parent, position, rotation);
    copy->transform()->setLocalScale(kelvo::Vector3(1, 1, 1));
    // Activated last, so the copy is already in place when it becomes active.
    copy->SetActive(true);
  } else {
    copy = NewCopy(prefab, parent);
    if (copy == nullptr) return nullptr;
    Place(copy, parent, position, rotation);
    Logger::Log("SpawnInstantiate:" + prefab->name());
    // Records of copies destroyed while handed out are dropped as the pool grows.
    std::erase_if(spawnedObjects, [](const auto& entry) { return !entry.first.alive(); });
  }
  // This record is what lets Unspawn find the right pool. A pool of 2 spawned three times
  // instantiates the third copy, and holds 3 once all are returned.
  spawnedObjects[copy->handle<kelvo::GameObject>()] = key;
  return copy;
}

kelvo::GameObject* GameObjectPool::Spawn(kelvo::GameObject* prefab, kelvo::Transform* parent,
                                         const kelvo::Vector3& position) {
  return Spawn(prefab, parent, position, kelvo::Quaternion::identity());
}

kelvo::GameObject* GameObjectPool::Spawn(kelvo::GameObject* prefab, const kelvo::Vector3& position,
                                         const kelvo::Quaternion& rotation) {
  return Spawn(prefab, nullptr, position, rotation);
}

kelvo::GameObject* GameObjectPool::Spawn(kelvo::GameObject* prefab, kelvo::Transform* parent) {
  return Spawn(prefab, parent, kelvo::Vector3(0, 0, 0), kelvo::Quaternion::identity());
}

kelvo::GameObject* GameObjectPool::Spawn(kelvo::GameObject* prefab, const kelvo::Vector3& position) {
  return Spawn(prefab, nullptr, position, kelvo::Quaternion::identity());
}

kelvo::GameObject* GameObjectPool::Spawn(kelvo::GameObject* prefab) {
  return Spawn(prefab, nullptr, kelvo::Vector3(0, 0, 0), kelvo::Quaternion::identity());
}

// Searches every pool's list, a cost Unspawn pays only for objects that have no record.
bool GameObjectPool::IsIdle(const ObjectHandle& copy) const {
  return std::any_of(pooledObjects.begin(), pooledObjects.end(), [&](const auto& pool) {
    return std::find(pool.second.begin(), pool.second.end(), copy) != pool.second.end();
  });
}

void GameObjectPool::Unspawn(kelvo::GameObject* obj) {
  if (obj == nullptr || obj->isDestroying()) return;
  const ObjectHandle copy(obj);
  auto record = spawnedObjects.find(copy);
  if (record == spawnedObjects.end()) {
    if (IsIdle(copy)) return;  // given back twice: it is parked already
    kelvo::Object::Destroy(obj);
    return;
  }
  // Copied out, because erasing the record destroys the stored handle.
  const ObjectHandle prefab = record->second;
  spawnedObjects.erase(record);
  // Returned copies join the back while Spawn takes from the front, so the one idle longest is
  // reused first.
  pooledObjects[prefab].push_back(copy);
  obj->transform()->SetParent(transform());
  // A world position, set after reparenting, so the parking place does not depend on where the
  // pool itself stands.
  obj->transform()->setPosition(kParkingPlace);
  obj->SetActive(false);
}

// Copies destroyed while idle stay in the list until Spawn reaches them, so only live handles are
// counted.
std::size_t GameObjectPool::IdleCount(kelvo::GameObject* prefab) const {
  auto pool = pooledObjects.find(ObjectHandle(prefab));
  if (pool == pooledObjects.end()) return 0;
  return static_cast<std::size_t>(
      std::count_if(pool->second.begin(), pool->second.end(), [](const ObjectHandle& h) { return h.alive(); }));
}

bool GameObjectPool::HasPool(kelvo::GameObject* prefab) const {
  return pooledObjects.contains(ObjectHandle(prefab));
}
