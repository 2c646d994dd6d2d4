#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/component_registry.h"
#include "engine/assets/instantiate.h"
#include "engine/assets/resources.h"
#include "engine/core/fields.h"
#include "engine/core/transform.h"
#include "res/GameObjectPool.h"
#include "support/engine_world.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace res_tests {
namespace {

using kelvo::GameObject;
using kelvo::Handle;
using kelvo::LogType;
using kelvo::Vector3;

class GameObjectPoolTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    pool = GameObject::Create("Pool")->AddComponent<GameObjectPool>();
    cell = GameObject::Create("Cell");
    // The child lets a test see that a spawned copy holds the whole template and not just its
    // root.
    GameObject::Create("Icon", cell->transform());
    reel = GameObject::Create("Reel");
  }
  // Copies parked under the pool's transform that are still there.
  int ParkedChildren() const { return pool->transform()->childCount(); }

  GameObjectPool* pool = nullptr;
  GameObject* cell = nullptr;
  GameObject* reel = nullptr;
};

TEST_F(GameObjectPoolTest, APoolStartsWithInactiveCopiesAndTheTemplateKeepsItsState) {
  for (bool templateActive : {true, false}) {
    SCOPED_TRACE(templateActive);
    GameObject* symbol = GameObject::Create(templateActive ? "On" : "Off");
    symbol->SetActive(templateActive);
    pool->CreatePool(symbol, 3);
    EXPECT_EQ(symbol->activeSelf(), templateActive);
    EXPECT_EQ(pool->IdleCount(symbol), 3u);
  }
  // Two templates with three copies each, all parked under the same transform.
  ASSERT_EQ(ParkedChildren(), 6);
  for (int i = 0; i < ParkedChildren(); ++i) {
    GameObject* copy = pool->transform()->GetChild(i)->gameObject();
    EXPECT_FALSE(copy->activeSelf()) << copy->name();
  }
  // A pool of size 0 still counts as a pool: the template is known although no copy is idle.
  pool->CreatePool(cell, 0);
  EXPECT_TRUE(pool->HasPool(cell));
  EXPECT_EQ(pool->IdleCount(cell), 0u);
  pool->CreatePool(nullptr, 3);  // nothing happens
  EXPECT_EQ(ParkedChildren(), 6);
}

TEST_F(GameObjectPoolTest, SpawnTakesTheOldestIdleCopyAndUnspawnParksIt) {
  pool->CreatePool(cell, 2);
  // A handle can be asked whether its object is still alive, which a plain pointer cannot tell
  // after a destroy.
  const Handle<GameObject> oldest(pool->transform()->GetChild(0)->gameObject());
  testing_support::LogCapture log;

  const kelvo::Quaternion turned = kelvo::Quaternion::Euler(0, 0, 90);
  GameObject* a = pool->Spawn(cell, reel->transform(), Vector3(1, 2, 0), turned);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, oldest.get());
  EXPECT_TRUE(a->activeSelf());
  EXPECT_EQ(a->transform()->parent(), reel->transform());
  EXPECT_EQ(a->transform()->localPosition(), Vector3(1, 2, 0));
  EXPECT_EQ(a->transform()->localScale(), Vector3(1, 1, 1));
  EXPECT_NEAR(a->transform()->localEulerAngles().z, 90.0f, 1e-3);
  EXPECT_EQ(a->transform()->childCount(), 1) << "a copy of the whole template";
  EXPECT_EQ(pool->IdleCount(cell), 1u);

  pool->Unspawn(a);
  EXPECT_FALSE(a->activeSelf());
  EXPECT_EQ(a->transform()->parent(), pool->transform());
  EXPECT_EQ(a->transform()->position(), Vector3(10000, 10000, 10000));
  EXPECT_EQ(pool->IdleCount(cell), 2u);

  pool->Unspawn(a);  // given back twice: harmless
  // Had the second Unspawn destroyed the copy, it would only show after a frame; had it queued the
  // copy twice, the count would be 3.
  StepFrames(1);
  ASSERT_TRUE(oldest.alive());
  EXPECT_EQ(pool->IdleCount(cell), 2u);

  // The returned copy went to the back: the other idle one comes first.
  GameObject* b = pool->Spawn(cell);
  EXPECT_NE(b, a);
  // After the return the idle order was the other copy, then a, so the second spawn reaches a.
  // Without a parent argument it leaves the pool's transform for the scene root.
  EXPECT_EQ(pool->Spawn(cell, Vector3(5, 0, 0)), a);
  EXPECT_EQ(a->transform()->parent(), nullptr);
  EXPECT_EQ(a->transform()->localPosition(), Vector3(5, 0, 0));
  EXPECT_FALSE(log.Contains("SpawnInstantiate")) << log.Dump();
}

