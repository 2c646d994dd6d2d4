// TweenUtil's one-call animations: the toolkit tweeners it launches and the
// tween library's path moves and rotations, whose reports reach iTweenEvent.

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/tween/tween.h"
#include "support/engine_world.h"
#include "toolkit/UIToolkit.h"
#include "ui/TweenUtil.h"

namespace ui_tests {
namespace {

using kelvo::GameObject;
using kelvo::Vector3;

// Each test gets a fresh fixture, so `object` is a new GameObject every time. The base SetUp runs
// before anything is registered or created.
class TweenUtilTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    kelvo::gui::RegisterToolkitComponents();
    object = GameObject::Create("Moving");
  }
  GameObject* object = nullptr;
};

TEST_F(TweenUtilTest, PositionLocalPlacesAtOnceAndArrivesAfterItsDuration) {
  object->transform()->setLocalPosition(Vector3(7, 7, 7));
  // The tween runs from (0, 0) to (100, 50) in 1 second. The object stood at (7, 7, 7), so finding
  // it at the origin before any frame is stepped shows that the call itself places it, z included.
  TweenUtil::PositionLocal(object, 0, 0, 100, 50, 1);
  EXPECT_EQ(object->transform()->localPosition(), Vector3(0, 0, 0));
  // 25 frames of 0.02 s make 0.5 s, half the duration, hence the midpoint (50, 25).
  StepFrames(25, 0.02);
  EXPECT_TRUE(Vector3::Approximately(object->transform()->localPosition(), Vector3(50, 25, 0), 0.01f));
  // 55 frames make 1.1 s, just past the end. The exact comparison asks for the target itself, not
  // a value near it.
  StepFrames(30, 0.02);
  EXPECT_EQ(object->transform()->localPosition(), Vector3(100, 50, 0));
}

TEST_F(TweenUtilTest, RotationYToTurnsToTheAngleAboutY) {
  // Axis 1 is y. The 30 frames below last 0.6 s against a duration of 0.5 s.
  TweenUtil::RotationAxisTo(object, 1, 90, 0.5f, 0);
  StepFrames(30, 0.02);
  EXPECT_NEAR(object->transform()->localEulerAngles().y, 90.0f, 0.01f);
}

TEST_F(TweenUtilTest, TwoPathMovesWithoutAClearUseThePointsOfBoth) {
  TweenUtil::AddITweenPathPoint(Vector3(10, 0, 0));
  // The path points are shared state that MoveArgs reads but does not clear. `first` must keep its
  // own copy, since its size is checked after the second point is added.
  const kelvo::TweenArgs first = TweenUtil::MoveArgs(object, 1, 0, true, "", false, false, false);
  TweenUtil::AddITweenPathPoint(Vector3(10, 10, 0));
  const kelvo::TweenArgs second = TweenUtil::MoveArgs(object, 1, 0, true, "", false, false, false);
  EXPECT_EQ(first.path.size(), 1u);
  EXPECT_EQ(second.path, (std::vector<Vector3>{Vector3(10, 0, 0), Vector3(10, 10, 0)}));
  EXPECT_EQ(second.easeType, "linear") << "an empty ease type is linear";
  EXPECT_FALSE(second.onStart || second.onUpdate || second.onComplete);
}

TEST_F(TweenUtilTest, ReportsOfTheTweenLibraryReachTheObjectsEventComponent) {
  auto* events = object->AddComponent<iTweenEvent>();
  int starts = 0, updates = 0, completes = 0;
  GameObject* reported = nullptr;
  events->iTweenOnStart.Add([&](GameObject* go) { ++starts, reported = go; });
  events->iTweenOnUpdate.Add([&](GameObject*) { ++updates; });
  events->iTweenOnComplete.Add([&](GameObject*) { ++completes; });
  TweenUtil::AddITweenPathPoint(Vector3(0, 100, 0));
  TweenUtil::AddITweenMove(object, 0.2f, 0, true, "easeOutQuad", true, true, true);
  // 0.4 s is twice the move's duration. The move itself spans about 10 frames, which is where the
  // lower bound on updates comes from.
  StepFrames(20, 0.02);
  EXPECT_EQ(starts, 1);
  EXPECT_GE(updates, 10);
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(reported, object);
  EXPECT_EQ(object->transform()->localPosition(), Vector3(0, 100, 0));

  completes = 0;
  TweenUtil::AddITweenRotateAdd(object, 1, 0, true, Vector3(0, 0, 720), "linear", false, false, true);
  StepFrames(10, 0.02);
  // The stop comes 0.2 s into a 1 second rotation. The next 60 frames last 1.2 s, so an end report
  // that was still pending would have arrived by then.
  TweenUtil::iTweenStop(object);
  StepFrames(60, 0.02);
  EXPECT_EQ(completes, 0) << "a stopped rotation reports no end";
  EXPECT_EQ(kelvo::Tween::Count(object), 0);
}

TEST_F(TweenUtilTest, CleanAllTweenStopsTheToolkitTweenersWhereTheyAre) {
  TweenUtil::PositionLocal(object, 0, 0, 100, 0, 1);
  TweenUtil::Scale(object, 1, 1, 2, 2, 1);
  StepFrames(10, 0.02);
  TweenUtil::CleanAllTween(object);
  // Read after the stop, so any later drift shows. The last check proves that the tween had left x
  // = 0 at all.
  const Vector3 where = object->transform()->localPosition();
  StepFrames(30, 0.02);
  EXPECT_EQ(object->transform()->localPosition(), where);
  EXPECT_GT(where.x, 0.0f);
}

}  // namespace
}  // namespace ui_tests
