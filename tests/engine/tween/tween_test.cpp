// The tween library: ease names, path moves, additive rotations past 360
// degrees, delays, and the begin / step / end reports (none after a stop).

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/message.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "engine/time/time.h"
#include "engine/tween/tween.h"
#include "support/engine_world.h"
#include "support/log_capture.h"

namespace engine_tests {
namespace {

using kelvo::GameObject;
using kelvo::Tween;
using kelvo::TweenArgs;
using kelvo::Vector3;

// Counts the reports it receives by name.
class ReportCounter : public kelvo::Behaviour {
 public:
  // reports and frames grow together, so the same index in both belongs to one report.
  std::vector<std::string> reports;
  std::vector<int> frames;  // the frame of each report
  std::string lastArgument;
  void Begin(const kelvo::MessageArg& arg) { Note("begin", arg); }
  void Step(const kelvo::MessageArg& arg) { Note("step", arg); }
  void End(const kelvo::MessageArg& arg) { Note("end", arg); }

 private:
  void Note(const char* what, const kelvo::MessageArg& arg) {
    reports.push_back(what);
    frames.push_back(kelvo::Time::frameCount());
    // The pointer form of any_cast gives null for another type and does not throw, so an argument
    // that is not a string leaves the last text unchanged.
    if (const auto* text = std::any_cast<std::string>(&arg)) lastArgument = *text;
  }
};

class TweenTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The method table is not tied to one test, so the static flag makes the first test of the
    // process register the three names and the later ones skip it.
    static bool published = false;
    if (!published) {
      published = true;
      kelvo::MessageMethods::Register<ReportCounter>("TestBegin", &ReportCounter::Begin);
      kelvo::MessageMethods::Register<ReportCounter>("TestStep", &ReportCounter::Step);
      kelvo::MessageMethods::Register<ReportCounter>("TestEnd", &ReportCounter::End);
    }
    object = GameObject::Create("Moving");
    counter = object->AddComponent<ReportCounter>();
  }
  // Takes the arguments by value and hands back the changed copy, so a test can reuse its own set
  // without the reports. The names must match those registered in SetUp, and each report carries
  // its own text so the receiver can tell which came last.
  TweenArgs Reporting(TweenArgs args) {
    const auto target = object->handle<GameObject>();
    args.onStart = kelvo::TweenReport{"TestBegin", target, std::string("begin-arg")};
    args.onUpdate = kelvo::TweenReport{"TestStep", target, std::string("step-arg")};
    args.onComplete = kelvo::TweenReport{"TestEnd", target, std::string("end-arg")};
    return args;
  }
  int Count(const char* what) const {
    return static_cast<int>(std::count(counter->reports.begin(), counter->reports.end(), what));
  }
  GameObject* object = nullptr;
  ReportCounter* counter = nullptr;
};

TEST(TweenEaseNameTest, AcceptsLinearAndTheEngineEasesInAnyCase) {
  struct Case {
    const char* name;
    bool accepted;
    kelvo::Ease ease;
  };
  const Case cases[] = {{"linear", true, kelvo::Ease::Linear},
                        {"", true, kelvo::Ease::Linear},
                        {"Linear", true, kelvo::Ease::Linear},
                        {"easeOutQuad", true, kelvo::Ease::OutQuad},
                        {"OUTQUAD", true, kelvo::Ease::OutQuad},
                        {"inoutback", true, kelvo::Ease::InOutBack},
                        {"easeInOutBounce", true, kelvo::Ease::InOutBounce},
                        {"spring", false, kelvo::Ease::Linear},
                        {"ease", false, kelvo::Ease::Linear},
                        {"easeOut", false, kelvo::Ease::Linear},
                        {"OutQuadX", false, kelvo::Ease::Linear}};
  for (const Case& c : cases) {
    // Starts at a value no case expects, so an accepted name that leaves the output unwritten
    // fails the check below.
    kelvo::Ease ease = kelvo::Ease::InBack;
    EXPECT_EQ(kelvo::ParseEaseName(c.name, ease), c.accepted) << c.name;
    // For a refused name the output is not checked; the return value alone decides.
    if (c.accepted) {
      EXPECT_EQ(ease, c.ease) << c.name;
    }
  }
}

