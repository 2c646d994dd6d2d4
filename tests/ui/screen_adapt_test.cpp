// The components that adapt single objects to the screen: the pressed
// button offset, the auto scale, the background choice and the full-screen
// camera.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/assets/instantiate.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/time/time.h"
#include "support/engine_world.h"
#include "toolkit/UIToolkit.h"
#include "toolkit/UIWidget.h"
#include "ui/ColorCamera.h"
#include "ui/ScreenAdaptComponents.h"
#include "ui/UIAutoScale.h"
#include "ui/UIBGAdapt.h"
#include "ui/UIButtonOffset.h"

using kelvo::GameObject;
using kelvo::Vector3;
using AspectRatioSource = kelvo::gui::UIWidget::AspectRatioSource;

namespace {

// Four such frames add up to the 0.2 duration, so each step moves the button by a quarter of
// clickOffset; the fractions 0.25, 0.5 and 0.75 below are counts of those steps.
constexpr double kFrame = 0.05;  // a quarter of the default press duration

// Every test starts with the rest position captured and deltaTime equal to one kFrame. The second
// part matters because OnPress makes its first step at once, using the deltaTime of the frame that
// ran last.
class ButtonOffsetTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    button_ = GameObject::Create("Button");
    // The position has to be set before the first frame, since Start records whatever position it
    // finds as the rest.
    button_->transform()->setLocalPosition(rest_);
    offset_ = button_->AddComponent<UIButtonOffset>();
    StepFrames(1, kFrame);  // Start takes the rest position; deltaTime is one frame
  }
  Vector3 position() const { return button_->transform()->localPosition(); }
  // Reads clickOffset from the component, so the expectations stay right if its default changes;
  // only the fractions depend on kFrame and the duration.
  Vector3 At(float fraction) const { return rest_ + offset_->clickOffset * fraction; }

  Vector3 rest_{100, 50, 0};
  GameObject* button_ = nullptr;
  UIButtonOffset* offset_ = nullptr;
};

// The tolerance absorbs float rounding in the partly moved positions. Tests that expect the button
// back at rest compare with EXPECT_EQ instead.
void ExpectNear(const Vector3& actual, const Vector3& expected, const std::string& when) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4) << when;
  EXPECT_NEAR(actual.y, expected.y, 1e-4) << when;
  EXPECT_NEAR(actual.z, expected.z, 1e-4) << when;
}

// With the 0.2 duration the fractions run 0.25, 0.5, then 0.25 and 0, so the release takes only as
// long as the press had run and not a full duration.
TEST_F(ButtonOffsetTest, AReleaseAtHalfWayComesBackToRestExactly) {
  offset_->OnPress(true);  // the first step runs at once
  EXPECT_EQ(offset_->state(), UIButtonOffset::Pressing);
  ExpectNear(position(), At(0.25f), "first step");
  StepFrames(1, kFrame);
  ExpectNear(position(), At(0.5f), "half-way");

  offset_->OnPress(false);  // goes on from the current timer, no new rest
  EXPECT_EQ(offset_->state(), UIButtonOffset::Releasing);
  ExpectNear(position(), At(0.5f), "a running movement is not stepped again");
  StepFrames(1, kFrame);
  ExpectNear(position(), At(0.25f), "on the way back");
  StepFrames(1, kFrame);
  // The comparison is exact: the last step has to restore the recorded rest itself, because
  // subtracting the offset again could leave a rounding error that grows with each click.
  EXPECT_EQ(position(), rest_);
  EXPECT_EQ(offset_->state(), UIButtonOffset::AtRest);
  EXPECT_FALSE(offset_->moving());
}

