/*
 * Runs counting labels, homing flyers and followers frame by frame with chosen time steps and
 * checks where they stand after each stretch. Counts start through UITools and live in a component
 * on the label, which writes the text and goes away after finishing. Flyers report through
 * onFinish, and the fixture collects the codes in order: 1 for the near notice, 0 for the end.
 * Most expected values follow from simple proportion, so a change of curve or rounding shows up
 * here.
 */
#include "ui/MotionWidgets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/transform.h"
#include "support/log_capture.h"
#include "toolkit/UILabel.h"
#include "ui/UITools.h"
#include "ui/effect_world.h"

namespace ui_test {
namespace {

using kelvo::GameObject;
using kelvo::Vector3;

// Starts a second count in LateUpdate of the frame the first one ends, while
// the finished component still sits on the object.
class SecondCount : public kelvo::Behaviour {
 public:
  kelvo::gui::UILabel* label = nullptr;
  bool started = false;
  bool sawDying = false;

 protected:
  void LateUpdate() override {
    // Waits for "10", the goal of the first count, and then acts only once, since the flag stays
    // set.
    if (started || label->text() != "10") return;
    started = true;
    // Looked up before the new count starts, to prove that the old component is finished but still
    // attached at this moment.
    auto* dying = label->GetComponent<NumberLabelChange>();
    sawDying = dying != nullptr && dying->finished();
    UITools::NumLabelChange(label->gameObject(), 50, 1);
  }
};

class CountingLabelTest : public EffectWorld {
 protected:
  kelvo::gui::UILabel* Label(const std::string& text) {
    auto* label = Child("count")->AddComponent<kelvo::gui::UILabel>();
    label->setText(text);
    return label;
  }
};

// The count is linear: after 0.5 s of 2 the label shows 100 + 400 * 0.25 = 200.
TEST_F(CountingLabelTest, CountsUpInWholeNumbersEndsExactlyAndGoesAway) {
  kelvo::gui::UILabel* label = Label("100");
  UITools::NumLabelChange(label->gameObject(), 500, 2);
  // Starting a count leaves the text alone until a frame has run.
  EXPECT_EQ(label->text(), "100");
  std::vector<int> shown;
  for (int i = 0; i < 20; ++i) {
    StepFrames(1, 0.1);
    shown.push_back(std::stoi(label->text()));
  }
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
  EXPECT_EQ(shown[4], 200);  // 0.5 s of 2: a quarter of the way
  // Index 18 is 1.9 s in. The step after it is left unchecked, since twenty additions of 0.1 may
  // land on either side of 2 s.
  EXPECT_LT(shown[18], 500);
  StepFrames(1, 0.1);  // past 2 s
  EXPECT_EQ(label->text(), "500");
  // The finished component is removed by the following frame, so another count then gets a new
  // one.
  StepFrames(1);
  EXPECT_EQ(label->GetComponent<NumberLabelChange>(), nullptr);
  UITools::NumLabelChange(label->gameObject(), 600, 1);
  EXPECT_NE(label->GetComponent<NumberLabelChange>(), nullptr);  // a new one
}

// A count started while the finished component still waits for removal must not vanish with it.
// The 0.1 s frame is longer than the 0.05 s count, so the first one ends in that single frame.
TEST_F(CountingLabelTest, ASecondCountInTheFrameTheFirstEndsTakesOver) {
  kelvo::gui::UILabel* label = Label("0");
  UITools::NumLabelChange(label->gameObject(), 10, 0.05f);
  auto* second = GameObject::Create("script")->AddComponent<SecondCount>();
  second->label = label;
  StepFrames(1, 0.1);
  EXPECT_EQ(label->text(), "10");
  ASSERT_TRUE(second->started);
  EXPECT_TRUE(second->sawDying);
  // Half of the second count: 10 + 40 * 0.5 = 30. Six more steps take it past its 1 s and it ends
  // on exactly 50.
  StepFrames(5, 0.1);
  EXPECT_EQ(label->text(), "30");
  StepFrames(6, 0.1);
  EXPECT_EQ(label->text(), "50");
}

TEST_F(CountingLabelTest, StopNoTimeAndTextThatIsNoNumber) {
  kelvo::gui::UILabel* label = Label("7");
  UITools::NumLabelChange(label->gameObject(), 100, 0);  // no time: nothing
  StepFrames(2);
  EXPECT_EQ(label->text(), "7");
  // A count with no time still attaches the component but leaves it idle, and it can be started
  // directly with ChangeNum.
  auto* counter = label->GetComponent<NumberLabelChange>();
  ASSERT_NE(counter, nullptr);
  EXPECT_FALSE(counter->isChanging);
  ASSERT_TRUE(counter->ChangeNum(107, 1));
  StepFrames(5, 0.1);
  counter->StopChange();
  const std::string held = label->text();
  StepFrames(10, 0.1);
  EXPECT_EQ(label->text(), held);
  // Stopped after 0.5 s of 1, the label keeps 7 + 100 * 0.5 = 57 and does not jump to the goal of
  // 107.
  EXPECT_EQ(held, "57");

  testing_support::LogCapture log;
  // The start value is read from the label, so text that is no whole number makes ChangeNum log an
  // error, return false and stay idle.
  label->setText("1,5");
  EXPECT_FALSE(counter->ChangeNum(9, 1));
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "not a whole number"));
  EXPECT_FALSE(counter->isChanging);
}