TEST_F(GameObjectPoolTest, AnExhaustedPoolGrowsAndTakesTheNewCopyBack) {
  pool->CreatePool(cell, 1);
  testing_support::LogCapture log;
  GameObject* first = pool->Spawn(cell, reel->transform());
  GameObject* extra = pool->Spawn(cell, reel->transform(), Vector3(0, -1, 0));
  ASSERT_NE(extra, nullptr);
  EXPECT_NE(extra, first);
  // The pool held one copy, so just the second spawn had to make one.
  EXPECT_EQ(log.Count("SpawnInstantiate:Cell"), 1) << log.Dump();
  EXPECT_EQ(extra->transform()->parent(), reel->transform());
  EXPECT_EQ(extra->transform()->localPosition(), Vector3(0, -1, 0));
  EXPECT_TRUE(extra->activeSelf());

  pool->Unspawn(extra);
  pool->Unspawn(first);
  StepFrames(1);
  // The pool has grown from one copy to two, since the extra copy is kept like the first.
  EXPECT_EQ(pool->IdleCount(cell), 2u);
  pool->Spawn(cell);
  pool->Spawn(cell);
  EXPECT_EQ(log.Count("SpawnInstantiate:Cell"), 1) << "both copies came back from the pool";
}

TEST_F(GameObjectPoolTest, CopiesDestroyedElsewhereAreSkipped) {
  pool->CreatePool(cell, 2);
  GameObject* doomed = pool->transform()->GetChild(0)->gameObject();
  const Handle<GameObject> survivor(pool->transform()->GetChild(1)->gameObject());
  kelvo::Object::Destroy(doomed);
  StepFrames(1);
  EXPECT_EQ(pool->IdleCount(cell), 1u);
  testing_support::LogCapture log;
  // The destroyed copy stood first in line; the spawn passes over it and takes the next one
  // without making a new copy.
  EXPECT_EQ(pool->Spawn(cell), survivor.get());
  EXPECT_FALSE(log.Contains("SpawnInstantiate")) << log.Dump();

  // A handed-out copy destroyed elsewhere, then given back: nothing to do.
  GameObject* out = survivor.get();
  kelvo::Object::Destroy(out);
  StepFrames(1);
  EXPECT_FALSE(survivor.alive());
  GameObject* fresh = pool->Spawn(cell);
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(log.Contains("SpawnInstantiate:Cell"));
}

TEST_F(GameObjectPoolTest, ObjectsFromNoPoolAreDestroyedWhenGivenBack) {
  testing_support::LogCapture log;
  // No CreatePool was called for the cell, yet the spawn still answers a placed copy. It belongs
  // to no pool, so Unspawn treats it like the stranger below.
  GameObject* loose = pool->Spawn(cell, reel->transform(), Vector3(3, 0, 0));
  ASSERT_NE(loose, nullptr);
  EXPECT_TRUE(log.Contains(LogType::Log, "SpawnInstantiate2:Cell")) << log.Dump();
  EXPECT_EQ(loose->transform()->parent(), reel->transform());
  EXPECT_EQ(loose->transform()->localPosition(), Vector3(3, 0, 0));
  const Handle<GameObject> looseHandle(loose);
  const Handle<GameObject> stranger(GameObject::Create("Stranger"));
  pool->Unspawn(loose);
  pool->Unspawn(stranger.get());
  EXPECT_TRUE(looseHandle.alive()) << "destroyed at the end of the frame";
  StepFrames(1);
  EXPECT_FALSE(looseHandle.alive());
  EXPECT_FALSE(stranger.alive());
  EXPECT_FALSE(pool->HasPool(cell));
}