TEST_F(ButtonOffsetTest, AHeldPressFinishesAndTheReleaseStartsAFreshMovement) {
  offset_->OnPress(true);
  // OnPress has already made one step, so these four frames make five chances to step against the
  // four that 0.2 / 0.05 needs. Rounding in the summed timer therefore cannot leave the movement
  // unfinished.
  StepFrames(4, kFrame);
  EXPECT_EQ(offset_->state(), UIButtonOffset::HeldDown);
  EXPECT_FALSE(offset_->moving());
  // The timer ends at the duration even if the steps would have carried it beyond, so a later
  // release starts from a full timer.
  EXPECT_FLOAT_EQ(offset_->timerValue(), offset_->duration);
  // The finishing step leaves the button where the step before put it.
  ExpectNear(position(), At(0.75f), "held down");

  offset_->OnPress(false);
  EXPECT_TRUE(offset_->moving());
  // A release from HeldDown must not record a new rest. The button stands at three quarters of the
  // offset here, and taking that as the rest would make it creep a little further with every
  // click.
  EXPECT_EQ(offset_->restPosition(), rest_);
  StepFrames(4, kFrame);
  EXPECT_EQ(position(), rest_);
  EXPECT_EQ(offset_->state(), UIButtonOffset::AtRest);
}

TEST_F(ButtonOffsetTest, TheMovementFollowsScaledTime) {
  kelvo::Time::setTimeScale(0.5f);
  // This frame has to run before the press, because the immediate step uses its scaled deltaTime:
  // 0.05 * 0.5 = 0.025, which is 0.125 of the 0.2 duration.
  StepFrames(1, kFrame);
  offset_->OnPress(true);
  ExpectNear(position(), At(0.125f), "half-speed first step");
  // The scale is static state of Time, not of this fixture. ExpectNear does not end the test when
  // it fails, so this line is reached in either case.
  kelvo::Time::setTimeScale(1.0f);
}

TEST_F(ButtonOffsetTest, TheRestIsTakenOnlyFromRest) {
  offset_->OnPress(true);
  StepFrames(1, kFrame);
  offset_->OnPress(false);
  // Neither of these two calls moves the button, since a movement is already running. The fraction
  // stays at 0.5 until the next frame takes it to 0.75, and the rest recorded at the first press
  // is kept.
  offset_->OnPress(true);  // pressed again while releasing
  EXPECT_EQ(offset_->restPosition(), rest_);
  StepFrames(1, kFrame);
  ExpectNear(position(), At(0.75f), "pressing on from the timer");
}

TEST_F(ButtonOffsetTest, DisablingPutsTheButtonBackAtRest) {
  offset_->OnPress(true);
  StepFrames(1, kFrame);
  // The reset happens inside this call, with no frame needed. The two frames afterwards show that
  // the dropped movement does not resume.
  offset_->setEnabled(false);
  EXPECT_EQ(position(), rest_);
  EXPECT_EQ(offset_->state(), UIButtonOffset::AtRest);
  EXPECT_EQ(offset_->timerValue(), 0.0f);
  StepFrames(2, kFrame);
  EXPECT_EQ(position(), rest_);
}

TEST_F(ButtonOffsetTest, HidingTheButtonStopsTheMovement) {
  offset_->OnPress(true);
  // The press has already shifted the button by a quarter, so merely receiving no more updates
  // would leave it displaced; hiding has to put it back as well.
  button_->SetActive(false);
  StepFrames(3, kFrame);
  EXPECT_FALSE(offset_->moving());
  EXPECT_EQ(position(), rest_);
}

// The screen size is global, so it is set to 1280x720 both before and after each test and no test
// depends on which one ran earlier.
class AdaptTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    kelvo::Screen::SetSize(1280, 720);
  }
  void TearDown() override {
    kelvo::Screen::SetSize(1280, 720);
    EngineTest::TearDown();
  }
};

