/*
 * Plays a JSON animation clip on a parent object and checks the values it writes to a child
 * widget, then builds an object with an animation component from a JSON template. Both tests
 * register the toolkit components before they use type names in JSON.
 */
#include <gtest/gtest.h>

#include "engine/anim/animation.h"
#include "engine/assets/instantiate.h"
#include "toolkit/UISprite.h"
#include "toolkit/UIToolkit.h"
#include "toolkit/ui_world.h"

namespace kelvo::gui {
namespace {

class WidgetAnimationTest : public testing_support::UIWorld {};

TEST_F(WidgetAnimationTest, ClipsDriveWidgetAlphaSizeAndColour) {
  RegisterToolkitComponents();
  GameObject* effect = Child("Effect");
  UISprite* glow = Add<UISprite>("Glow", effect->transform());
  // The starting size differs from the clip's, so 125 by 40 can only come from the curves.
  glow->SetDimensions(10, 10);
  std::string error;
  // Paths are relative to the object holding the animation, and curves naming UIWidget reach the
  // UISprite on "Glow". Keys read as time, value, and slopes in and out.
  auto clip = AnimationClip::FromJson("Pulse", R"({"curves": [
      {"path": "Glow", "type": "UIWidget", "property": "alpha", "keys": [[0, 1, -1, -1], [1, 0, -1, -1]]},
      {"path": "Glow", "type": "UIWidget", "property": "width", "keys": [[0, 100, 100, 100], [1, 200, 100, 100]]},
      {"path": "Glow", "type": "UIWidget", "property": "height", "keys": [[0, 40], [1, 40]]},
      {"path": "Glow", "type": "UIWidget", "property": "color.g", "keys": [[0, 0, 1, 1], [1, 1, 1, 1]]}]})",
                                      &error);
  ASSERT_NE(clip, nullptr) << error;
  auto* animation = effect->AddComponent<Animation>();
  animation->AddClip(clip, "pulse");
  animation->Play("pulse");
  // The clip lasts 1 s, so this is 0.25 s: alpha 1 - 0.25 = 0.75, width 100 + 25 = 125. Sample
  // applies it without stepping a frame.
  animation->GetState("pulse")->setNormalizedTime(0.25f);
  animation->Sample();

  EXPECT_NEAR(glow->alpha(), 0.75f, 1e-4);
  EXPECT_EQ(glow->width(), 125);
  EXPECT_EQ(glow->height(), 40);
  EXPECT_NEAR(glow->color().g, 0.25f, 1e-4);
}

TEST_F(WidgetAnimationTest, TemplatesCanCarryAnAnimation) {
  RegisterToolkitComponents();
  GameObject* made = Instantiate(nlohmann::json::parse(R"({"name": "Fx", "components": [{"type": "Animation"}]})"));
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made->GetComponent<Animation>(), nullptr);
}

}  // namespace
}  // namespace kelvo::gui
