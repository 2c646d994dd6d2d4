/*
 * Plays small clips on a three-level object tree and checks the values that reach transforms and
 * components. Clips are built as JSON from straight ramps, so the expected value is simply time
 * within the clip times the end value. The fixture puts the Animation on the root; a test adds a
 * clip under a name, plays it, steps fixed frames and reads the result. Bad paths, properties and
 * requests are checked through the captured log.
 */
#include "engine/anim/animation.h"

#include <gtest/gtest.h>

#include "engine/anim/animated_properties.h"
#include "engine/assets/instantiate.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "support/engine_world.h"
#include "support/log_capture.h"

using namespace kelvo;
using testing_support::LogCapture;

namespace {

// A clip whose curves rise linearly from 0 at t=0 to `to` at t=1 (tangents
// equal to the slope make the Hermite curve a straight line).
std::shared_ptr<AnimationClip> RampClip(const std::string& curves, const std::string& wrapMode = "Default") {
  std::string error;
  auto clip =
      AnimationClip::FromJson("Ramp", R"({"wrapMode": ")" + wrapMode + R"(", "curves": [)" + curves + "]}", &error);
  EXPECT_NE(clip, nullptr) << error;
  return clip;
}

// Writes one curve with keys at 0 s and 1 s. With `to` = 4 both keys carry the slope 4, and the
// value at 0.4 s is 1.6. The pieces can be joined with commas to give RampClip() several curves.
std::string Ramp(const std::string& path, const std::string& property, float to = 1,
                 const std::string& type = "Transform") {
  const std::string slope = std::to_string(to);
  return R"({"path": ")" + path + R"(", "type": ")" + type + R"(", "property": ")" + property +
         R"(", "keys": [[0, 0, )" + slope + ", " + slope + "], [1, " + slope + ", " + slope + ", " + slope + "]]}";
}

class Gauge : public Cloneable<Gauge> {
 public:
  // Starts outside the 0 to 1 of the ramps, so a value that was never written is recognisable.
  float fill = -1;
};

class AnimationTest : public testing_support::EngineTest {
 protected:
  // The override has to call the base set-up itself, before objects are made. Curve paths start
  // below Root: "Body/Icon" is the icon, and the empty path is Root itself.
  void SetUp() override {
    EngineTest::SetUp();
    root = GameObject::Create("Root");
    body = GameObject::Create("Body", root->transform());
    icon = GameObject::Create("Icon", body->transform());
    animation = root->AddComponent<Animation>();
  }

  GameObject* root = nullptr;
  GameObject* body = nullptr;
  GameObject* icon = nullptr;
  Animation* animation = nullptr;
};

struct WrapCase {
  const char* wrapMode;
  int frames;  // of 0.1 s
  float x;
  bool playing;
};

TEST_F(AnimationTest, WrapModesMapFrameTimeOntoTheClip) {
  // Past the clip's 1 s end each mode differs: Loop at 2.7 s is back at 0.7, PingPong at 1.3 s is
  // on its way back at 2 - 1.3 = 0.7 and at 2.4 s forward again at 0.4. Once, Default and
  // ClampForever hold 1, but only ClampForever still counts as playing.
  const WrapCase cases[] = {
      {"Once", 5, 0.5f, true},      {"Once", 12, 1.0f, false},        {"Default", 15, 1.0f, false},
      {"Loop", 13, 0.3f, true},     {"Loop", 27, 0.7f, true},         {"PingPong", 13, 0.7f, true},
      {"PingPong", 24, 0.4f, true}, {"ClampForever", 15, 1.0f, true}, {"ClampForever", 4, 0.4f, true},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(std::string(c.wrapMode) + " after " + std::to_string(c.frames) + " frames");
    // No curve gives -5, so a case can't pass on the value left by the one before.
    root->transform()->setLocalPosition(Vector3(-5, 0, 0));
    ASSERT_TRUE(animation->AddClip(RampClip(Ramp("", "localPosition.x"), c.wrapMode), "move"));
    ASSERT_TRUE(animation->Play("move"));
    StepFrames(c.frames, 0.1);
    EXPECT_NEAR(root->transform()->localPosition().x, c.x, 1e-4);
    EXPECT_EQ(animation->IsPlaying("move"), c.playing);
    animation->Stop();
  }
}