TEST_F(AdaptTest, AutoScaleFollowsTheWidgetOnTheNamedAxes) {
  struct Case {
    AspectRatioSource aspect;
    Vector3 authored;
    Vector3 expected;
  };
  // The widget's 640x360 gives a ratio of 0.5 on both axes. The ratio multiplies the authored
  // scale and leaves z alone, so {2, 3, 4} becomes {1, 1.5, 4}, while an aspect based on one axis
  // keeps the authored value on the other.
  for (const Case c : {Case{AspectRatioSource::Free, {1, 1, 1}, {0.5f, 0.5f, 1}},
                       Case{AspectRatioSource::BasedOnWidth, {1, 1, 1}, {0.5f, 1, 1}},
                       Case{AspectRatioSource::BasedOnHeight, {1, 1, 1}, {1, 0.5f, 1}},
                       Case{AspectRatioSource::Free, {2, 3, 4}, {1, 1.5f, 4}}}) {
    GameObject* followed = GameObject::Create("Frame");
    auto* widget = followed->AddComponent<kelvo::gui::UIWidget>();
    widget->SetDimensions(640, 360);
    GameObject* scaled = GameObject::Create("Scaled");
    // The authored scale must be in place before the first frame, because that is when the
    // component takes it as its base.
    scaled->transform()->setLocalScale(c.authored);
    auto* autoScale = scaled->AddComponent<UIAutoScale>();
    autoScale->aspect = c.aspect;
    autoScale->follow = widget->handle<kelvo::gui::UIWidget>();
    StepFrames(3);  // the authored scale is taken once, so frames do not compound
    EXPECT_EQ(scaled->transform()->localScale(), c.expected) << static_cast<int>(c.aspect);
    kelvo::Object::Destroy(followed);
    kelvo::Object::Destroy(scaled);
    StepFrames(1);
  }
}

// With follow unset there is no ratio to apply, and the authored scale must survive as it is, not
// fall to zero or to one.
TEST_F(AdaptTest, AutoScaleWithoutAWidgetLeavesTheScale) {
  GameObject* scaled = GameObject::Create("Scaled");
  scaled->transform()->setLocalScale({2, 2, 2});
  scaled->AddComponent<UIAutoScale>();
  StepFrames(2);
  EXPECT_EQ(scaled->transform()->localScale(), Vector3(2, 2, 2));
}

TEST_F(AdaptTest, TheBackgroundIsChosenByTheScreenAspect) {
  struct Case {
    int width, height;
    bool wide;
  };
  // The limit is 16:9 and belongs to the wide side: 1280x720 and 1920x1080 match it exactly, while
  // 1279x720, at about 1.776, already counts as narrow.
  for (const Case c : {Case{1280, 720, true}, Case{1920, 1080, true}, Case{2340, 1080, true}, Case{1024, 768, false},
                       Case{1279, 720, false}}) {
    kelvo::Screen::SetSize(c.width, c.height);
    GameObject* holder = GameObject::Create("Backgrounds");
    GameObject* narrow = GameObject::Create("bg1", holder->transform());
    GameObject* wide = GameObject::Create("bg2", holder->transform());
    // Both backgrounds start in the opposite of the expected state, so a component that switches
    // only one of them, or none, fails in every case.
    narrow->SetActive(c.wide);
    wide->SetActive(!c.wide);
    auto* adapt = holder->AddComponent<UIBGAdapt>();
    adapt->bg1 = narrow->handle<GameObject>();
    adapt->bg2 = wide->handle<GameObject>();
    StepFrames(1);
    EXPECT_EQ(wide->activeSelf(), c.wide) << c.width << "x" << c.height;
    EXPECT_EQ(narrow->activeSelf(), !c.wide) << c.width << "x" << c.height;
    kelvo::Object::Destroy(holder);
    StepFrames(1);
  }
}

// A missing bg1 must not stop bg2 from being handled. The fixture's 1280x720 screen counts as
// wide, so bg2 is the one to show.
TEST_F(AdaptTest, ABackgroundAdaptWithOneBackgroundStillShowsIt) {
  GameObject* holder = GameObject::Create("Backgrounds");
  GameObject* wide = GameObject::Create("bg2", holder->transform());
  wide->SetActive(false);
  holder->AddComponent<UIBGAdapt>()->bg2 = wide->handle<GameObject>();
  StepFrames(1);
  EXPECT_TRUE(wide->activeSelf());
}

