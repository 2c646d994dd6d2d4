/*
 * Checks a component that keeps an animation moving on unscaled time while the game's time scale
 * is zero. Each test plays the same clip, steps frames of 0.1 s and reads the object's x position.
 * The driver counts elapsed time itself, and the tests compare that count with the clip's
 * position.
 */
#include "ui/RealTimeAnimation.h"

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/time/time.h"
#include "support/engine_world.h"
#include "support/log_capture.h"
#include "ui/RealTime.h"

using kelvo::Animation;
using kelvo::AnimationClip;
using kelvo::GameObject;
using testing_support::LogCapture;

namespace {

class RealTimeAnimationTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    object = GameObject::Create("Banner");
    animation = object->AddComponent<Animation>();
    std::string error;
    // localPosition.x rises linearly from 0 to 2 over 2 s.
    auto clip = AnimationClip::FromJson(
        "Slide",
        R"({"wrapMode": "Once", "curves": [{"property": "localPosition.x", "keys": [[0, 0, 1, 1], [2, 2, 1, 1]]}]})",
        &error);
    ASSERT_NE(clip, nullptr) << error;
    animation->AddClip(clip, "slide");
  }
  void TearDown() override {
    // The time scale is global; a zero left behind would stop the scaled clock for later tests.
    kelvo::Time::setTimeScale(1);
    EngineTest::TearDown();
  }
  float x() const { return object->transform()->localPosition().x; }

  GameObject* object = nullptr;
  Animation* animation = nullptr;
};

TEST_F(RealTimeAnimationTest, RealTimeIsTheUnscaledClock) {
  kelvo::Time::setTimeScale(0);
  StepFrames(3, 0.1);
  EXPECT_NEAR(RealTime::deltaTime(), 0.1f, 1e-6);
  EXPECT_NEAR(RealTime::time(), 0.3f, 1e-5);
  EXPECT_FLOAT_EQ(kelvo::Time::deltaTime(), 0.0f);
}

TEST_F(RealTimeAnimationTest, KeepsTheAnimationMovingWhileTimeIsStopped) {
  kelvo::Time::setTimeScale(0);
  animation->Play("slide");
  StepFrames(5, 0.1);
  EXPECT_FLOAT_EQ(x(), 0.0f);  // the scaled clock alone stands still

  RealTimeAnimation* driver = RealTimeAnimation::Drive(object);
  ASSERT_NE(driver, nullptr);
  StepFrames(5, 0.1);
  // Five frames of 0.1 s give 0.5 s, which is a quarter of the 2 s clip. The five frames before
  // Drive do not count.
  EXPECT_NEAR(driver->time, 0.5f, 1e-5);
  EXPECT_NEAR(x(), 0.5f, 1e-4);
  EXPECT_NEAR(animation->GetState("slide")->normalizedTime(), 0.25f, 1e-5);

  StepFrames(20, 0.1);  // past the end of a Once clip: the end value, then stopped
  EXPECT_NEAR(x(), 2.0f, 1e-4);
  EXPECT_FALSE(animation->IsPlaying("slide"));
}

TEST_F(RealTimeAnimationTest, WithARunningClockTheAnimationAdvancesOnlyOnce) {
  RealTimeAnimation* driver = RealTimeAnimation::Drive(object);
  animation->Play("slide");
  StepFrames(5, 0.1);
  // While scaled time runs, the driver adds nothing. If both advanced the clip, x would be 1.0
  // instead of 0.5.
  EXPECT_FLOAT_EQ(driver->time, 0.0f);
  EXPECT_NEAR(x(), 0.5f, 1e-4);
}

TEST_F(RealTimeAnimationTest, DrivingAgainStartsTheElapsedTimeOverAndEnables) {
  kelvo::Time::setTimeScale(0);
  animation->Play("slide");
  RealTimeAnimation* driver = RealTimeAnimation::Drive(object);
  StepFrames(4, 0.1);
  driver->setEnabled(false);
  animation->Play("slide");
  EXPECT_EQ(RealTimeAnimation::Drive(object), driver);
  EXPECT_TRUE(driver->enabled());
  EXPECT_FLOAT_EQ(driver->time, 0.0f);
  StepFrames(2, 0.1);
  // Two frames after the restart x is 0.2; a count carried on from the first four would give 0.6.
  // Driving again also reuses the component instead of adding a second one.
  EXPECT_NEAR(x(), 0.2f, 1e-4);
  EXPECT_EQ(object->GetComponents<RealTimeAnimation>().size(), 1u);
}

TEST_F(RealTimeAnimationTest, WithoutAnAnimationItSwitchesItselfOff) {
  GameObject* bare = GameObject::Create("Bare");
  RealTimeAnimation* driver = RealTimeAnimation::Drive(bare);
  StepFrames(2);
  EXPECT_FALSE(driver->enabled());

  LogCapture log;
  EXPECT_EQ(RealTimeAnimation::Drive(nullptr), nullptr);
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "RealTimeAnimation.Drive: no object given"));
}

}  // namespace
