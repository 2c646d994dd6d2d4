/*
 * Hands out copies of template objects and takes them back, so a returned copy is reused before a
 * new one is built. A live object or a template asset is first reduced to a Source, whose key
 * selects an idle queue in pooledObjects; creating a pool and spawning both go on from there. A
 * copy spawned for a pooled template is recorded in spawnedObjects with that template's key, and
 * Unspawn reads the record to find the queue the copy returns to. ReadFields fills Pools and Awake
 * builds from it, so entries read after Awake get no startup pool.
 */
#include "res/GameObjectPool.h"

#include <algorithm>

#include "base/Logger.h"
#include "engine/assets/component_registry.h"
#include "engine/assets/instantiate.h"
#include "engine/assets/resources.h"
#include "engine/core/fields.h"
#include "engine/core/transform.h"

namespace {

// Applied with setPosition rather than setLocalPosition, so it is not an offset from the pool's
// own transform.
const kelvo::Vector3 kParkingPlace(10000, 10000, 10000);

// The parent is set first because position and rotation are local to it. Scale is left alone here;
// SpawnFrom resets it for reused copies.
void Place(kelvo::GameObject* copy, kelvo::Transform* parent, const kelvo::Vector3& position,
           const kelvo::Quaternion& rotation) {
  copy->transform()->SetParent(parent);
  copy->transform()->setLocalPosition(position);
  copy->transform()->setLocalRotation(rotation);
}

// Registering inside the initialiser of a constant means no other code has to call it; the value
// itself is not read.
const bool kRegistered = [] {
  kelvo::ComponentRegistry::Register<GameObjectPool>("GameObjectPool");
  return true;
}();

}  // namespace

// The list must not be empty. The front slot is reset and skipped by moving head_, so nothing
// shifts. With three items, two pops leave head_ 2 and size() 1; the third makes head_ equal the
// vector's size, and both go back to 0 with the capacity kept.
void GameObjectPool::IdleList::pop_front() {
  items_[head_++].reset();
  if (head_ == items_.size()) {
    items_.clear();
    head_ = 0;
  }
}

void GameObjectPool::IdleList::push_back(ObjectHandle copy) {
  // Used-up slots are reclaimed only when the next push would reallocate. With capacity 4, four
  // items and head_ 2, the two dead slots are erased, two items remain and the push fits. With
  // head_ 0 there is nothing to reclaim and the vector grows.
  if (head_ > 0 && items_.size() == items_.capacity()) {
    items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));  // room without growing
    head_ = 0;
  }
  items_.push_back(std::move(copy));
}

std::string GameObjectPool::Source::name() const {
  if (live != nullptr) return live->name();
  return asset != nullptr ? asset->name() : std::string("(none)");
}

GameObjectPool::Source GameObjectPool::FromLive(kelvo::GameObject* prefab) {
  Source source;
  // A null or dying template gives an empty Source; callers recognise it by both pointers being
  // null.
  if (prefab == nullptr || prefab->isDestroying()) return source;
  source.key = KeyHandle(prefab);
  source.live = prefab;
  return source;
}

// The Source keeps a raw pointer, so the caller's shared pointer must outlive it. CreatePool
// stores one in assets_; Spawn relies on the argument for the length of the call.
GameObjectPool::Source GameObjectPool::FromAsset(const Template& prefab) {
  Source source;
  if (!prefab || prefab->destroyed()) return source;
  source.key = KeyHandle(prefab.get());
  source.asset = prefab.get();
  return source;
}

void GameObjectPool::AddPoolItem(kelvo::GameObject* prefab, std::int32_t size) {
  const ObjectHandle key(prefab);
  // Only the template is compared: a second call with another size changes neither the entry nor
  // its pool.
  const bool known = std::any_of(Pools.begin(), Pools.end(), [&](const PoolItem& item) { return item.prefab == key; });
  if (known) return;
  Pools.emplace_back(prefab, size);
  CreatePool(prefab, size);
}

