/*
 * Checks when the engine calls a behaviour's hooks as objects are created, activated, reparented,
 * stepped, destroyed or reset. The tests attach recorders that append lines to one list in the
 * fixture, then drive the engine by direct calls or by stepping frames. Taking the list also
 * empties it, so an expectation covers just what happened since the previous take. Exact order
 * matters in these comparisons, and a take placed before an action serves to discard the setup's
 * own events.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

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
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class Lifecycle : public testing_support::EngineTest {
 protected:
  // The recorder keeps a raw pointer to the fixture's list, so the list has to outlive the object
  // it is attached to.
  Recorder* Add(GameObject* object) { return object->AddComponent<Recorder>(&events_); }
  // Swapping in an empty list returns the events so far and starts a new batch in one step.
  Events Take() { return std::exchange(events_, {}); }
  Events events_;  // in the fixture: objects left at TearDown still report
};

TEST_F(Lifecycle, AwakeAndEnableRunInsideAddComponentStartBeforeFirstUpdate) {
  GameObject* a = GameObject::Create("a");
  Add(a);
  EXPECT_THAT(Take(), ElementsAre("a:Awake", "a:OnEnable"));
  // The step equals the 0.02 s fixed step, so one FixedUpdate runs, between Start and Update.
  StepFrames(1, 0.02);
  EXPECT_THAT(Take(), ElementsAre("a:Start", "a:FixedUpdate", "a:Update", "a:LateUpdate"));
  StepFrames(1, 0.01);  // under a fixed step: no FixedUpdate this frame
  EXPECT_THAT(Take(), ElementsAre("a:Update", "a:LateUpdate"));
}

TEST_F(Lifecycle, InactiveParentDefersAwakeUntilFirstActivation) {
  GameObject* parent = GameObject::Create("p");
  parent->SetActive(false);
  // The child's own flag stays on while its parent is off, which is why activeSelf and
  // activeInHierarchy differ below.
  GameObject* child = GameObject::Create("c", parent->transform());
  Add(child);
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
  StepFrames(2);
  EXPECT_THAT(Take(), IsEmpty());

  parent->SetActive(true);
  EXPECT_THAT(Take(), ElementsAre("c:Awake", "c:OnEnable"));
  // Nothing has been stepped since the first activation, so Start is still pending; toggling the
  // parent neither loses it nor repeats it.
  parent->SetActive(false);
  parent->SetActive(true);
  EXPECT_THAT(Take(), ElementsAre("c:OnDisable", "c:OnEnable"));  // Awake only once
  StepFrames(1);
  EXPECT_THAT(WithoutFrameHooks(Take()), ElementsAre("c:Start"));
}

TEST_F(Lifecycle, DisabledBehaviourAwakesButIsNotEnabledOrUpdated) {
  GameObject* a = GameObject::Create("a");
  a->SetActive(false);
  Recorder* r = Add(a);
  // Disabling before the first activation separates the two conditions: Awake depends on the
  // object being active, while OnEnable also needs the behaviour to be enabled.
  r->setEnabled(false);
  a->SetActive(true);
  EXPECT_THAT(Take(), ElementsAre("a:Awake"));
  StepFrames(1);
  EXPECT_THAT(Take(), IsEmpty());
  r->setEnabled(true);
  // Start was held back while the behaviour was disabled and comes in the first frame after
  // enabling.
  StepFrames(1);
  EXPECT_THAT(WithoutFrameHooks(Take()), ElementsAre("a:OnEnable", "a:Start"));
  r->setEnabled(false);
  EXPECT_THAT(Take(), ElementsAre("a:OnDisable"));
  EXPECT_FALSE(r->isActiveAndEnabled());
}

TEST_F(Lifecycle, ActivationWalksTheHierarchyParentsFirstAndOnlyChanges) {
  GameObject* root = GameObject::Create("root");
  root->SetActive(false);
  GameObject* a = GameObject::Create("a", root->transform());
  GameObject* b = GameObject::Create("b", a->transform());
  GameObject* off = GameObject::Create("off", root->transform());
  off->SetActive(false);
  // With the root inactive none of the four is active in the hierarchy, so adding recorders runs
  // no hook.
  for (GameObject* o : {root, a, b, off}) Add(o);
  EXPECT_THAT(Take(), IsEmpty());

  root->SetActive(true);
  // An object gets both Awake and OnEnable before its child gets either. The object named off is
  // missing because its own flag is still false.
  EXPECT_THAT(Take(), ElementsAre("root:Awake", "root:OnEnable", "a:Awake", "a:OnEnable", "b:Awake", "b:OnEnable"));
  a->SetActive(false);
  EXPECT_THAT(Take(), ElementsAre("a:OnDisable", "b:OnDisable"));
  root->SetActive(false);  // a's subtree is already off: only root changes
  EXPECT_THAT(Take(), ElementsAre("root:OnDisable"));
  a->SetActive(true);  // parent still off: nothing runs
  EXPECT_THAT(Take(), IsEmpty());
  root->SetActive(true);
  // The second activation brings OnEnable without Awake, and it includes a, whose flag was set
  // while the root was off.
  EXPECT_THAT(Take(), ElementsAre("root:OnEnable", "a:OnEnable", "b:OnEnable"));
}

TEST_F(Lifecycle, ReparentingUnderAnInactiveObjectDisables) {
  GameObject* off = GameObject::Create("off");
  off->SetActive(false);
  GameObject* a = GameObject::Create("a");
  Add(a);
  Take();
  a->transform()->SetParent(off->transform());
  EXPECT_THAT(Take(), ElementsAre("a:OnDisable"));
  // A null parent makes the object a root again, so it no longer inherits the inactive state.
  a->transform()->SetParent(nullptr);
  EXPECT_THAT(Take(), ElementsAre("a:OnEnable"));
}

TEST_F(Lifecycle, DestroyRunsDisableThenDestroyAtFrameEnd) {
  GameObject* parent = GameObject::Create("p");
  GameObject* child = GameObject::Create("c", parent->transform());
  Add(parent);
  Add(child);
  StepFrames(1);
  Take();
  // Destroy only schedules the removal. The hooks come during the next stepped frame, whereas
  // DestroyImmediate in the tests below runs them before it returns.
  kelvo::Object::Destroy(parent);
  EXPECT_THAT(Take(), IsEmpty());
  StepFrames(1);
  // The whole subtree is disabled before the first OnDestroy, with the parent ahead of the child
  // in both passes.
  EXPECT_THAT(WithoutFrameHooks(Take()), ElementsAre("p:OnDisable", "c:OnDisable", "p:OnDestroy", "c:OnDestroy"));
}

TEST_F(Lifecycle, NeverActivatedObjectsStillGetOnDestroyOnly) {
  GameObject* off = GameObject::Create("off");
  off->SetActive(false);
  Add(off);
  kelvo::Object::DestroyImmediate(off);
  // Awake and OnEnable never ran here, so there is no OnDisable to pair with, yet OnDestroy is
  // still delivered.
  EXPECT_THAT(Take(), ElementsAre("off:OnDestroy"));
}

TEST_F(Lifecycle, DestroyingAComponentLeavesTheObject) {
  GameObject* a = GameObject::Create("a");
  Recorder* r = Add(a);
  Take();
  kelvo::Object::DestroyImmediate(r);
  EXPECT_THAT(Take(), ElementsAre("a:OnDisable", "a:OnDestroy"));
  EXPECT_EQ(nullptr, a->GetComponent<Recorder>());
  StepFrames(1);
  EXPECT_THAT(Take(), IsEmpty());
}

TEST_F(Lifecycle, ObjectCreatedDuringUpdateStartsNextFrame) {
  struct Spawner : kelvo::Behaviour {
    Events* events;
    bool spawned = false;
    explicit Spawner(Events* e) : events(e) {}
    void Update() override {
      if (spawned) return;
      // Without this flag the second stepped frame would spawn another object and add its events
      // to the expected list.
      spawned = true;
      GameObject::Create("late")->AddComponent<Recorder>(events);
    }
  };
  GameObject::Create("spawner")->AddComponent<Spawner>(&events_);
  StepFrames(1);
  // Awake and OnEnable run inside AddComponent, even in the middle of Update. Start and the frame
  // hooks wait, so the new object does not join the frame that made it.
  EXPECT_THAT(Take(), ElementsAre("late:Awake", "late:OnEnable"));
  StepFrames(1);
  EXPECT_THAT(Take(), ElementsAre("late:Start", "late:FixedUpdate", "late:Update", "late:LateUpdate"));
}

TEST_F(Lifecycle, FixedStepsFollowScaledTime) {
  struct Case {
    double dt;
    float scale;
    int frames;
    int fixedSteps;
  };
  // The expected count is frames * dt * scale / 0.02. For dt 0.05 the first frame runs 2 steps and
  // carries 0.01 s over; the second then has 0.06 s and runs 3, giving 5. A scale of 0 adds no
  // scaled time, so no step runs.
  for (const Case& c : {Case{0.02, 1.0f, 5, 5}, Case{0.05, 1.0f, 2, 5}, Case{0.02, 0.5f, 4, 2}, Case{0.02, 0.0f, 3, 0},
                        Case{0.01, 1.0f, 4, 2}}) {
    // Reset also puts the time scale back to 1, so it has to come before the case sets its own. It
    // destroys the previous case's object too, whose events the later take discards.
    kelvo::Player::Reset();
    GameObject* a = GameObject::Create("a");
    Add(a);
    kelvo::Time::setTimeScale(c.scale);
    Take();
    StepFrames(c.frames, c.dt);
    int fixed = 0;
    for (const std::string& e : Take()) fixed += e == "a:FixedUpdate";
    EXPECT_EQ(c.fixedSteps, fixed) << "dt " << c.dt << " scale " << c.scale;
  }
}

TEST_F(Lifecycle, ExceptionsInHooksAreLoggedAndTheFrameGoesOn) {
  struct Thrower : kelvo::Behaviour {
    void Awake() override { throw std::runtime_error("awake broke"); }
    void Update() override { throw std::runtime_error("update broke"); }
  };
  testing_support::LogCapture log;
  GameObject* a = GameObject::Create("a");
  // Awake throws inside AddComponent, which logs it instead of passing it on. The behaviour stays
  // in use: its Update still runs, and throws, in both frames.
  a->AddComponent<Thrower>();
  Add(a);  // a later component still works
  StepFrames(2);
  EXPECT_EQ(1, log.Count(kelvo::LogType::Exception, "awake broke"));
  EXPECT_EQ(2, log.Count(kelvo::LogType::Exception, "update broke"));
  EXPECT_THAT(WithoutFrameHooks(Take()), ElementsAre("a:Awake", "a:OnEnable", "a:Start"));
}

TEST_F(Lifecycle, ApplicationNoticesReachEveryBehaviourOfLoadedScenes) {
  GameObject* a = GameObject::Create("a");
  GameObject* off = GameObject::Create("off");
  off->SetActive(false);
  Add(a);
  Add(off);
  GameObject* kept = GameObject::Create("kept");
  Add(kept);
  kelvo::DontDestroyOnLoad(kept);
  Take();
  kelvo::Player::SendApplicationPause(true);
  kelvo::Player::SendApplicationFocus(false);
  kelvo::Player::SendApplicationQuit();
  // Inactive objects are told as well. Objects of the active scene come first in creation order,
  // then those kept across loads.
  EXPECT_THAT(Take(), ElementsAre("a:Pause(true)", "off:Pause(true)", "kept:Pause(true)", "a:Focus(false)",
                                  "off:Focus(false)", "kept:Focus(false)", "a:Quit", "off:Quit", "kept:Quit"));
}

TEST_F(Lifecycle, ResetDestroysEverythingWithHooks) {
  Add(GameObject::Create("a"));
  Take();
  kelvo::Player::Reset();
  EXPECT_THAT(Take(), ElementsAre("a:OnDisable", "a:OnDestroy"));
  EXPECT_EQ(0, kelvo::SceneManager::GetActiveScene().rootCount());
  EXPECT_EQ(0, kelvo::Time::frameCount());
}

}  // namespace
}  // namespace engine_core_tests