TEST_F(AdaptTest, ColorCameraTakesTheWholeScreenAtAWorldPosition) {
  GameObject* rig = GameObject::Create("Rig");
  // The parent is moved away from the origin so that world and local positions differ: writing
  // originPos as a local position would put the camera at (6, 7, -10).
  rig->transform()->setPosition({5, 5, 0});
  GameObject* cameraObject = GameObject::Create("Camera", rig->transform());
  auto* camera = cameraObject->AddComponent<kelvo::Camera>();
  camera->setRect(kelvo::Rect(0.5f, 0.25f, 0.5f, 0.5f));
  auto* colorCamera = cameraObject->AddComponent<ColorCamera>();  // its own camera
  colorCamera->originPos = {1, 2, -10};
  StepFrames(1);
  EXPECT_EQ(camera->rect(), kelvo::Rect(0, 0, 1, 1));
  EXPECT_EQ(cameraObject->transform()->position(), Vector3(1, 2, -10));

  GameObject* other = GameObject::Create("Other");
  auto* otherCamera = other->AddComponent<kelvo::Camera>();
  otherCamera->setRect(kelvo::Rect(0, 0, 0.5f, 0.5f));
  GameObject* setter = GameObject::Create("Setter");
  // The setter object has no camera of its own, so only the explicit reference can lead to the
  // camera whose rect changes.
  setter->AddComponent<ColorCamera>()->camera = otherCamera->handle<kelvo::Camera>();
  StepFrames(1);
  EXPECT_EQ(otherCamera->rect(), kelvo::Rect(0, 0, 1, 1));
}

TEST_F(AdaptTest, ColorCameraWithoutACameraDoesNothing) {
  GameObject* lonely = GameObject::Create("Lonely");
  lonely->transform()->setPosition({3, 3, 3});
  // Without a camera the object itself must not be moved to originPos either.
  lonely->AddComponent<ColorCamera>()->originPos = {9, 9, 9};
  StepFrames(2);
  EXPECT_EQ(lonely->transform()->position(), Vector3(3, 3, 3));
}

// Templates name the components and wire their references.
TEST_F(AdaptTest, TemplatesConfigureTheComponents) {
  // Both registrations come before Instantiate, which finds the component types by the names in
  // the template.
  kelvo::gui::RegisterToolkitComponents();
  RegisterScreenAdaptComponents();
  kelvo::Screen::SetSize(1024, 768);
  // The references name children that come later in the text, so they can be resolved only once
  // the whole tree is built. The backgrounds start in the wrong state for 1024x768, whose ratio of
  // 1.33 asks for bg1.
  const auto node = nlohmann::json::parse(R"({
    "name": "Screen",
    "components": [
      {"type": "UIBGAdapt", "bg1": {"ref": "narrow"}, "bg2": {"ref": "wide"}},
      {"type": "UIButtonOffset", "clickOffset": [4, 6, 0], "duration": 0.5},
      {"type": "UIAutoScale", "aspect": 2, "follow": {"ref": "frame"}, "tarWidth": 100, "tarHeiht": 200}
    ],
    "children": [
      {"name": "bg1", "id": "narrow", "active": false},
      {"name": "bg2", "id": "wide"},
      {"name": "Frame", "id": "frame", "components": [{"type": "UIWidget", "width": 50, "height": 100}]}
    ]})");
  GameObject* screen = kelvo::Instantiate(node);
  ASSERT_NE(screen, nullptr);
  StepFrames(1);
  EXPECT_TRUE(screen->transform()->Find("bg1")->gameObject()->activeSelf());
  EXPECT_FALSE(screen->transform()->Find("bg2")->gameObject()->activeSelf());
  const auto* offset = screen->GetComponent<UIButtonOffset>();
  ASSERT_NE(offset, nullptr);
  EXPECT_EQ(offset->clickOffset, Vector3(4, 6, 0));
  EXPECT_FLOAT_EQ(offset->duration, 0.5f);
  // Aspect 2 selects the height: 100 / 200 = 0.5 on y. The width ratio is 0.5 as well, so x
  // staying at 1 shows that the number was read as the right axis.
  EXPECT_EQ(screen->transform()->localScale(), Vector3(1, 0.5f, 1));
}

}  // namespace