void GameObjectPool::AddPoolItem(const Template& prefab, std::int32_t size) {
  // Null has to be refused before the search, because entries for live templates carry a null
  // prefabTemplate and would count as a match.
  if (!prefab) return;
  const bool known =
      std::any_of(Pools.begin(), Pools.end(), [&](const PoolItem& item) { return item.prefabTemplate == prefab; });
  if (known) return;
  Pools.emplace_back(prefab, size);
  CreatePool(prefab, size);
}

void GameObjectPool::CreatePool(kelvo::GameObject* prefab, std::int32_t initialPoolSize) {
  CreatePoolFrom(FromLive(prefab), initialPoolSize);
}

void GameObjectPool::CreatePool(const Template& prefab, std::int32_t initialPoolSize) {
  const Source source = FromAsset(prefab);
  if (source.asset == nullptr) return;
  // Shared ownership is taken before the pool is filled, so the template outlives the caller's
  // pointer for as long as it is pooled.
  assets_.emplace(source.key, prefab);
  CreatePoolFrom(source, initialPoolSize);
}

void GameObjectPool::CreatePoolFrom(const Source& source, std::int32_t initialPoolSize) {
  if (source.live == nullptr && source.asset == nullptr) return;
  if (pooledObjects.contains(source.key)) return;
  // The entry is made even for a size of zero or less. An empty pool still makes SpawnFrom record
  // its copies, so they are parked on return instead of destroyed.
  IdleList& list = pooledObjects[source.key];
  if (initialPoolSize <= 0) return;
  while (list.size() < static_cast<std::size_t>(initialPoolSize)) {
    kelvo::GameObject* copy = NewParkedCopy(source);
    // Without this break a failing copy would loop forever, since the list would never reach the
    // wanted size.
    if (copy == nullptr) break;
    list.push_back(copy->handle<kelvo::GameObject>());
  }
}

// An inactive copy under the pool's transform. A live template is
// deactivated while it is cloned (and restored), so no copy ever wakes; a
// template asset is built under an inactive root for the same reason.
kelvo::GameObject* GameObjectPool::NewParkedCopy(const Source& source) {
  if (source.live != nullptr) {
    const bool wasActive = source.live->activeSelf();
    source.live->SetActive(false);
    kelvo::GameObject* copy = kelvo::Instantiate(source.live, transform());
    source.live->SetActive(wasActive);
    return copy;
  }
  // The staging root is made on first need, shared by all template assets, and made again if
  // something destroyed it.
  if (!staging_.alive()) {
    kelvo::GameObject* staging = kelvo::GameObject::Create("GameObjectPool staging");
    staging->SetActive(false);
    staging_ = staging->handle<kelvo::GameObject>();
  }
  kelvo::GameObject* copy = kelvo::Instantiate(*source.asset, staging_->transform());
  if (copy == nullptr) return nullptr;
  // Deactivated while still under the inactive root; moved out first, it could wake under an
  // active pool.
  copy->SetActive(false);
  copy->transform()->SetParent(transform(), false);
  return copy;
}

void GameObjectPool::CreateStartupPools() {
  // CreatePool never touches Pools, but a copy keeps the walk safe anyway.
  const std::vector<PoolItem> items = Pools;
  for (const PoolItem& item : items) {
    // prefabTemplate decides the kind of entry. A live template that is gone by now comes out of
    // its handle as null, which CreatePool ignores.
    if (item.prefabTemplate) {
      CreatePool(item.prefabTemplate, item.size);
    } else {
      CreatePool(item.prefab.get(), item.size);
    }
  }
}

// Builds straight under the final parent, without the inactive detour of NewParkedCopy, because
// this copy is for immediate use.
kelvo::GameObject* GameObjectPool::NewCopy(const Source& source, kelvo::Transform* parent) {
  if (source.live != nullptr) return kelvo::Instantiate(source.live, parent);
  return kelvo::Instantiate(*source.asset, parent);
}