TEST_F(AnimationTest, StateSpeedAndNormalizedTimeAndSample) {
  ASSERT_TRUE(animation->AddClip(RampClip(Ramp("", "localPosition.y", 4), "Loop"), "rise"));
  AnimationState* state = animation->GetState("rise");
  ASSERT_NE(state, nullptr);
  EXPECT_FLOAT_EQ(state->length(), 1.0f);
  EXPECT_EQ(state->wrapMode(), WrapMode::Loop);
  animation->Play("rise");
  // Two frames of 0.1 s at double speed give 0.4 s, and the slope of 4 makes that 1.6.
  state->setSpeed(2);
  StepFrames(2, 0.1);
  EXPECT_NEAR(state->time(), 0.4f, 1e-5);
  EXPECT_NEAR(root->transform()->localPosition().y, 1.6f, 1e-4);

  // A quarter of the 1 s clip, so y must be 0.25 × 4 = 1. No frame is stepped, which leaves
  // Sample() alone to write it.
  state->setNormalizedTime(0.25f);
  animation->Sample();  // applies without advancing
  EXPECT_NEAR(root->transform()->localPosition().y, 1.0f, 1e-4);
  EXPECT_NEAR(state->normalizedTime(), 0.25f, 1e-6);
}

TEST_F(AnimationTest, PlayStartsOverAndStopsTheOthers) {
  animation->AddClip(RampClip(Ramp("", "localPosition.x"), "Loop"), "a");
  animation->AddClip(RampClip(Ramp("", "localPosition.y"), "Loop"), "b");
  animation->Play("a");
  StepFrames(3, 0.1);
  animation->Play("b");
  EXPECT_FALSE(animation->IsPlaying("a"));
  EXPECT_TRUE(animation->IsPlaying("b"));
  StepFrames(2, 0.1);
  EXPECT_NEAR(root->transform()->localPosition().x, 0.3f, 1e-4);  // held where "a" stopped
  EXPECT_NEAR(root->transform()->localPosition().y, 0.2f, 1e-4);
  // Playing the clip that is already playing sets its time back to 0.
  animation->Play("b");
  EXPECT_FLOAT_EQ(animation->GetState("b")->time(), 0.0f);
}

TEST_F(AnimationTest, CurvesReachObjectsAtChildPathsOnly) {
  // Two angles of the same object are driven by separate curves, so writing one must not lose the
  // other. At 0.5 s each value is half its end value; the x scale has no curve and stays 1.
  const std::string curves = Ramp("Body/Icon", "localScale.y", 3) + "," + Ramp("Body/Icon", "localEulerAngles.z", 90) +
                             "," + Ramp("Body/Icon", "localEulerAngles.x", 30) + "," +
                             Ramp("Body", "localPosition.z", 2);
  animation->AddClip(RampClip(curves, "ClampForever"), "grow");
  animation->Play("grow");
  StepFrames(5, 0.1);
  const Transform* iconTransform = icon->transform();
  EXPECT_NEAR(iconTransform->localScale().y, 1.5f, 1e-4);
  EXPECT_NEAR(iconTransform->localScale().x, 1.0f, 1e-6);
  EXPECT_NEAR(iconTransform->localEulerAngles().z, 45.0f, 1e-3);
  EXPECT_NEAR(iconTransform->localEulerAngles().x, 15.0f, 1e-3);
  EXPECT_NEAR(body->transform()->localPosition().z, 1.0f, 1e-4);
  EXPECT_EQ(root->transform()->localPosition(), Vector3(0, 0, 0));
  EXPECT_EQ(root->transform()->localScale(), Vector3(1, 1, 1));
}

TEST_F(AnimationTest, AMissingPathIsWarnedOnceAndTheOtherCurvesStillApply) {
  LogCapture log;
  animation->AddClip(RampClip(Ramp("Body/Nobody", "localPosition.x") + "," + Ramp("Body", "localPosition.x"), "Loop"),
                     "walk");
  animation->Play("walk");
  // Ten frames meet the missing path, yet one warning is expected, and Body still reaches 0.5.
  StepFrames(10, 0.05);
  EXPECT_EQ(log.Count(LogType::Warning, "no object at path \"Body/Nobody\""), 1) << log.Dump();
  EXPECT_NEAR(body->transform()->localPosition().x, 0.5f, 1e-4);
}

TEST_F(AnimationTest, UnknownPropertiesAndComponentsAreWarnedOnce) {
  // The setter returns false when the object lacks the component, which is reported as a missing
  // component rather than an unknown property.
  AnimatedProperties::Register("Gauge", "fill", [](GameObject& target, float value) {
    auto* gauge = target.GetComponent<Gauge>();
    if (gauge == nullptr) return false;
    gauge->fill = value;
    return true;
  });
  Gauge* gauge = icon->AddComponent<Gauge>();
  LogCapture log;
  // One curve that works and three that fail differently: no Gauge on Body, a name Transform
  // doesn't know, and a Gauge property that was never registered.
  const std::string curves = Ramp("Body/Icon", "fill", 1, "Gauge") + "," + Ramp("Body", "fill", 1, "Gauge") + "," +
                             Ramp("", "localSize.x") + "," + Ramp("", "glow", 1, "Gauge");
  animation->AddClip(RampClip(curves, "Loop"), "fillUp");
  animation->Play("fillUp");
  StepFrames(6, 0.1);
  // The registration is not tied to this fixture, so it is taken back before later tests run.
  AnimatedProperties::Unregister("Gauge", "fill");

  EXPECT_NEAR(gauge->fill, 0.6f, 1e-4);
  EXPECT_EQ(log.Count(LogType::Warning, "no Gauge component at path \"Body\""), 1) << log.Dump();
  EXPECT_EQ(log.Count(LogType::Warning, "no such Transform property at path \"\" (Transform.localSize.x)"), 1);
  EXPECT_EQ(log.Count(LogType::Warning, "no animated property at path \"\" (Gauge.glow)"), 1);
}

