/*
 * Checks tween values after a fixed number of frames, so each expected number follows from frames
 * times 0.02 s. One table-driven test runs a position tween through styles and delays; a second
 * test takes width, alpha, fill, colour and scale tweens through reversal, easing, time scale and
 * a custom curve. Both build their objects under the panel that the UIWorld fixture sets up.
 */
#include <gtest/gtest.h>

#include "engine/time/time.h"
#include "toolkit/UISprite.h"
#include "toolkit/UITweener.h"
#include "toolkit/ui_world.h"

namespace kelvo::gui {
namespace {

class TweenTest : public testing_support::UIWorld {
 protected:
  void TearDown() override {
    // The time scale is static state that outlives the fixture, so a test that left it at 0 could
    // freeze scaled time for the next one.
    Time::setTimeScale(1.0f);
    UIWorld::TearDown();
  }
};

// A 1-second position tween from x = 0 to x = 100, stepped in 0.02 s frames.
struct TweenCase {
  const char* name;
  UITweener::Style style;
  float delay;
  int frames;
  float x;
  bool enabled;
};

class TweenStyles : public TweenTest, public ::testing::WithParamInterface<TweenCase> {};

TEST_P(TweenStyles, ValueFollowsTimeAndStyle) {
  const TweenCase& c = GetParam();
  GameObject* object = Child("moving");
  TweenPosition* tween = TweenPosition::Begin(object, 1.0f, Vector3(100, 0, 0));
  tween->style = c.style;
  tween->delay = c.delay;
  tween->ResetToBeginning();
  int finished = 0;
  tween->onFinished.Add([&finished](UITweener&) { ++finished; });
  StepFrames(c.frames);
  EXPECT_NEAR(object->transform()->localPosition().x, c.x, 0.01);
  EXPECT_EQ(tween->enabled(), c.enabled);
  // A tween still enabled must not have reported an end; one that has stopped must have reported
  // it exactly once.
  EXPECT_EQ(finished, c.enabled ? 0 : 1);
}

using S = UITweener::Style;
// Loop after 60 frames is at 1.2 s, 0.2 into its second pass, so x is 20. PingPong after 75 frames
// is at 1.5 s, halfway back, so x is 50.
INSTANTIATE_TEST_SUITE_P(Cases, TweenStyles,
                         ::testing::Values(TweenCase{"once_half_way", S::Once, 0, 25, 50, true},
                                           TweenCase{"once_ends_and_stops", S::Once, 0, 60, 100, false},
                                           TweenCase{"delay_holds_the_start", S::Once, 0.5f, 25, 0, true},
                                           TweenCase{"delay_then_half_way", S::Once, 0.5f, 50, 50, true},
                                           TweenCase{"loop_starts_over", S::Loop, 0, 60, 20, true},
                                           TweenCase{"ping_pong_comes_back", S::PingPong, 0, 75, 50, true},
                                           TweenCase{"ping_pong_back_at_the_start", S::PingPong, 0, 100, 0, true}),
                         [](const ::testing::TestParamInfo<TweenCase>& info) { return std::string(info.param.name); });

TEST_F(TweenTest, ReverseEasingAndTimeScale) {
  GameObject* object = Child("w");
  auto* widget = object->AddComponent<UIWidget>();
  widget->SetDimensions(100, 100);
  TweenWidth* width = TweenWidth::Begin(object, 1.0f, 200);
  width->method = Ease::InQuad;
  StepFrames(25);
  EXPECT_EQ(widget->width(), 125);  // 100 + 100 * 0.5^2
  // Reversing starts from the halfway point, so 25 more frames are enough to reach the start and
  // stop.
  width->PlayReverse();
  StepFrames(25);
  EXPECT_EQ(widget->width(), 100);
  EXPECT_FALSE(width->enabled());

  TweenAlpha* alpha = TweenAlpha::Begin(object, 1.0f, 0.0f);
  alpha->ignoreTimeScale = false;
  Time::setTimeScale(0.0f);
  StepFrames(10);
  EXPECT_FLOAT_EQ(widget->alpha(), 1.0f);
  Time::setTimeScale(1.0f);
  StepFrames(50);
  EXPECT_NEAR(widget->alpha(), 0.0f, 1e-5);

  auto* sprite = Add<UISprite>("s");
  sprite->setType(UISprite::Type::Filled);
  TweenFill::Begin(sprite->gameObject(), 0.0f, 0.25f);  // no duration: at once
  EXPECT_FLOAT_EQ(sprite->fillAmount(), 0.25f);
  TweenColor::Begin(sprite->gameObject(), 0.5f, Color(1, 0, 0, 1));
  StepFrames(30);
  EXPECT_EQ(sprite->color(), Color(1, 0, 0, 1));
  TweenScale* scale = TweenScale::Begin(sprite->gameObject(), 1.0f, Vector3(2, 2, 2));
  // The curve rises in a straight line to 0.5, not 1, so the scale ends halfway between 1 and 2.
  scale->animationCurve =
      AnimationCurve({Keyframe{0, 0, 0, 0.5f}, Keyframe{1, 0.5f, 0.5f, 0}});  // rules over the method
  StepFrames(60);
  EXPECT_NEAR(sprite->transform()->localScale().x, 1.5f, 1e-4);
}

}  // namespace
}  // namespace kelvo::gui
