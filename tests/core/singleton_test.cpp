/*
 * Checks the two singleton helpers: the component kind, which lives on a game object in the scene,
 * and the plain Singleton<T>, which simply owns one object. CoroutineManager serves as the sample
 * component. In both kinds Instance() creates on first use and IsValid() only looks, so the tests
 * ask IsValid() first and after destruction. Destroying the instance empties the slot.
 */
#include <string>

#include <gtest/gtest.h>

#include "base/CoroutineManager.h"
#include "base/SingletonComponent.h"
#include "core/core_world.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"

namespace {

using core_test::CoreWorld;

class SingletonComponentTest : public CoreWorld {};

TEST_F(SingletonComponentTest, FirstUseMakesASurvivingObjectNamedAfterTheClass) {
  EXPECT_FALSE(Marlo::CoroutineManager::IsValid());
  Marlo::CoroutineManager* manager = Marlo::CoroutineManager::Instance();
  ASSERT_NE(manager, nullptr);
  EXPECT_TRUE(Marlo::CoroutineManager::IsValid());
  EXPECT_EQ(manager->gameObject()->name(), "Marlo.CoroutineManager");
  EXPECT_TRUE(manager->gameObject()->dontDestroyOnLoad());
  EXPECT_EQ(Marlo::CoroutineManager::Instance(), manager);
}

TEST_F(SingletonComponentTest, ASecondCopyDestroysItsOwnObject) {
  Marlo::CoroutineManager* first = Marlo::CoroutineManager::Instance();
  kelvo::GameObject* intruder = kelvo::GameObject::Create("Intruder");
  // A handle can still be asked whether its object is alive after destruction, which a raw pointer
  // cannot.
  const kelvo::Handle<kelvo::GameObject> intruderHandle(intruder);
  intruder->AddComponent<Marlo::CoroutineManager>();
  StepFrames(1);
  // The newcomer gives way together with its whole game object, and the first instance stays in
  // place.
  EXPECT_FALSE(intruderHandle.alive());
  EXPECT_EQ(Marlo::CoroutineManager::Instance(), first);
}

TEST_F(SingletonComponentTest, DestroyingTheInstanceClearsIt) {
  kelvo::Object::DestroyImmediate(Marlo::CoroutineManager::Instance()->gameObject());
  EXPECT_FALSE(Marlo::CoroutineManager::IsValid());
  // Stopping with no instance is harmless and makes none.
  Marlo::CoroutineManager::StopAllCoroutine();
  EXPECT_FALSE(Marlo::CoroutineManager::IsValid());
}

TEST_F(SingletonComponentTest, AnExistingComponentIsFoundInsteadOfMakingOne) {
  kelvo::GameObject* host = kelvo::GameObject::Create("Placed");
  auto* placed = host->AddComponent<Marlo::CoroutineManager>();
  // A component already in the scene is adopted, so no object with the class name appears.
  EXPECT_EQ(Marlo::CoroutineManager::Instance(), placed);
  EXPECT_EQ(kelvo::GameObject::Find("Marlo.CoroutineManager"), nullptr);
}

// Counts constructions, so the test can tell a reused object from a new one.
struct Counter {
  Counter() { ++made; }
  static inline int made = 0;
  int value = 0;
};

TEST(SingletonTest, MadeOnceOnFirstUseAndDroppedByDestroy) {
  // The count is static and survives between runs, so it starts from zero here.
  Counter::made = 0;
  EXPECT_FALSE(Singleton<Counter>::IsValid());
  Singleton<Counter>::Instance()->value = 5;
  // Create() on an existing instance must keep it: the value stays 5 and the count stays 1.
  Singleton<Counter>::Create();
  EXPECT_EQ(Singleton<Counter>::Instance()->value, 5);
  EXPECT_EQ(Counter::made, 1);
  Singleton<Counter>::Destroy();
  EXPECT_FALSE(Singleton<Counter>::IsValid());
  // A fresh object is built after Destroy(), so the 5 is gone and the count rises to 2.
  EXPECT_EQ(Singleton<Counter>::Instance()->value, 0);
  EXPECT_EQ(Counter::made, 2);
  Singleton<Counter>::Destroy();
}

}  // namespace