TEST_F(TweenTest, APathMoveRunsThroughItsPointsAtAnEvenSpeed) {
  TweenArgs args;
  args.time = 2.0f;
  // The object's own position is the start of the path. From (0, 0) the two legs are 100 long
  // each, 200 in 2 s, so it moves 2 units per frame of 0.02 s.
  args.path = {Vector3(100, 0, 0), Vector3(100, 100, 0)};
  ASSERT_NE(Tween::MoveAlongPath(object, args), nullptr);
  const std::pair<int, Vector3> samples[] = {
      {25, Vector3(50, 0, 0)}, {50, Vector3(100, 0, 0)}, {75, Vector3(100, 50, 0)}, {100, Vector3(100, 100, 0)}};
  int done = 0;
  for (const auto& [frames, where] : samples) {
    // The samples count frames from the start, so just the difference is stepped: 25 each time.
    StepFrames(frames - done, 0.02);
    done = frames;
    EXPECT_TRUE(Vector3::Approximately(object->transform()->position(), where, 0.05f))
        << "after " << frames << " frames: " << object->transform()->position().x << ", "
        << object->transform()->position().y;
  }
  StepFrames(2);
  EXPECT_EQ(Tween::Count(object), 0) << "the animation is gone once it ended";
}

TEST_F(TweenTest, APathOfOnePointIsAStraightMoveAndNoPointsIsRefused) {
  object->transform()->setLocalPosition(Vector3(10, 10, 0));
  TweenArgs one;
  one.time = 1.0f;
  one.isLocal = true;
  one.path = {Vector3(30, 10, 0)};
  ASSERT_NE(Tween::MoveAlongPath(object, Reporting(one)), nullptr);
  // Half of the 1 s move, so x is halfway from 10 to 30.
  StepFrames(25);
  EXPECT_TRUE(Vector3::Approximately(object->transform()->localPosition(), Vector3(20, 10, 0), 0.05f));
  StepFrames(30);
  // Compared exactly: the move must finish on the given point and not merely near it.
  EXPECT_EQ(object->transform()->localPosition(), Vector3(30, 10, 0));

  testing_support::LogCapture log;
  // Drops the reports of the first move, so that an empty list below speaks for the refused one
  // alone.
  counter->reports.clear();
  EXPECT_EQ(Tween::MoveAlongPath(object, Reporting(TweenArgs{})), nullptr);
  StepFrames(3);
  EXPECT_TRUE(log.Contains("has no points"));
  EXPECT_TRUE(counter->reports.empty()) << "a refused move reports nothing";
}

TEST_F(TweenTest, AnAdditiveRotationOf1440DegreesTurnsFourTimes) {
  TweenArgs args;
  args.time = 4.0f;
  args.isLocal = true;
  // Four whole turns end at the angle they began with, so the end angle alone cannot tell them
  // from no turn at all. The loop therefore adds up the change of every frame.
  args.amount = Vector3(0, 0, 1440);
  ASSERT_NE(Tween::RotateAdd(object, args), nullptr);
  float turned = 0.0f;
  float previous = 0.0f;
  for (int frame = 0; frame < 200; ++frame) {
    StepFrames(1, 0.02);
    const float z = object->transform()->localEulerAngles().z;
    // The shortest signed difference carries the sum across the wrap: from 356.4 to 3.6 degrees
    // counts as +7.2 and not as -352.8.
    turned += kelvo::Mathf::DeltaAngle(previous, z);  // at most 7.2 degrees a frame
    previous = z;
    // Counting from 0, this is the 25th step, 0.5 s into a turn of 360 degrees per second.
    if (frame == 24) {
      EXPECT_NEAR(z, 180.0f, 0.5f) << "half a turn after 0.5 s";
    }
  }
  EXPECT_NEAR(turned, 1440.0f, 0.1f);
  // Measured as a difference of angles, because an end at 359.999 is as good as one at 0.
  EXPECT_NEAR(kelvo::Mathf::DeltaAngle(object->transform()->localEulerAngles().z, 0.0f), 0.0f, 0.01f);
}