kelvo::GameObject* GameObjectPool::Spawn(kelvo::GameObject* prefab, kelvo::Transform* parent,
                                         const kelvo::Vector3& position, const kelvo::Quaternion& rotation) {
  return SpawnFrom(FromLive(prefab), parent, position, rotation);
}

kelvo::GameObject* GameObjectPool::Spawn(const Template& prefab, kelvo::Transform* parent,
                                         const kelvo::Vector3& position, const kelvo::Quaternion& rotation) {
  return SpawnFrom(FromAsset(prefab), parent, position, rotation);
}

kelvo::GameObject* GameObjectPool::Spawn(const Template& prefab, kelvo::Transform* parent) {
  return SpawnFrom(FromAsset(prefab), parent, kelvo::Vector3(0, 0, 0), kelvo::Quaternion::identity());
}

kelvo::GameObject* GameObjectPool::SpawnFrom(const Source& source, kelvo::Transform* parent,
                                             const kelvo::Vector3& position, const kelvo::Quaternion& rotation) {
  if (source.live == nullptr && source.asset == nullptr) {
    Logger::Error("GameObjectPool.Spawn: the template is missing");
    return nullptr;
  }
  auto pool = pooledObjects.find(source.key);
  // A template without a pool gets a plain, unrecorded copy, which Unspawn will later destroy. The
  // log text ends in 2 here to tell this case from a pool that ran dry.
  if (pool == pooledObjects.end()) {
    kelvo::GameObject* copy = NewCopy(source, parent);
    if (copy == nullptr) return nullptr;
    Place(copy, parent, position, rotation);
    Logger::Log("SpawnInstantiate2:" + source.name());
    return copy;
  }
  IdleList& list = pool->second;
  kelvo::GameObject* copy = nullptr;
  // Dead or dying entries are dropped until a usable copy turns up or the queue is empty. The
  // pointer is read before pop_front, which resets the slot.
  while (copy == nullptr && !list.empty()) {
    copy = list.front().get();  // null for a copy destroyed elsewhere: dropped
    if (copy != nullptr && copy->isDestroying()) copy = nullptr;
    list.pop_front();
  }
  if (copy != nullptr) {
    Place(copy, parent, position, rotation);
    // A reused copy starts again at scale 1, whatever its last user left. Activation comes last,
    // so code that runs on enabling sees the final placement.
    copy->transform()->setLocalScale(kelvo::Vector3(1, 1, 1));
    copy->SetActive(true);
  } else {
    copy = NewCopy(source, parent);
    if (copy == nullptr) return nullptr;
    Place(copy, parent, position, rotation);
    Logger::Log("SpawnInstantiate:" + source.name());
    // Records of copies destroyed while handed out are dropped as the pool grows.
    std::erase_if(spawnedObjects, [](const auto& entry) { return !entry.first.alive(); });
  }
  // Reusing an extracted map node saves the allocation a new entry would need. The key can be
  // rewritten only while the node is outside the map.
  if (spareRecords_.empty()) {
    spawnedObjects[copy->handle<kelvo::GameObject>()] = source.key;
  } else {
    SpawnedMap::node_type record = std::move(spareRecords_.back());
    spareRecords_.pop_back();
    record.key() = copy->handle<kelvo::GameObject>();
    record.mapped() = source.key;
    spawnedObjects.insert(std::move(record));
  }
  return copy;
}

// The shorter forms fill in a null parent, the origin or the identity rotation and end in the same
// SpawnFrom.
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

// Scans every queue, which is affordable because Unspawn asks only when a copy has no spawn
// record.
bool GameObjectPool::IsIdle(const ObjectHandle& copy) const {
  return std::any_of(pooledObjects.begin(), pooledObjects.end(), [&](const auto& pool) {
    return std::find(pool.second.begin(), pool.second.end(), copy) != pool.second.end();
  });
}

