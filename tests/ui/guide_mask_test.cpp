// The tutorial overlay: the values handed to its drawing program, the hole
// following a moving target, presses through the hole only, and pictures of
// the three hole shapes drawn by the offscreen backend.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "engine/input/input.h"
#include "engine/physics2d/box_collider.h"
#include "engine/render/guide_mask.h"
#include "toolkit/UIAtlas.h"
#include "toolkit/UICamera.h"
#include "toolkit/UIEventListener.h"
#include "toolkit/UISprite.h"
#include "toolkit/UITexture.h"
#include "toolkit/ui_world.h"
#include "ui/GuideMask.h"

namespace {

using kelvo::Color32;
using kelvo::GameObject;
using kelvo::Vector2;
using kelvo::Vector3;
namespace gui = kelvo::gui;
namespace gm = kelvo::guide_mask;

// Stacks three layers by depth: backdrop 0, targets 5, overlay 20. The overlay is a child of the
// object that carries GuideMask and has a collider over the whole screen, so without a hole it
// takes each press.
class GuideMaskWorld : public testing_support::UIWorld {
 protected:
  void SetUp() override {
    UIWorld::SetUp();
    camera_->gameObject()->AddComponent<gui::UICamera>();
    // A white backdrop, the target above it and the overlay over both.
    auto* backdrop = Add<gui::UITexture>("Backdrop");
    backdrop->setMainTexture(testing_support::SolidTexture(2, 2, {255, 255, 255, 255}));
    backdrop->SetDimensions(1280, 720);
    backdrop->setDepth(0);
    GameObject* maskObject = Child("Guide");
    overlay_ = Add<gui::UITexture>("Overlay", maskObject->transform());
    overlay_->setMainTexture(testing_support::SolidTexture(2, 2, {255, 255, 255, 255}));
    overlay_->setColor(kelvo::Color(0, 0, 0, 1));
    overlay_->SetDimensions(1280, 720);
    overlay_->setDepth(20);
    overlay_->gameObject()->AddComponent<kelvo::BoxCollider>();
    // Added last, when the overlay and its collider already exist beneath it.
    mask_ = maskObject->AddComponent<GuideMask>();
  }
  gui::UIWidget* PlainTarget(Vector3 at, int w, int h) {
    auto* target = Add<gui::UIWidget>("Target", nullptr, at);
    target->SetDimensions(w, h);
    target->setDepth(5);
    return target;
  }
  // The hole's point for a design-pixel position (origin in the middle).
  Vector3 HolePoint(float x, float y) const {
    // Goes from screen to world, then into the mask's local space, and from there into hole space,
    // where both coordinates lie between 0 and 1 inside the hole.
    const Vector3 world = camera_->ScreenToWorldPoint(Vector3(640 + x, 360 + y, 0));
    return mask_->maskAreaMatrix().MultiplyPoint3x4(mask_->transform()->worldToLocalMatrix().MultiplyPoint3x4(world));
  }
  // Calls the overlay's render hook by hand on a fresh material, so the values meant for the
  // drawing program can be read without drawing a frame.
  kelvo::Material Drawn() {
    kelvo::Material material;
    overlay_->onRender(material);
    return material;
  }