TEST_F(TweenTest, ReportsBeginOnceAfterTheDelayStepEveryFrameAndEndOnce) {
  TweenArgs args;
  args.time = 0.2f;
  args.delay = 0.1f;
  args.path = {Vector3(1, 0, 0)};
  ASSERT_NE(Tween::MoveAlongPath(object, Reporting(args)), nullptr);
  // Four frames make 0.08 s, just short of the 0.1 s delay.
  StepFrames(4, 0.02);
  EXPECT_TRUE(counter->reports.empty()) << "nothing before the delay is over";
  EXPECT_EQ(object->transform()->position(), Vector3(0, 0, 0));
  // The delay and the move need about 15 frames and 24 are stepped in all, so a second begin or a
  // late end would be counted.
  StepFrames(20, 0.02);
  EXPECT_EQ(Count("begin"), 1);
  EXPECT_EQ(Count("end"), 1);
  ASSERT_EQ(counter->reports.front(), "begin");
  ASSERT_EQ(counter->reports.back(), "end");
  const int first = counter->frames.front();
  const int last = counter->frames.back();
  EXPECT_EQ(first, 5) << "the frame that ends the delay begins and moves";
  // A lower bound is enough here; the exact number of frames may shift by rounding of the summed
  // time.
  EXPECT_GE(last - first, 9) << "0.2 s of 0.02 s frames";
  // The first frame reports both begin and step, and the last both step and end, hence the + 1.
  EXPECT_EQ(Count("step"), last - first + 1) << "one step on every frame from the first to the last";
  EXPECT_EQ(counter->lastArgument, "end-arg");
}

TEST_F(TweenTest, AStopEndsTheAnimationWhereItIsWithoutAnEndReport) {
  TweenArgs args;
  args.time = 1.0f;
  args.path = {Vector3(100, 0, 0)};
  Tween::MoveAlongPath(object, Reporting(args));
  // The same arguments serve a second animation on the object, so the stop below has a move and a
  // rotation to end.
  args.amount = Vector3(0, 0, 90);
  Tween::RotateAdd(object, Reporting(args));
  StepFrames(10, 0.02);
  EXPECT_EQ(Tween::Stop(object), 2);
  const Vector3 where = object->transform()->position();
  // Together with the 10 frames before, this is 1.4 s, past the 1 s the animations would have
  // taken, so one that was still running would have moved the object or reported its end.
  StepFrames(60, 0.02);
  EXPECT_EQ(object->transform()->position(), where);
  EXPECT_EQ(Count("end"), 0);
  EXPECT_EQ(Tween::Count(object), 0);
}

TEST_F(TweenTest, AnUnknownEaseNameWarnsAndRunsLinear) {
  testing_support::LogCapture log;
  TweenArgs args;
  // Longer than the message allows: the warning quotes the first 40 characters and then "...", so
  // a huge name cannot flood the log.
  args.easeType = std::string(100, 'q');
  args.time = 1.0f;
  args.path = {Vector3(100, 0, 0)};
  Tween::MoveAlongPath(object, args);
  // Checked before any frame is stepped, so the warning must come from the call that starts the
  // move.
  EXPECT_TRUE(log.Contains("unknown ease type \"" + std::string(40, 'q') + "...\""));
  StepFrames(25, 0.02);
  // Halfway through 1 s a linear move is at 50 of 100, which shows that the move still ran despite
  // the bad name.
  EXPECT_NEAR(object->transform()->position().x, 50.0f, 0.05f);
}

}  // namespace
}  // namespace engine_tests
