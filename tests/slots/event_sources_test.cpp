// Script event registrations on the slot board, tween-event, frame
// animation, target trace and skeleton sources: each reaches the forwarding
// hook with its id and the object or value the source reports, and a source
// destroyed before its registration is removed is never touched.

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <string>
#include <vector>

#include "engine/anim/skeleton.h"
#include "engine/anim/skeleton_animation.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "slots/SlotsController.h"
#include "slots/SlotsData.h"
#include "slots/SlotsReel.h"
#include "support/engine_world.h"
#include "ui/FrameAnimPlayer.h"
#include "ui/MotionWidgets.h"
#include "ui/TweenUtil.h"
#include "ui/UIEventHandle.h"
#include "ui/UITools.h"

namespace {

using kelvo::GameObject;
using SceneObject = VantorDelegates::SceneObject;

class EventSourcesTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterSlotsComponents();
    token_ = UIEventHandle::objectHandle.Add([this](int id, const std::any& value) {
      std::string text = "?";
      if (const auto* object = std::any_cast<SceneObject>(&value)) text = object->alive() ? (*object)->name() : "nil";
      if (const auto* number = std::any_cast<int>(&value)) text = std::to_string(*number);
      heard_.push_back(std::to_string(id) + " " + text);
    });
  }
  void TearDown() override {
    UIEventHandle::objectHandle.Remove(token_);
    EngineTest::TearDown();
    UITools::UIEventHandleMap().clear();
  }

  std::uint64_t token_ = 0;
  std::vector<std::string> heard_;
};

TEST_F(EventSourcesTest, EachSourceSendsTheIdAndWhatItReports) {
  auto* reelObject = GameObject::Create("Reel");
  auto* reel = reelObject->AddComponent<SlotsReel>();
  auto* boardObject = GameObject::Create("Board");
  auto* board = boardObject->AddComponent<SlotsController>();
  auto* cell = GameObject::Create("Cell 3");
  auto* tweenObject = GameObject::Create("Tweened");
  auto* tweened = GameObject::Create("Moved");
  auto* spineObject = GameObject::Create("Spine");
  auto* spine = spineObject->AddComponent<kelvo::SkeletonAnimation>();
  auto* playerObject = GameObject::Create("Player");
  auto* player = playerObject->AddComponent<FrameAnimPlayer>();
  auto* traceObject = GameObject::Create("Trace");
  auto* trace = traceObject->AddComponent<TargetTrace>();
  kelvo::TrackEntry entry;

  struct Case {
    const char* event;
    GameObject* on;
    std::function<void()> fire;
    std::string reported;  // what follows the id
  };
  const Case cases[] = {
      {"SlotReelInit", reelObject, [&] { reel->initCallBack(cell); }, "Cell 3"},
      {"ResetSlotsBoard", reelObject, [&] { reel->resetBoardCallBack(cell); }, "Cell 3"},
      {"StartDamping", reelObject, [&] { reel->startDampingCallBack(reelObject); }, "Reel"},
      {"SlotSetSprite", reelObject, [&] { reel->onSetSprite(cell); }, "Cell 3"},
      {"InstanceSymbol", reelObject, [&] { reel->instanceSymbolCallBack(cell); }, "Cell 3"},
      {"SlotReelEndSpin", reelObject, [&] { reel->stopedCallBack(reelObject); }, "Reel"},
      {"SlotSpinEnd", boardObject, [&] { board->spinEndCallBack(); }, "Board"},
      // The tween-event component is added on registration; the tween
      // library reaches it by its method names.
      {"iTweenOnStart", tweenObject, [&] { tweenObject->GetComponent<iTweenEvent>()->OnStart(tweened); }, "Moved"},
      {"iTweenOnUpdate", tweenObject, [&] { tweenObject->GetComponent<iTweenEvent>()->OnUpdate(tweened); }, "Moved"},
      {"iTweenOnComplete", tweenObject, [&] { tweenObject->GetComponent<iTweenEvent>()->OnComplete(tweened); },
       "Moved"},
      {"SpineAnimationComplete", spineObject, [&] { spine->Complete(entry); }, "Spine"},
      {"OnFrameAnimFinish", playerObject, [&] { player->onFinishEvent(playerObject); }, "Player"},
      {"OnTraceAnimFinish", traceObject, [&] { trace->onFinish(1); }, "1"},
  };
  for (const Case& c : cases) {
    heard_.clear();
    const int id = UITools::AddEvtArg(c.on, "label", c.event);
    ASSERT_GT(id, 0) << c.event;
    c.fire();
    EXPECT_EQ(heard_, std::vector<std::string>{std::to_string(id) + " " + c.reported}) << c.event;
    UITools::DelEvtArg(id);
    heard_.clear();
    c.fire();
    EXPECT_TRUE(heard_.empty()) << c.event << ": removed, it sends nothing";
  }
}

TEST_F(EventSourcesTest, DestroyedSourcesAndHandlesAreLeftAlone) {
  GameObject* cell = GameObject::Create("Cell");
  // A reel that dies first (the same teardown): removing the registration
  // afterwards must not reach into it.
  GameObject* firstObject = GameObject::Create("First reel");
  const int first = UITools::AddEvtArg(firstObject->AddComponent<SlotsReel>()->gameObject(), "label", "SlotReelInit");
  kelvo::Object::Destroy(firstObject->GetComponent<SlotsReel>());
  StepFrames(1);
  UITools::DelEvtArg(first);
  EXPECT_EQ(UITools::UIEventHandleMap().count(first), 0u);

  // A handle that dies while its reel lives: the reel keeps no listener and
  // its next notice reaches nobody.
  GameObject* secondObject = GameObject::Create("Second reel");
  auto* second = secondObject->AddComponent<SlotsReel>();
  UITools::AddEvtArg(secondObject, "label", "SlotReelInit");
  ASSERT_FALSE(second->initCallBack.empty());
  kelvo::Object::Destroy(secondObject->GetComponent<UIEventHandle>());
  StepFrames(1);
  EXPECT_TRUE(second->initCallBack.empty());
  second->initCallBack(cell);
  EXPECT_TRUE(heard_.empty());
  EXPECT_TRUE(UITools::UIEventHandleMap().empty());
}

}  // namespace
