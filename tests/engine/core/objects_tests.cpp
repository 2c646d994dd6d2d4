/*
 * Covers object lifetime, handles, component lookups and parenting rules. Destroy marks an object
 * and removes it at the end of a frame, and a Handle is how the tests observe that without
 * touching a dead object. Lookups go through the hierarchy or the whole scene and skip inactive
 * objects unless asked otherwise. Refused operations leave the state unchanged and log an error,
 * which the tests count.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unordered_set>

#include "engine/core/player.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"
#include "engine/time/time.h"
#include "recorder.h"
#include "support/engine_world.h"
#include "support/log_capture.h"

namespace engine_core_tests {
namespace {

using kelvo::GameObject;
using kelvo::Handle;
using kelvo::Object;

class Objects : public testing_support::EngineTest {
 protected:
  Events events_;
};

struct Health : kelvo::Behaviour {
  int points = 10;
};
// A plain component, not a Behaviour. It also serves as the wrong type when a handle to a Health
// is converted.
struct Armor : kelvo::Component {};

TEST_F(Objects, DeferredDestroyKeepsTheObjectUntilFrameEnd) {
  GameObject* a = GameObject::Create("a");
  GameObject* child = GameObject::Create("child", a->transform());
  // Handles to the object, its component and its child are all taken beforehand, because
  // destroying the parent must end all three.
  Handle<GameObject> ha = a->handle<GameObject>();
  Handle<Health> health(a->AddComponent<Health>());
  Handle<GameObject> hchild(child);

  Object::Destroy(a);
  EXPECT_TRUE(ha.alive());
  // Until the frame ends the doomed object is still found by name.
  EXPECT_EQ(a, GameObject::Find("a"));
  StepFrames(1);
  EXPECT_FALSE(ha.alive());
  EXPECT_FALSE(health.alive());
  EXPECT_FALSE(hchild.alive());
  EXPECT_EQ(nullptr, ha.get());
  EXPECT_TRUE(ha == nullptr);
  EXPECT_EQ(nullptr, GameObject::Find("a"));
  // get() answers null for a dead object, whereas going through the arrow throws, so a stale
  // access cannot pass unnoticed.
  EXPECT_THROW(ha->name(), kelvo::MissingReferenceError);
}

TEST_F(Objects, DestroyWithDelayCountsScaledSeconds) {
  GameObject* a = GameObject::Create("a");
  Handle<GameObject> handle(a);
  Object::Destroy(a, 0.1f);
  kelvo::Time::setTimeScale(0.5f);
  StepFrames(9, 0.02);  // 0.09 s real, 0.045 s scaled
  EXPECT_TRUE(handle.alive());
  // Each frame adds 0.05 scaled seconds. The first brings the total to 0.095, just under the 0.1
  // delay, and the second to 0.145, which ends the object.
  StepFrames(2, 0.1);  // scaled 0.145
  EXPECT_FALSE(handle.alive());
}

TEST_F(Objects, DestroyImmediateInsideOwnHookWaitsForFrameEnd) {
  struct SelfDestruct : kelvo::Behaviour {
    int updates = 0;
    void Update() override {
      ++updates;
      // Called from a running hook, the immediate form is put off until the frame ends, so the
      // rest of Update still works on a live object.
      Object::DestroyImmediate(gameObject());
      setName("still here");  // must not touch freed memory
    }
  };
  GameObject* a = GameObject::Create("a");
  Handle<SelfDestruct> self(a->AddComponent<SelfDestruct>());
  StepFrames(1);
  EXPECT_FALSE(self.alive());
}

TEST_F(Objects, HandlesCompareAndHashByObject) {
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b");
  std::unordered_set<Handle<GameObject>> set{Handle<GameObject>(a), Handle<GameObject>(a), Handle<GameObject>(b)};
  // Two handles to the same object are equal and hash alike, so the set keeps one for a and one
  // for b.
  EXPECT_EQ(2u, set.size());
  Handle<kelvo::Component> asComponent(a->AddComponent<Health>());
  EXPECT_TRUE(asComponent.As<Health>().alive());
  // Converting to a type the object does not have gives a dead handle instead of an error.
  EXPECT_FALSE(asComponent.As<Armor>().alive());
  EXPECT_NE(a->GetInstanceID(), b->GetInstanceID());
  Handle<GameObject> empty;
  EXPECT_FALSE(empty);
  EXPECT_EQ(nullptr, empty.get());
}

TEST_F(Objects, ComponentLookups) {
  GameObject* root = GameObject::Create("root");
  GameObject* mid = GameObject::Create("mid", root->transform());
  GameObject* leaf = GameObject::Create("leaf", mid->transform());
  GameObject* hidden = GameObject::Create("hidden", root->transform());
  hidden->SetActive(false);
  Health* leafHealth = leaf->AddComponent<Health>();
  Health* hiddenHealth = hidden->AddComponent<Health>();
  Armor* armor = root->AddComponent<Armor>();

  EXPECT_EQ(leafHealth, root->GetComponentInChildren<Health>());
  // The inactive object is skipped even when the search starts on it. Passing true includes it.
  EXPECT_EQ(nullptr, hidden->GetComponentInChildren<Health>());
  EXPECT_EQ(hiddenHealth, hidden->GetComponentInChildren<Health>(true));
  // The search climbs from leaf through mid to root, and it gives the same answer when started
  // from a component.
  EXPECT_EQ(armor, leaf->GetComponentInParent<Armor>());
  EXPECT_EQ(armor, leafHealth->GetComponentInParent<Armor>());
  EXPECT_EQ(leaf->transform(), leaf->GetComponent<kelvo::Transform>());
  EXPECT_EQ(1u, root->GetComponentsInChildren<Health>().size());
  EXPECT_EQ(2u, root->GetComponentsInChildren<Health>(true).size());
  EXPECT_EQ(2u, root->GetComponents<kelvo::Component>().size());  // Transform + Armor

  EXPECT_EQ(leafHealth, kelvo::FindObjectOfType<Health>());
  EXPECT_EQ(1u, kelvo::FindObjectsOfType<Health>().size());
  EXPECT_EQ(2u, kelvo::FindObjectsOfType<Health>(true).size());
  // Counts root, mid and leaf. The inactive object is left out here as well.
  EXPECT_EQ(3u, kelvo::FindObjectsOfType<GameObject>().size());
  EXPECT_EQ(leaf, GameObject::Find("leaf"));
  // A name with slashes is followed as a path from the root, while a bare name matches at any
  // depth.
  EXPECT_EQ(leaf, GameObject::Find("root/mid/leaf"));
  EXPECT_EQ(nullptr, GameObject::Find("hidden"));
  EXPECT_EQ(nullptr, GameObject::Find("root/nope"));
}

TEST_F(Objects, TransformCannotBeDestroyed) {
  testing_support::LogCapture log;
  GameObject* a = GameObject::Create("a");
  Object::Destroy(a->transform());
  Object::DestroyImmediate(a->transform());
  StepFrames(1);
  EXPECT_EQ(a->transform(), a->GetComponent<kelvo::Transform>());
  // One error for each of the two refused calls, and the Transform stays in place.
  EXPECT_EQ(2, log.Count(kelvo::LogType::Error, "Transform"));
}

TEST_F(Objects, HookThatDestroysAnotherObjectMidPassIsSafe) {
  struct Killer : kelvo::Behaviour {
    Handle<GameObject> victim;
    // In the second frame the victim is gone, so get() passes null to DestroyImmediate, which has
    // to accept it.
    void Update() override { Object::DestroyImmediate(victim.get()); }
  };
  GameObject* killerObject = GameObject::Create("killer");
  GameObject* victim = GameObject::Create("victim");
  victim->AddComponent<Recorder>(&events_);
  killerObject->AddComponent<Killer>()->victim = Handle<GameObject>(victim);
  StepFrames(2);
  EXPECT_EQ(nullptr, GameObject::Find("victim"));
  // The victim went live after the killer, so the killer's Update runs first.
  EXPECT_THAT(WithoutFrameHooks(events_), ::testing::ElementsAre("victim:Awake", "victim:OnEnable", "victim:Start",
                                                                 "victim:OnDisable", "victim:OnDestroy"));
}

TEST_F(Objects, ParentingRefusesCycles) {
  testing_support::LogCapture log;
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b", a->transform());
  // b is already a child of a, so this would close a loop. The next line tries the shortest loop,
  // an object under itself.
  a->transform()->SetParent(b->transform());
  a->transform()->SetParent(a->transform());
  // Both refusals leave the links as they were: a stays a root and b stays its child.
  EXPECT_EQ(nullptr, a->transform()->parent());
  EXPECT_EQ(a->transform(), b->transform()->parent());
  EXPECT_EQ(2, log.Count(kelvo::LogType::Error, "SetParent"));
}

}  // namespace
}  // namespace engine_core_tests