TEST_F(AnimationTest, ATargetDestroyedWhilePlayingIsSkipped) {
  LogCapture log;
  animation->AddClip(RampClip(Ramp("Body/Icon", "localPosition.x") + "," + Ramp("", "localPosition.y"), "Loop"), "go");
  animation->Play("go");
  StepFrames(2, 0.1);
  // The icon was found for two frames before it goes. The root's curve must run on to 0.5, with a
  // single warning for the lost path.
  Destroy(icon);
  StepFrames(3, 0.1);
  EXPECT_NEAR(root->transform()->localPosition().y, 0.5f, 1e-4);
  EXPECT_EQ(log.Count(LogType::Warning, "no object at path \"Body/Icon\""), 1) << log.Dump();
}

TEST_F(AnimationTest, TheAnimatedObjectDestroyedWhilePlayingStopsCleanly) {
  animation->AddClip(RampClip(Ramp("Body", "localPosition.x"), "Loop"), "go");
  animation->Play("go");
  StepFrames(2, 0.1);
  // A raw pointer could not be asked after the destruction; the handle can tell that its component
  // is gone.
  const Handle<Animation> handle(animation);
  Destroy(root);
  StepFrames(3, 0.1);
  EXPECT_FALSE(handle.alive());
  EXPECT_EQ(GameObject::Find("Root"), nullptr);
}

TEST_F(AnimationTest, BadRequestsAreErrorsNotCrashes) {
  LogCapture log;
  EXPECT_FALSE(animation->AddClip(nullptr, "none"));
  EXPECT_FALSE(animation->AddClip(RampClip(Ramp("", "localPosition.x")), ""));
  // Also shows that the refused AddClip left nothing behind under that name.
  EXPECT_FALSE(animation->Play("none"));
  EXPECT_EQ(animation->clipCount(), 0);
  EXPECT_EQ(animation->GetClip("none"), nullptr);
  EXPECT_TRUE(log.Contains(LogType::Error, "Animation.AddClip: no clip given for \"none\" on \"Root\""));
  EXPECT_TRUE(log.Contains(LogType::Error, "Animation.Play: no clip named \"none\" on \"Root\""));
  // An Animation without clips must get through its updates too.
  StepFrames(2);
}

TEST_F(AnimationTest, AddingUnderAnExistingNameReplacesTheClip) {
  auto first = RampClip(Ramp("", "localPosition.x"));
  auto second = RampClip(Ramp("", "localPosition.y"));
  animation->AddClip(first, "clip");
  animation->AddClip(second, "clip");
  EXPECT_EQ(animation->clipCount(), 1);
  // Compares the pointers, so it is the second clip object itself that must be stored.
  EXPECT_EQ(animation->GetClip("clip"), second);
  animation->RemoveClip("clip");
  EXPECT_EQ(animation->GetClip("clip"), nullptr);
}

TEST_F(AnimationTest, ACloneHasTheSameClipsAndPlaysOnItsOwnObjects) {
  animation->AddClip(RampClip(Ramp("Body", "localPosition.x"), "Loop"), "go");
  animation->Play("go");
  StepFrames(2, 0.1);
  // Cloned in mid-play at 0.2: the copy shares the clip but doesn't inherit the playing.
  GameObject* copy = Instantiate(root);
  auto* copied = copy->GetComponent<Animation>();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->GetClip("go"), animation->GetClip("go"));
  EXPECT_FALSE(copied->isPlaying());
  copied->Play("go");
  animation->Stop();
  // Only the copy runs now. Its Body began at 0.2, but curves set values rather than add to them,
  // so 0.3 s gives 0.3 and not 0.5; the original stays where it stopped.
  StepFrames(3, 0.1);
  EXPECT_NEAR(copy->transform()->Find("Body")->localPosition().x, 0.3f, 1e-4);
  EXPECT_NEAR(body->transform()->localPosition().x, 0.2f, 1e-4);
}

}  // namespace