class HomingTest : public EffectWorld {
 protected:
  // Creates a coin and sends it from one point to another. The callback is added before Trace, so
  // no code can be missed.
  TargetTrace* Flyer(Vector3 from, Vector3 to, bool autoDestroy = false) {
    start = GameObject::Create("start");
    start->transform()->setPosition(from);
    target = GameObject::Create("target");
    target->transform()->setPosition(to);
    GameObject* coin = GameObject::Create("coin");
    auto* trace = coin->AddComponent<TargetTrace>();
    trace->onFinish.Add([this](int code) { calls.push_back(code); });
    trace->Trace(start->transform(), target->transform(), autoDestroy);
    return trace;
  }
  GameObject* start = nullptr;
  GameObject* target = nullptr;
  std::vector<int> calls;
};

TEST_F(HomingTest, AFlightGivesTheNearNoticeThenFinishes) {
  TargetTrace* trace = Flyer({0, 0, 0}, {1, -2, 0});
  GameObject* coin = trace->gameObject();
  EXPECT_EQ(trace->mDirect, 1);  // a target below 0 is aimed at from above
  StepFrames(1, 0.02);
  // After one frame the aim point lies above the target and in front of it on z, so the coin flies
  // a curve and not a straight line.
  EXPECT_GT(trace->mTargetPos.y, -2.0f);
  EXPECT_LT(trace->mTargetPos.z, 0.0f);
  // The limit of 500 frames, 10 s of flight, turns a coin that never arrives into a failure
  // instead of an endless loop.
  for (int i = 0; i < 500 && coin->activeSelf(); ++i) StepFrames(1, 0.02);
  EXPECT_EQ(calls, (std::vector<int>{1, 0}));
  // Without automatic destruction the coin is only switched off, which is why it can still be
  // examined here.
  EXPECT_FALSE(coin->activeSelf());
  EXPECT_LE(kelvo::Vector3::Distance(coin->transform()->position(), target->transform()->position()), 0.5f);
}

TEST_F(HomingTest, AStepThatPassesTheTargetStillArrives) {
  TargetTrace* trace = Flyer({0, 0, 0}, {0, 2, 0});
  EXPECT_EQ(trace->mDirect, -1);
  trace->aSpeed = 3;  // the speed triples every step: steps jump far past
  // Traced again so that the flight starts over with the new speed factor, this time with
  // automatic destruction. The loop therefore watches the collected codes and does not touch the
  // coin, which may be gone.
  trace->Trace(start->transform(), target->transform(), true);
  for (int i = 0; i < 200 && calls.size() < 2; ++i) StepFrames(1, 0.02);
  EXPECT_EQ(calls, (std::vector<int>{1, 0}));
}

TEST_F(HomingTest, ALostTargetFinishesAtOnceAndAnAutoDestroyedFlyerGoes) {
  TargetTrace* trace = Flyer({0, 0, 0}, {5, 5, 0}, true);
  // A handle, because the coin is destroyed during the test and a plain pointer could not tell.
  kelvo::Handle<GameObject> coin = trace->gameObject()->handle<GameObject>();
  StepFrames(2, 0.02);
  kelvo::Object::Destroy(target);
  StepFrames(2, 0.02);
  // Losing the target gives the finish code alone, with no near notice before it.
  EXPECT_EQ(calls, std::vector<int>{0});
  EXPECT_FALSE(coin.alive());
}

TEST_F(HomingTest, FollowersStayOnTheirAim) {
  GameObject* parent = GameObject::Create("parent");
  parent->transform()->setLocalScale(Vector3(2, 2, 2));
  GameObject* aim = GameObject::Create("aim", parent->transform());
  aim->transform()->setLocalPosition(Vector3(1, 0, 0));
  auto* follow = GameObject::Create("follower")->AddComponent<TestFollow>();
  follow->setAim(aim->transform());
  // The parent's scale of 2 puts the aim at world x = 2, and setAim moves the follower there
  // without waiting for a frame.
  EXPECT_EQ(follow->transform()->position(), Vector3(2, 0, 0));
  follow->setOffset(Vector3(0, 1, 0));
  StepFrames(1);
  EXPECT_EQ(follow->transform()->position(), Vector3(2, 2, 0));  // the offset in the parent's units
  // An aim without a parent: the offset in world units.
  GameObject* lone = GameObject::Create("lone");
  lone->transform()->setPosition(Vector3(3, 3, 0));
  follow->setAim(lone->transform());
  StepFrames(1);
  EXPECT_EQ(follow->transform()->position(), Vector3(3, 4, 0));
}

}  // namespace
}  // namespace ui_test
