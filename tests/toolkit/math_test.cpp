/*
 * Checks the UI maths helpers against hand-worked values: list indices, frame-rate independent
 * springs, packed colours, pivot offsets, widget bounds and conversions between screen, world and
 * panel space. The first four groups are plain tests that call static functions on tables of cases
 * and need no scene. The rest run in a fixture that builds a small UI world with a camera on it,
 * place widgets, and compare the answers in design pixels or world units. UICamera keeps shared
 * state, so the fixture resets it on the way in and on the way out.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/math/mathf.h"
#include "toolkit/UICamera.h"
#include "toolkit/UIMath.h"
#include "toolkit/ui_world.h"

namespace kelvo::gui {
namespace {

TEST(UIMathIndices, ClampAndRepeat) {
  struct Case {
    int index, count, clamped, repeated;
  };
  // Repeating has to give a result in 0..count-1 for negative input too, which the plain %
  // operator does not: -11 of 5 is -11 + 15 = 4. The int limits show that nothing overflows on the
  // way: 2^31 leaves 2 when divided by 7, so the minimum wraps to 7 - 2 = 5. With a count of zero
  // or less there is no valid index, and both functions answer -1.
  for (const Case& c :
       {Case{0, 5, 0, 0}, Case{4, 5, 4, 4}, Case{5, 5, 4, 0}, Case{12, 5, 4, 2}, Case{-1, 5, 0, 4}, Case{-5, 5, 0, 0},
        Case{-6, 5, 0, 4}, Case{-11, 5, 0, 4}, Case{3, 1, 0, 0}, Case{std::numeric_limits<int>::min(), 7, 0, 5},
        Case{std::numeric_limits<int>::max(), 7, 6, 1}, Case{0, 0, -1, -1}, Case{3, -2, -1, -1}}) {
    SCOPED_TRACE(testing::Message() << c.index << " of " << c.count);
    EXPECT_EQ(UIMath::ClampIndex(c.index, c.count), c.clamped);
    EXPECT_EQ(UIMath::RepeatIndex(c.index, c.count), c.repeated);
  }
}

TEST(UIMathSprings, StepsDoNotDependOnTheFrameRate) {
  struct Case {
    float strength, deltaTime, factor;
  };
  // The factor is 1 - exp(-strength * time), so 8 over half a second gives 1 - exp(-4). A long
  // step ends at 1 and does not overshoot. Zero or negative strength or time, and NaN, give 0,
  // which leaves the value at its start of 10 in the lerp below.
  for (const Case& c : {Case{8, 0.5f, 1 - std::exp(-4.0f)}, Case{13, 1.0f / 60, 1 - std::exp(-13.0f / 60)},
                        Case{1, 1000, 1}, Case{0, 1, 0}, Case{-3, 1, 0}, Case{5, 0, 0}, Case{5, -1, 0},
                        Case{std::numeric_limits<float>::quiet_NaN(), 1, 0}}) {
    SCOPED_TRACE(testing::Message() << "strength " << c.strength << ", dt " << c.deltaTime);
    EXPECT_FLOAT_EQ(UIMath::SpringFactor(c.strength, c.deltaTime), c.factor);
    EXPECT_FLOAT_EQ(UIMath::SpringLerp(10, 30, c.strength, c.deltaTime), 10 + 20 * c.factor);
  }
  // Two frames of 1/60 s cover what one of 1/30 s covers, for positions and velocities.
  float twice = UIMath::SpringLerp(0, 100, 13, 1.0f / 60);
  // Exponential decay composes: what remains after two steps is exp(-13/60) squared, which equals
  // exp(-13/30). From 0 towards 100 the first step reaches about 19.5 and the second about 35.2,
  // the same as one double step. A factor of strength * time would not pass this.
  twice = UIMath::SpringLerp(twice, 100, 13, 1.0f / 60);
  EXPECT_NEAR(twice, UIMath::SpringLerp(0, 100, 13, 1.0f / 30), 1e-3f);
  Vector3 v = UIMath::SpringLerp(Vector3(0, 0, 0), Vector3(100, -50, 10), 9, 0.1f);
  v = UIMath::SpringLerp(v, Vector3(100, -50, 10), 9, 0.1f);
  const Vector3 once = UIMath::SpringLerp(Vector3(0, 0, 0), Vector3(100, -50, 10), 9, 0.2f);
  EXPECT_NEAR(v.x, once.x, 1e-3f);
  EXPECT_NEAR(v.y, once.y, 1e-3f);
  EXPECT_NEAR(v.z, once.z, 1e-3f);
  // Dampening multiplies the velocity by exp(-strength * time), so two steps of 0.05 s leave the
  // same share as one of 0.1 s. The y value below is 30 * exp(-0.9), about 12.2.
  const Vector3 damped = UIMath::SpringDampen(UIMath::SpringDampen(Vector3(60, 30, 0), 9, 0.05f), 9, 0.05f);
  EXPECT_NEAR(damped.x, UIMath::SpringDampen(Vector3(60, 30, 0), 9, 0.1f).x, 1e-4f);
  EXPECT_FLOAT_EQ(UIMath::SpringDampen(Vector3(60, 30, 0), 9, 0.1f).y, 30 * std::exp(-0.9f));
  EXPECT_FLOAT_EQ(UIMath::SpringDampen(Vector3(60, 30, 0), 0, 0.1f).x, 60) << "no strength keeps the velocity";
  EXPECT_FLOAT_EQ(UIMath::Lerp(2, 4, 0.25f), 2.5f);
  // The share is held in 0..1: 3 ends at 4 instead of running on to 8, and -1 stays at 2.
  EXPECT_FLOAT_EQ(UIMath::Lerp(2, 4, 3), 4);
  EXPECT_FLOAT_EQ(UIMath::Lerp(2, 4, -1), 2);
}

TEST(UIMathColours, HexIntegersBothWays) {
  struct Case {
    Color colour;
    std::uint32_t hex;
  };
  for (const Case& c :
       {Case{Color(1, 1, 1, 1), 0xFFFFFFFFu}, Case{Color(0, 0, 0, 0), 0x00000000u},
        Case{Color(1, 0, 0, 1), 0xFF0000FFu}, Case{Color::FromBytes(0x12, 0x34, 0x56, 0x78), 0x12345678u},
        Case{Color(0.5f, 0.25f, 0.75f, 1), 0x8040BFFFu},  // rounded to the nearest byte
        Case{Color(2, -1, 0, 1.5f), 0xFF0000FFu},         // held in 0..1
        Case{Color(std::numeric_limits<float>::quiet_NaN(), 0, 0, 1), 0x000000FFu}}) {
    SCOPED_TRACE(testing::Message() << std::hex << c.hex);
    // Red sits in the top byte and alpha in the lowest. For the rounded case 0.5 * 255 = 127.5
    // becomes 0x80, 63.75 becomes 0x40 and 191.25 becomes 0xBF. A NaN channel counts as 0.
    EXPECT_EQ(UIMath::ColorToHex(c.colour), c.hex);
  }
  for (std::uint32_t hex : {0xFFFFFFFFu, 0x00000000u, 0x12345678u, 0x8040BFFFu, 0xA0B0C0D0u}) {
    SCOPED_TRACE(testing::Message() << std::hex << hex);
    // Dividing a byte by 255 and rounding it back must return the same byte, so stored colours
    // survive repeated conversion.
    EXPECT_EQ(UIMath::ColorToHex(UIMath::HexToColor(hex)), hex);
  }
  const Color c = UIMath::HexToColor(0xFF800040u);
  EXPECT_FLOAT_EQ(c.r, 1);
  EXPECT_FLOAT_EQ(c.g, 128 / 255.0f);
  EXPECT_FLOAT_EQ(c.b, 0);
  EXPECT_FLOAT_EQ(c.a, 64 / 255.0f);
}

TEST(UIMathPivots, OffsetsAndTheirPivots) {
  using P = UIWidget::Pivot;
  struct Case {
    P pivot;
    Vector2 offset;
  };
  for (const Case& c : {Case{P::TopLeft, {0, 1}}, Case{P::Top, {0.5f, 1}}, Case{P::TopRight, {1, 1}},
                        Case{P::Left, {0, 0.5f}}, Case{P::Center, {0.5f, 0.5f}}, Case{P::Right, {1, 0.5f}},
                        Case{P::BottomLeft, {0, 0}}, Case{P::Bottom, {0.5f, 0}}, Case{P::BottomRight, {1, 0}}}) {
    SCOPED_TRACE(UIWidget::kPivotNames.NameOf(c.pivot));
    // An offset runs from 0 at the left or bottom to 1 at the right or top. Exact comparison is
    // fine because 0, 0.5 and 1 have exact float values.
    EXPECT_EQ(UIMath::GetPivotOffset(c.pivot), c.offset);
    EXPECT_EQ(UIMath::GetPivot(c.offset), c.pivot);
  }
  // Between the named places: the nearest third.
  EXPECT_EQ(UIMath::GetPivot({0.2f, 0.9f}), P::TopLeft);
  // Both 0.6 and 0.4 lie between 1/3 and 2/3, so each axis picks the middle.
  EXPECT_EQ(UIMath::GetPivot({0.6f, 0.4f}), P::Center);
  EXPECT_EQ(UIMath::GetPivot({0.9f, 0.1f}), P::BottomRight);
  // Values beyond 0..1 fall into the outer third on their side: -4 is left and 7 is top.
  EXPECT_EQ(UIMath::GetPivot({-4, 7}), P::TopLeft);
}

// The UI world: 1280x720 screen, one design pixel per screen pixel, the
// panel at the centre of the screen.
class UIMathWorld : public testing_support::UIWorld {
 protected:
  // The base set-up comes first because it provides camera_. State left by an earlier test is
  // cleared before the new UICamera is added.
  void SetUp() override {
    UIWorld::SetUp();
    UICamera::ResetState();
    camera_->gameObject()->AddComponent<UICamera>();
  }
  void TearDown() override {
    UICamera::ResetState();
    UIWorld::TearDown();
  }
  static void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
  }
};

TEST_F(UIMathWorld, BoundsOfAWidgetAndOfAHierarchy) {
  // A 100x40 centred widget at (50, 20) holding a 20x20 bottom-left one at
  // (60, 0) of its own space, under a group scaled 2x and moved (-100, 0).
  GameObject* group = Child("group", nullptr, {-100, 0, 0});
  // The group maps a local point to the panel as 2 * p - 100 in x and 2 * p in y. The outer widget
  // covers 0..100 x 0..40 of the group and the inner one 110..130 x 20..40, so their union is
  // 0..130 x 0..40, or -100..160 x 0..80 in the panel.
  group->transform()->setLocalScale({2, 2, 1});
  auto* outer = Add<UIWidget>("outer", group->transform(), {50, 20, 0});
  outer->SetDimensions(100, 40);
  auto* inner = Add<UIWidget>("inner", outer->transform(), {60, 0, 0});
  inner->setPivot(UIWidget::Pivot::BottomLeft);
  inner->SetDimensions(20, 20);
  auto* hidden = Add<UIWidget>("hidden", outer->transform(), {500, 500, 0});
  hidden->SetDimensions(10, 10);
  // Centred at 500 and 10 wide, this widget reaches 505, far enough to show at once whether an
  // inactive child was counted.
  hidden->gameObject()->SetActive(false);

  struct Case {
    const char* what;
    Bounds bounds;
    Vector3 min, max;
  };
  const Case cases[] = {
      {"hierarchy in the group's space",
       UIMath::CalculateRelativeWidgetBounds(group->transform(), outer->transform()),
       {0, 0, 0},
       {130, 40, 0}},
      {"hierarchy in the panel's space",
       UIMath::CalculateRelativeWidgetBounds(panel_->transform(), outer->transform()),
       {-100, 0, 0},
       {160, 80, 0}},
      {"hierarchy in its own space",
       UIMath::CalculateRelativeWidgetBounds(outer->transform(), outer->transform()),
       {-50, -20, 0},
       {80, 20, 0}},
      {"with the inactive child",
       UIMath::CalculateRelativeWidgetBounds(outer->transform(), outer->transform(), true),
       {-50, -20, 0},
       {505, 505, 0}},
      {"one widget without its children",
       UIMath::CalculateWidgetBounds(panel_->transform(), outer),
       {-100, 0, 0},
       {100, 80, 0}},
      {"the inner widget in the outer one's space",
       UIMath::CalculateWidgetBounds(outer->transform(), inner),
       {60, 0, 0},
       {80, 20, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.bounds.empty);
    ExpectNear(c.bounds.min, c.min);
    ExpectNear(c.bounds.max, c.max);
  }
  // World space: the panel's space scaled by the root (2 / 720).
  const Bounds world = UIMath::CalculateAbsoluteWidgetBounds(outer->transform());
  const float s = 2.0f / 720.0f;
  ExpectNear(world.min, Vector3(-100 * s, 0, 0), 1e-5f);
  ExpectNear(world.max, Vector3(160 * s, 80 * s, 0), 1e-5f);

  // A missing root, a missing widget and an inactive hierarchy all give empty bounds, so callers
  // must look at the empty flag before using min and max.
  EXPECT_TRUE(UIMath::CalculateRelativeWidgetBounds(nullptr, outer->transform()).empty);
  EXPECT_TRUE(UIMath::CalculateWidgetBounds(outer->transform(), nullptr).empty);
  EXPECT_TRUE(UIMath::CalculateAbsoluteWidgetBounds(hidden->transform()).empty) << "inactive, not asked for";
}

TEST_F(UIMathWorld, ScreenAndWorldThroughTheUICamera) {
  struct Case {
    Vector2 screen;
    Vector3 panelLocal;
  };
  for (const Case& c : {Case{{640, 360}, {0, 0, 0}}, Case{{740, 410}, {100, 50, 0}}, Case{{0, 0}, {-640, -360, 0}},
                        Case{{1280, 720}, {640, 360, 0}}}) {
    SCOPED_TRACE(testing::Message() << c.screen.x << "," << c.screen.y);
    const Vector3 world = UIMath::ScreenToWorld(*camera_, c.screen);
    // World units are 360 times larger than design pixels, hence the tighter tolerance here than
    // for the local comparison.
    ExpectNear(world, panel_->transform()->TransformPoint(c.panelLocal), 1e-5f);
    ExpectNear(UIMath::ScreenToLocal(*camera_, c.screen, *panel_->transform()), c.panelLocal, 1e-2f);
    const Vector2 back = UIMath::WorldToScreen(*camera_, world);
    EXPECT_NEAR(back.x, c.screen.x, 1e-2f);
    EXPECT_NEAR(back.y, c.screen.y, 1e-2f);
  }
  // A child moved and scaled: the pointer in its own design pixels.
  GameObject* scaled = Child("scaled", nullptr, {100, 0, 0});
  scaled->transform()->setLocalScale({2, 2, 1});
  // The pointer is at (300, -40) of the panel. Taking off the child's position leaves (200, -40),
  // and halving for its scale gives (100, -20).
  ExpectNear(UIMath::ScreenToLocal(*camera_, {640 + 300, 360 - 40}, *scaled->transform()), {100, -20, 0}, 1e-2f);

  EXPECT_EQ(UIMath::FindCameraForLayer(5), camera_);
  EXPECT_EQ(UIMath::FindCameraForLayer(0), nullptr);
  // Layers 32 and -1 have no bit in a 32-bit mask. They must give null, since shifting by such an
  // amount is undefined in C++.
  EXPECT_EQ(UIMath::FindCameraForLayer(32), nullptr);
  EXPECT_EQ(UIMath::FindCameraForLayer(-1), nullptr);
}

TEST_F(UIMathWorld, OverlayPositionPutsAMarkerOverAnObjectOfAnotherCamera) {
  // A scene camera of orthographic size 5 looking at (20, 0): the object at
  // (25, 2.5) shows three quarters across and three quarters up the screen.
  GameObject* sceneCameraObject = GameObject::Create("SceneCamera");
  sceneCameraObject->transform()->setPosition({20, 0, -10});
  auto* sceneCamera = sceneCameraObject->AddComponent<Camera>();
  sceneCamera->setOrthographicSize(5);
  sceneCamera->setCullingMask(1u << 0);
  const float halfWidth = 5.0f * 1280 / 720;
  // Half the camera's width is 5 * 16/9, about 8.89, so the object lies halfway from the middle to
  // the right edge and, at 2.5 of 5, halfway to the top. That is screen (960, 540), or (320, 180)
  // from the centre of the panel.
  const Vector3 object(20 + halfWidth / 2, 2.5f, 3);
  const Vector3 marker = UIMath::OverlayPosition(*sceneCamera, *camera_, object);
  const Vector2 screen = UIMath::WorldToScreen(*camera_, marker);
  EXPECT_NEAR(screen.x, 960, 1e-2f);
  EXPECT_NEAR(screen.y, 540, 1e-2f);
  EXPECT_FLOAT_EQ(marker.z, 3) << "the depth is kept";
  const Vector3 onPanel = panel_->transform()->InverseTransformPoint(marker);
  EXPECT_NEAR(onPanel.x, 320, 1e-2f);
  EXPECT_NEAR(onPanel.y, 180, 1e-2f);
}

}  // namespace
}  // namespace kelvo::gui