void GameObjectPool::Unspawn(kelvo::GameObject* obj) {
  if (obj == nullptr || obj->isDestroying()) return;
  const ObjectHandle copy(obj);
  auto record = spawnedObjects.find(copy);
  // No record means the object is parked already, was spawned without a pool, or never came from
  // here; only the first case is left alone.
  if (record == spawnedObjects.end()) {
    if (IsIdle(copy)) return;  // given back twice: it is parked already
    kelvo::Object::Destroy(obj);
    return;
  }
  SpawnedMap::node_type taken = spawnedObjects.extract(record);
  // The key is copied out before the node is blanked, since it still has to pick the queue below.
  const KeyHandle prefab = taken.mapped();
  taken.key() = nullptr;  // the spare record holds no copy
  taken.mapped() = nullptr;
  spareRecords_.push_back(std::move(taken));
  pooledObjects[prefab].push_back(copy);
  obj->transform()->SetParent(transform());
  obj->transform()->setPosition(kParkingPlace);
  obj->SetActive(false);
}

std::size_t GameObjectPool::IdleCountOf(const KeyHandle& key) const {
  auto pool = pooledObjects.find(key);
  if (pool == pooledObjects.end()) return 0;
  // Counts live handles instead of using size(), which would include copies destroyed while
  // parked.
  return static_cast<std::size_t>(
      std::count_if(pool->second.begin(), pool->second.end(), [](const ObjectHandle& h) { return h.alive(); }));
}

std::size_t GameObjectPool::IdleCount(kelvo::GameObject* prefab) const { return IdleCountOf(KeyHandle(prefab)); }

std::size_t GameObjectPool::IdleCount(const Template& prefab) const {
  return prefab ? IdleCountOf(KeyHandle(prefab.get())) : 0;
}

bool GameObjectPool::HasPool(kelvo::GameObject* prefab) const { return pooledObjects.contains(KeyHandle(prefab)); }

bool GameObjectPool::HasPool(const Template& prefab) const {
  return prefab && pooledObjects.contains(KeyHandle(prefab.get()));
}

void GameObjectPool::ReadFields(const kelvo::Fields& fields) {
  const nlohmann::json* pools = fields.Get("Pools");
  if (pools == nullptr) return;
  if (!pools->is_array()) {
    Logger::Warning(fields.where() + ": \"Pools\" is not a list");
    return;
  }
  for (const nlohmann::json& item : *pools) {
    // Gives null for a missing key and for an entry that is not an object, so both end in the same
    // warning.
    const auto member = [&item](const char* key) -> const nlohmann::json* {
      if (!item.is_object()) return nullptr;
      auto found = item.find(key);
      return found == item.end() ? nullptr : &*found;
    };
    const nlohmann::json* prefab = member("prefab");
    const nlohmann::json* asset =
        prefab != nullptr && prefab->is_object() && prefab->contains("asset") ? &prefab->at("asset") : nullptr;
    const std::string path = asset != nullptr && asset->is_string() ? asset->get<std::string>() : std::string();
    const nlohmann::json* sizeValue = member("size");
    // -1 stands for a missing or non-integer size and is refused below: 12.5 gives -1, while 0 is
    // accepted and makes an empty pool.
    const int size = sizeValue != nullptr && sizeValue->is_number_integer() ? sizeValue->get<int>() : -1;
    Template loaded = path.empty() ? nullptr : kelvo::Resources::Load<kelvo::ObjectTemplate>(path);
    if (!loaded || size < 0) {
      Logger::Warning(fields.where() + ": a pool entry needs {\"prefab\": {\"asset\": path}, \"size\": n >= 0}" +
                      (path.empty() ? std::string() : " (\"" + path.substr(0, 60) + "\" does not load)"));
      // One bad entry is skipped; the rest of the list is still read.
      continue;
    }
    Pools.emplace_back(std::move(loaded), size);
  }
}

void GameObjectPool::Awake() { CreateStartupPools(); }

void GameObjectPool::OnDestroy() {
  // The staging root was created without a parent, so it would not go away along with the pool's
  // own object.
  if (kelvo::GameObject* staging = staging_.get()) kelvo::Object::Destroy(staging);
}
