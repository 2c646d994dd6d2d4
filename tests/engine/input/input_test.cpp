/*
 * Checks how queued input events become per-frame state. Tests queue events, step frames to apply
 * them, and then read the state through Input's static getters. Down and up edges, text and scroll
 * last one frame, while held keys and buttons persist until a release is queued.
 */
#include "engine/input/input.h"

#include <gtest/gtest.h>

#include "support/engine_world.h"

namespace {

using kelvo::Input;

class InputTest : public testing_support::EngineTest {};

TEST_F(InputTest, PressAndReleaseBetweenFramesAreBothSeen) {
  Input::QueueKey("space", true);
  Input::QueueKey("space", false);
  StepFrames(1);
  EXPECT_TRUE(Input::GetKeyDown("space"));
  EXPECT_TRUE(Input::GetKeyUp("space"));
  // Both edges are reported although the key is already up when the frame reads its state.
  EXPECT_FALSE(Input::GetKey("space"));
  StepFrames(1);
  EXPECT_FALSE(Input::GetKeyDown("space"));
  EXPECT_FALSE(Input::GetKeyUp("space"));
}

TEST_F(InputTest, HeldKeyIsDownOnceAndHeldUntilReleased) {
  Input::QueueKey("a", true);
  Input::QueueKey("a", true);  // key repeat
  StepFrames(1);
  EXPECT_TRUE(Input::GetKeyDown("a"));
  StepFrames(1);
  EXPECT_FALSE(Input::GetKeyDown("a"));
  EXPECT_TRUE(Input::GetKey("a"));
  Input::QueueKey("a", false);
  StepFrames(1);
  EXPECT_TRUE(Input::GetKeyUp("a"));
  EXPECT_FALSE(Input::GetKey("a"));
}

TEST_F(InputTest, AxesEaseTowardsTheKeysAndSnapOnReversal) {
  Input::QueueKey("right", true);
  StepFrames(1, 0.1);
  EXPECT_FLOAT_EQ(1.0f, Input::GetAxisRaw("Horizontal"));
  // The smoothed axis moves 3 units per second: 0.1 s gives 0.3, and five more frames would reach
  // 1.8 but stop at 1.
  EXPECT_NEAR(0.3f, Input::GetAxis("Horizontal"), 1e-5);
  StepFrames(5, 0.1);
  EXPECT_FLOAT_EQ(1.0f, Input::GetAxis("Horizontal"));
  Input::QueueKey("right", false);
  // "a" drives the same axis as "right", in the negative direction.
  Input::QueueKey("a", true);
  StepFrames(1, 0.1);
  EXPECT_NEAR(-0.3f, Input::GetAxis("Horizontal"), 1e-5);  // from 0, not from 1
  EXPECT_FLOAT_EQ(0.0f, Input::GetAxis("Vertical"));
  // An unknown axis reads as 0.
  EXPECT_FLOAT_EQ(0.0f, Input::GetAxis("NoSuchAxis"));
}

TEST_F(InputTest, TextScrollAndButtonEdgesLastOneFrame) {
  Input::QueueText("你好");
  Input::QueueScroll({0, 2});
  Input::QueueMouseButton(0, true);
  Input::QueueMouseButton(7, true);  // no such button: ignored
  Input::QueueMouseMove({10, 20});
  StepFrames(1);
  EXPECT_EQ("你好", Input::inputString());
  EXPECT_FLOAT_EQ(2.0f, Input::mouseScrollDelta().y);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_FALSE(Input::GetMouseButton(7));
  EXPECT_FLOAT_EQ(20.0f, Input::mousePosition().y);
  StepFrames(1);
  EXPECT_EQ("", Input::inputString());
  EXPECT_FLOAT_EQ(0.0f, Input::mouseScrollDelta().y);
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  // The down edge has passed, but the button is still held because no release was queued.
  EXPECT_TRUE(Input::GetMouseButton(0));
}

TEST_F(InputTest, EndedTouchesStayOneFrameThenGo) {
  Input::QueueTouch({.fingerId = 1, .position = {5, 5}, .deltaPosition = {}, .phase = kelvo::Touch::Phase::Began});
  StepFrames(1);
  ASSERT_EQ(1, Input::touchCount());
  EXPECT_EQ(kelvo::Touch::Phase::Began, Input::touches()[0].phase);
  StepFrames(1);
  // With no new event for the finger, Began turns into Stationary.
  EXPECT_EQ(kelvo::Touch::Phase::Stationary, Input::touches()[0].phase);
  Input::QueueTouch({.fingerId = 1, .position = {6, 5}, .deltaPosition = {1, 0}, .phase = kelvo::Touch::Phase::Ended});
  // The ended touch stays listed for this frame so that its last phase can be read, and is dropped
  // on the next.
  StepFrames(1);
  EXPECT_EQ(kelvo::Touch::Phase::Ended, Input::touches()[0].phase);
  StepFrames(1);
  EXPECT_EQ(0, Input::touchCount());
}

}  // namespace