TEST_F(GameObjectPoolTest, TemplatesRegisterOnceAndStartupPoolsFollowTheList) {
  pool->AddPoolItem(cell, 2);
  // The second registration is ignored whole: neither the listed size nor the number of copies
  // goes from 2 to 5.
  pool->AddPoolItem(cell, 5);
  ASSERT_EQ(pool->Pools.size(), 1u);
  EXPECT_EQ(pool->Pools[0].size, 2);
  EXPECT_EQ(pool->IdleCount(cell), 2u);

  GameObject* other = GameObject::Create("Other");
  // Written straight to the list, this entry has no copies until CreateStartupPools goes through
  // it.
  pool->Pools.emplace_back(other, 4);
  pool->CreateStartupPools();
  EXPECT_EQ(pool->IdleCount(cell), 2u) << "an existing pool is left as it is";
  EXPECT_EQ(pool->IdleCount(other), 4u);
}

TEST_F(GameObjectPoolTest, AMissingTemplateSpawnsNothing) {
  const Handle<GameObject> gone(GameObject::Create("Gone"));
  pool->CreatePool(gone.get(), 1);
  kelvo::Object::Destroy(gone.get());
  StepFrames(1);
  testing_support::LogCapture log;
  EXPECT_EQ(pool->Spawn(nullptr), nullptr);
  EXPECT_EQ(pool->Spawn(gone.get(), reel->transform()), nullptr);
  EXPECT_EQ(log.Count(LogType::Error, "GameObjectPool.Spawn: the template is missing"), 2) << log.Dump();
  const int parked = pool->transform()->childCount();
  pool->Unspawn(nullptr);  // nothing: no copy parked or destroyed, no line
  StepFrames(1);
  EXPECT_EQ(pool->transform()->childCount(), parked);
  EXPECT_EQ(log.lines().size(), 2u) << log.Dump();
}

// A template node with a pool of "Slots/Cell" copies, and that cell: its
// component refers to the cell's own child.
class PoolFromTemplateTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    std::filesystem::create_directories(dir_.path() / "Slots");
    std::ofstream(dir_.path() / "Slots" / "Cell.json")
        << R"({"name": "Cell", "components": [{"type": "PoolProbe", "part": {"ref": "icon"}}],
               "children": [{"name": "Icon", "id": "icon"}]})";
    kelvo::ComponentRegistry::Register<PoolProbe>("PoolProbe");
    kelvo::Resources::SetRoot(dir_.path());
  }
  void TearDown() override {
    EngineTest::TearDown();
    kelvo::Resources::SetRoot({});
  }
  // Remembers the part its template refers to.
  class PoolProbe : public kelvo::Behaviour {
   public:
    kelvo::Handle<GameObject> part;
    void ReadFields(const kelvo::Fields& fields) override {
      if (GameObject* object = fields.Ref("part")) part = object->handle<GameObject>();
    }
  };
  testing_support::TempDir dir_;
};

TEST_F(PoolFromTemplateTest, APoolReadFromATemplateFillsAtWakeAndEachCopyRefersToItsOwnParts) {
  testing_support::LogCapture log;
  GameObject* holder =
      kelvo::Instantiate(nlohmann::json{{"name", "Board"},
                                        {"components",
                                         {{{"type", "GameObjectPool"},
                                           {"Pools",
                                            {{{"prefab", {{"asset", "Slots/Cell"}}}, {"size", 3}},
                                             {{"prefab", {{"asset", "Slots/Missing"}}}, {"size", 2}}}}}}}});
  ASSERT_NE(holder, nullptr);
  auto* pool = holder->GetComponent<GameObjectPool>();
  ASSERT_NE(pool, nullptr) << "the pool component is known to templates";
  ASSERT_EQ(pool->Pools.size(), 1u);
  EXPECT_TRUE(log.Contains("does not load")) << "the entry whose template is missing is reported";
  const auto cellTemplate = pool->Pools[0].prefabTemplate;
  EXPECT_EQ(pool->IdleCount(cellTemplate), 3u) << "CreateStartupPools ran when the pool woke";
  GameObject* reel = GameObject::Create("Reel");
  GameObject* a = pool->Spawn(cellTemplate, reel->transform());
  GameObject* b = pool->Spawn(cellTemplate, reel->transform());
  ASSERT_TRUE(a && b);
  for (GameObject* copy : {a, b}) {
    auto* probe = copy->GetComponent<PoolProbe>();
    ASSERT_NE(probe, nullptr);
    ASSERT_TRUE(probe->part.alive());
    EXPECT_EQ(probe->part->transform()->parent(), copy->transform()) << "the reference points into this copy";
    EXPECT_TRUE(copy->activeSelf());
  }
  EXPECT_FALSE(log.Contains("SpawnInstantiate"));
}

}  // namespace
}  // namespace res_tests