  gui::UITexture* overlay_ = nullptr;
  GuideMask* mask_ = nullptr;
};

class GuideMaskTest : public GuideMaskWorld {};

TEST_F(GuideMaskTest, TheRectangleHoleMapsTheTargetOntoTheUnitSquare) {
  gui::UIWidget* target = PlainTarget(Vector3(200, 100, 0), 160, 120);
  mask_->ShowMask(0.1f, target, MaskType::UIWidget, 0.8f, 0, 1, Vector3());
  const kelvo::Material material = Drawn();
  const auto& p = material.inputs();
  // The first value is the 0.1 passed to ShowMask and the second is 1 while the mask is shown.
  // After ResetMask, at the end of this test, they are 0.5 and 0.
  EXPECT_EQ(p.vectors.at(gm::kClipAtten), (std::array<float, 4>{0.1f, 1, 0, 0}));
  // A plain widget has no picture to cut the hole from, so the whole unit square is used, with no
  // mask texture and no sprite keyword.
  EXPECT_EQ(p.vectors.at(gm::kMaskOffset), (std::array<float, 4>{1, 1, 0, 0}));
  EXPECT_FALSE(material.IsKeywordEnabled(gm::kSpriteKeyword));
  EXPECT_EQ(p.textures.count(gm::kMaskTexture), 0u);
  // The target is 160 x 120 around (200, 100), so it spans 120 to 280 across and 40 to 160
  // upwards. These corners must land on (0, 0) and (1, 1).
  const Vector3 lowLeft = HolePoint(120, 40), centre = HolePoint(200, 100), highRight = HolePoint(280, 160);
  EXPECT_NEAR(lowLeft.x, 0, 1e-4);
  EXPECT_NEAR(lowLeft.y, 0, 1e-4);
  EXPECT_NEAR(centre.x, 0.5, 1e-4);
  EXPECT_NEAR(highRight.x, 1, 1e-4);
  EXPECT_NEAR(highRight.y, 1, 1e-4);

  // A larger scale makes a larger hole around the same centre.
  mask_->ShowMask(0.1f, target, MaskType::UIWidget, 0.8f, 0, 2, Vector3());
  Drawn();
  EXPECT_NEAR(HolePoint(200, 100).x, 0.5, 1e-4);
  // At scale 2 the hole is 320 wide and runs from 40 to 360, so x = 280 lies at 240 / 320 = 0.75.
  EXPECT_NEAR(HolePoint(280, 100).x, 0.75, 1e-4);

  mask_->ResetMask();
  EXPECT_EQ(Drawn().inputs().vectors.at(gm::kClipAtten), (std::array<float, 4>{0.5f, 0, 0, 0}));
}

TEST_F(GuideMaskTest, ASpriteHoleReadsItsRectangleInTheAtlas) {
  auto* atlas = Child("Atlas")->AddComponent<gui::UIAtlas>();
  atlas->setTexture(testing_support::SolidTexture(256, 256, {255, 255, 255, 255}));
  gui::UISpriteData data;
  data.name = "star";
  data.x = 10;
  data.y = 20;
  data.width = 30;
  data.height = 40;
  atlas->AddSprite(data);
  auto* sprite = Add<gui::UISprite>("Star");
  sprite->setAtlas(atlas);
  sprite->setSpriteName("star");
  sprite->SetDimensions(30, 40);
  mask_->ShowMask(0, sprite, MaskType::UISprite, 0.8f, 0, 1, Vector3());
  const kelvo::Material material = Drawn();
  // Size first, then offset, as fractions of 256: 30/256, 40/256 and 10/256. The last is 1 - (20 +
  // 40)/256 = 0.765625, because sprite rows count from the top of the atlas and texture
  // coordinates from the bottom.
  EXPECT_EQ(material.inputs().vectors.at(gm::kMaskOffset),
            (std::array<float, 4>{0.1171875f, 0.15625f, 0.0390625f, 0.765625f}));
  EXPECT_TRUE(material.IsKeywordEnabled(gm::kSpriteKeyword));
  EXPECT_EQ(material.inputs().textures.at(gm::kMaskTexture), atlas->texture());
}

TEST_F(GuideMaskTest, TheHoleFollowsAMovingTargetForItsDurationOrUntilReset) {
  struct Case {
    float duration;
    float at2s;  // where the hole's centre is after 2 s of moving 100 px/s
  };
  // At 100 px/s, following for 1.5 s ends at 150. A negative duration follows until the reset and
  // reaches 200, and 0 leaves the hole where it was opened.
  for (const Case c : {Case{1.5f, 150}, Case{-1, 200}, Case{0, 0}}) {
    gui::UIWidget* target = PlainTarget(Vector3(0, 0, 0), 100, 100);
    mask_->ShowMask(0, target, MaskType::UIWidget, 0.8f, c.duration, 1, Vector3());
    StepFrames(1);
    // 100 frames of 0.02 s with 2 pixels each make the 2 s and 200 pixels of the table.
    for (int frame = 0; frame < 100; ++frame) {
      target->transform()->setLocalPosition(target->transform()->localPosition() + Vector3(2, 0, 0));
      StepFrames(1, 0.02);
    }
    // The hole's centre in design pixels: where the unit square's middle lies.
    const float centreX = [&] {
      // Searches pixel by pixel for the first position in the right half of the hole. If there is
      // none, 9999 makes the check fail.
      for (float x = -400; x <= 400; x += 1) {
        if (HolePoint(x, 0).x >= 0.5f) return x;
      }
      return 9999.0f;
    }();
    // The tolerance covers about two frames of movement and the one-pixel search step.
    EXPECT_NEAR(centreX, c.at2s, 4.5f) << "follow duration " << c.duration;
    mask_->ResetMask();
    // Removed at once, so the next round has only its own target.
    kelvo::Object::DestroyImmediate(target->gameObject());
  }
}

TEST_F(GuideMaskTest, PressesReachOnlyTheTargetThroughTheHole) {
  gui::UIWidget* target = PlainTarget(Vector3(200, 100, 0), 160, 120);
  target->gameObject()->AddComponent<kelvo::BoxCollider>();
  auto* other = PlainTarget(Vector3(-300, 0, 0), 100, 100);
  other->gameObject()->AddComponent<kelvo::BoxCollider>();
  int targetClicks = 0, otherClicks = 0;
  gui::UIEventListener::Get(target->gameObject())->onClick.Add([&](GameObject*) { ++targetClicks; });
  gui::UIEventListener::Get(other->gameObject())->onClick.Add([&](GameObject*) { ++otherClicks; });
  mask_->ShowMask(0, target, MaskType::UIWidget, 0.8f, 0, 1, Vector3());
  StepFrames(2);
  // Move, press and release each get a frame, so the event camera sees them as separate steps.
  const auto click = [&](float x, float y) {
    kelvo::Input::QueueMouseMove(Vector2(640 + x, 360 + y));
    StepFrames(1);
    kelvo::Input::QueueMouseButton(0, true);
    StepFrames(1);
    kelvo::Input::QueueMouseButton(0, false);
    StepFrames(1);
  };
  click(200, 100);   // inside the hole
  click(-300, 0);    // on the other widget, under the overlay
  click(500, -300);  // on nothing but the overlay
  EXPECT_EQ(targetClicks, 1);
  EXPECT_EQ(otherClicks, 0);
  mask_->ResetMask();
  // ResetMask closes the hole but leaves the overlay and its collider in place, so the same press
  // no longer gets through.
  click(200, 100);
  EXPECT_EQ(targetClicks, 1) << "closed, the overlay covers the target too";
}

// Pictures: white backdrop, black overlay at 80 %; inside the hole the
// backdrop shows (255), outside it is darkened to 51.
class GuideMaskPicture : public GuideMaskWorld {
 protected:
  std::shared_ptr<kelvo::Texture2D> Render(const std::string& name) {
    // The backend must be switched before stepping, so that the frames are drawn into the picture
    // read below. The PNG is for looking at; the checks use the returned pixels.
    kelvo::OffscreenRenderBackend* offscreen = UseOffscreen();
    StepFrames(3);
    const auto folder = std::filesystem::path(SHELL_BINARY_DIR) / "pictures";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(offscreen->SavePNG((folder / ("GuideMask-" + name + ".png")).string()));
    return offscreen->ReadPixels();
  }
  static int Grey(const kelvo::Texture2D& picture, float x, float y) {
    // Reads the red channel alone, which equals the grey value wherever backdrop and overlay are
    // the only things drawn.
    return picture.GetPixel32(static_cast<int>(640 + x), static_cast<int>(360 + y)).r;
  }
};

TEST_F(GuideMaskPicture, RectangleHole) {
  gui::UIWidget* target = PlainTarget(Vector3(200, 100, 0), 160, 120);
  mask_->ShowMask(0, target, MaskType::UIWidget, 0.8f, 0, 1, Vector3());
  auto picture = Render("rectangle");
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(Grey(*picture, 200, 100), 255);
  // The hole's corner is at (120, 40), so this point is 5 pixels inside on both axes, and x = 115
  // below is 5 pixels outside. There the 80 % black leaves 255 * 0.2 = 51.
  EXPECT_EQ(Grey(*picture, 125, 45), 255) << "just inside a corner";
  EXPECT_NEAR(Grey(*picture, 115, 100), 51, 2) << "just left of the hole";
  EXPECT_NEAR(Grey(*picture, -400, -200), 51, 2);
}

TEST_F(GuideMaskPicture, SpriteHoleTakesTheSpriteShape) {
  // A 64 x 64 atlas whose sprite (16, 16, 32, 32) is a disc.
  auto picture = std::make_shared<kelvo::Texture2D>(64, 64);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      // Measured from pixel centres to the middle of the atlas. The limit 256 is 16 squared, so
      // the disc just fills the 32 x 32 sprite; the colour is the same outside it and only alpha
      // differs.
      const float dx = x + 0.5f - 32, dy = y + 0.5f - 32;
      picture->SetPixel32(x, y, {255, 200, 0, static_cast<std::uint8_t>(dx * dx + dy * dy <= 256 ? 255 : 0)});
    }
  }
  auto* atlas = Child("Atlas")->AddComponent<gui::UIAtlas>();
  atlas->setTexture(picture);
  gui::UISpriteData disc;
  disc.name = "disc";
  disc.x = disc.y = 16;
  disc.width = disc.height = 32;
  atlas->AddSprite(disc);
  auto* sprite = Add<gui::UISprite>("Disc", nullptr, Vector3(-150, 0, 0));
  sprite->setAtlas(atlas);
  sprite->setSpriteName("disc");
  sprite->SetDimensions(200, 200);
  sprite->setDepth(5);
  mask_->ShowMask(0, sprite, MaskType::UISprite, 0.8f, 0, 1, Vector3());
  auto drawn = Render("sprite");
  ASSERT_NE(drawn, nullptr);
  EXPECT_GT(Grey(*drawn, -150, 0), 200) << "the disc's middle is open (the orange sprite shows)";
  // The sprite is drawn 200 wide around x = -150, giving the disc a radius of 100. This point is
  // 90 away on both axes, about 127 in all, so it is within the rectangle but off the disc.
  EXPECT_NEAR(Grey(*drawn, -240, 90), 51, 2) << "a corner of the rectangle outside the disc stays dark";
  EXPECT_NEAR(Grey(*drawn, 300, 0), 51, 2);
}

TEST_F(GuideMaskPicture, TextureHoleTakesTheTexturesAlpha) {
  auto half = std::make_shared<kelvo::Texture2D>(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) half->SetPixel32(x, y, {0, 128, 255, static_cast<std::uint8_t>(x < 4 ? 255 : 0)});
  auto* texture = Add<gui::UITexture>("Half", nullptr, Vector3(100, -100, 0));
  texture->setMainTexture(half);
  texture->SetDimensions(240, 160);
  texture->setDepth(5);
  mask_->ShowMask(0, texture, MaskType::UITexture, 0.8f, 0, 1, Vector3());
  auto drawn = Render("texture");
  ASSERT_NE(drawn, nullptr);
  // The texture spans x from -20 to 220 and its opaque half ends at 100, so 40 is open and 160 is
  // not. Blue is read here because the texture's red is 0, which Grey would report as dark.
  EXPECT_EQ(drawn->GetPixel32(640 + 40, 360 - 100).b, 255) << "the opaque half is open";
  EXPECT_NEAR(Grey(*drawn, 160, -100), 51, 2) << "the clear half stays dark";
}

}  // namespace
