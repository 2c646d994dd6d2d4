/*
 * Draws small scenes with the offscreen backend and checks single pixels of the picture read back.
 * A test fills commands_, the collector from SetUp submits them, and Render steps one frame and
 * returns the pixels. On the fixture's 100x100 screen a world coordinate plus 50 gives the pixel,
 * with y counted upwards from the bottom. The tests cover placement, blending, clipping, texture
 * sampling and saving to PNG.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/offscreen/offscreen_backend.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "support/engine_world.h"
#include "support/temp_dir.h"

namespace kelvo {
namespace {

// A 100x100 screen seen by a camera of size 50 at the origin: world units
// are pixels, (0,0) is the centre.
class OffscreenBackendPicture : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Screen::SetSize(100, 100);
    auto backend = std::make_unique<OffscreenRenderBackend>();
    // Renderer takes ownership on the next line, so this pointer lives only as long as the
    // installed backend.
    offscreen_ = backend.get();
    Renderer::SetBackend(std::move(backend));
    camera_ = GameObject::Create("cam")->AddComponent<Camera>();
    // The size is half the visible height: 100 units over 100 pixels, one unit per pixel.
    camera_->setOrthographicSize(50);
    // Opaque blue marks each pixel that no quad has touched.
    camera_->setBackgroundColor(Color(0, 0, 1, 1));
    token_ = Renderer::collectors().Add([this] {
      for (const DrawCommand& c : commands_) Renderer::Submit(c);
    });
  }
  void TearDown() override {
    // The collector captures this and must not outlive the fixture.
    Renderer::collectors().Remove(token_);
    EngineTest::TearDown();
  }
  // Corners run bottom left, top left, top right, bottom right, and v grows with y, so a texture
  // stands upright.
  static DrawCommand Quad(float x0, float y0, float x1, float y1, Color color) {
    DrawCommand c;
    c.vertices = {{{x0, y0, 0}, {0, 0}, color},
                  {{x0, y1, 0}, {0, 1}, color},
                  {{x1, y1, 0}, {1, 1}, color},
                  {{x1, y0, 0}, {1, 0}, color}};
    return c;
  }
  std::shared_ptr<Texture2D> Render() {
    StepFrames(1);
    auto picture = offscreen_->ReadPixels();
    // An ASSERT cannot be used in a function that returns a value, so callers assert on the
    // pointer again before reading pixels.
    EXPECT_NE(picture, nullptr);
    return picture;
  }

  OffscreenRenderBackend* offscreen_ = nullptr;
  Camera* camera_ = nullptr;
  std::vector<DrawCommand> commands_;
  Multicast<>::Token token_ = 0;
};

TEST_F(OffscreenBackendPicture, SolidQuadLandsWhereTheCameraPutsIt) {
  // Covers pixels x 50 to 90 and y 50 to 70.
  commands_.push_back(Quad(0, 0, 40, 20, Color(1, 0, 0, 1)));  // upper right of centre
  auto picture = Render();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetPixel32(60, 55), (Color32{255, 0, 0, 255}));  // inside
  EXPECT_EQ(picture->GetPixel32(40, 55), (Color32{0, 0, 255, 255}));  // left of it: background
  EXPECT_EQ(picture->GetPixel32(60, 75), (Color32{0, 0, 255, 255}));  // above it
  EXPECT_EQ(picture->GetPixel32(60, 45), (Color32{0, 0, 255, 255}));  // below the centre line
}

TEST_F(OffscreenBackendPicture, LaterQueuesDrawOverEarlierAndAlphaBlends) {
  DrawCommand top = Quad(-20, -20, 20, 20, Color(1, 1, 1, 0.5f));
  top.renderQueue = 3001;
  // Keeps the default queue, which has to be below 3001 for this quad to be drawn first.
  DrawCommand below = Quad(-30, -30, 30, 30, Color(1, 0, 0, 1));
  commands_ = {top, below};  // submitted first, drawn last
  auto picture = Render();
  ASSERT_NE(picture, nullptr);
  // Half-transparent white over red leaves red at 255 and lifts green to about 0.5 * 255 = 128.
  // Pixel 25 is world x = -25, which only the larger quad covers.
  const Color32 mixed = picture->GetPixel32(50, 50);
  EXPECT_NEAR(mixed.r, 255, 3);
  EXPECT_NEAR(mixed.g, 128, 2);
  EXPECT_EQ(picture->GetPixel32(25, 50), (Color32{255, 0, 0, 255}));
}

TEST_F(OffscreenBackendPicture, ClipRectangleCutsTheQuad) {
  DrawCommand c = Quad(-40, -40, 40, 40, Color(0, 1, 0, 1));
  c.clipped = true;
  // The strip covers pixels x 40 to 60. Pixels 30 and 70 lie inside the quad but outside the
  // strip, so background there proves the cut.
  c.clip = Rect(-10, -40, 20, 80);  // a vertical strip through the centre
  commands_.push_back(c);
  auto picture = Render();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetPixel32(50, 50), (Color32{0, 255, 0, 255}));
  EXPECT_EQ(picture->GetPixel32(30, 50), (Color32{0, 0, 255, 255}));
  EXPECT_EQ(picture->GetPixel32(70, 50), (Color32{0, 0, 255, 255}));
}

TEST_F(OffscreenBackendPicture, SoftClipFadesTowardsTheEdge) {
  DrawCommand c = Quad(-40, -40, 40, 40, Color(0, 1, 0, 1));
  c.clipped = true;
  c.clip = Rect(-20, -40, 40, 80);  // screen x 30..70
  c.softness = Vector2(10, 0);      // fading over 30..40 and 60..70
  commands_.push_back(c);
  auto picture = Render();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetPixel32(50, 50), (Color32{0, 255, 0, 255}));  // inside the fade: full colour
  EXPECT_EQ(picture->GetPixel32(45, 50), (Color32{0, 255, 0, 255}));
  const Color32 halfway = picture->GetPixel32(35, 50);  // half faded: green over blue
  EXPECT_NEAR(halfway.g, 128, 20);
  EXPECT_NEAR(halfway.b, 128, 20);
  // Pixel 31 is just over a tenth of the way into the fade, so green stays far below its half-way
  // value.
  const Color32 nearEdge = picture->GetPixel32(31, 50);
  EXPECT_LT(nearEdge.g, 60);
  EXPECT_EQ(picture->GetPixel32(25, 50), (Color32{0, 0, 255, 255}));  // outside: cut
  // Pixel centres 35.5 and 64.5 are both 5.5 from their edges at 30 and 70, so the two sides
  // should match.
  const Color32 mirrored = picture->GetPixel32(64, 50);
  EXPECT_NEAR(mirrored.g, halfway.g, 30);
  // Alpha falls smoothly: further in is never fainter.
  int last = -1;
  for (int x = 30; x <= 45; ++x) {
    const int g = picture->GetPixel32(x, 50).g;
    // The slack of 3 absorbs rounding to 8 bits.
    EXPECT_GE(g + 3, last) << x;
    last = g;
  }
}

TEST_F(OffscreenBackendPicture, TexturedQuadFollowsBottomUpRowsAndGreyShader) {
  auto texture = std::make_shared<Texture2D>(8, 8);
  for (int y = 0; y < 8; ++y)  // bottom rows red, top rows green
    for (int x = 0; x < 8; ++x) texture->SetPixel32(x, y, y < 4 ? Color32{255, 0, 0, 255} : Color32{0, 255, 0, 255});
  // Fills pixels x 10 to 50, and the grey copy fills 50 to 90. Both use the same texture, so only
  // the shader differs.
  DrawCommand colored = Quad(-40, -40, 0, 40, Color::white());
  colored.texture = texture;
  DrawCommand grayed = Quad(0, -40, 40, 40, Color::white());
  grayed.texture = texture;
  grayed.shader = shaders::kGrayed;
  commands_ = {colored, grayed};
  auto picture = Render();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetPixel32(30, 30), (Color32{255, 0, 0, 255}));  // lower half: red
  EXPECT_EQ(picture->GetPixel32(30, 70), (Color32{0, 255, 0, 255}));  // upper half: green
  // Pixel (70, 70) is in the upper, green half, so the grey level comes from the green weight
  // alone.
  const Color32 grey = picture->GetPixel32(70, 70);
  EXPECT_EQ(grey.r, grey.g);
  EXPECT_EQ(grey.g, grey.b);
  EXPECT_NEAR(grey.g, 150, 3);  // 0.587 * 255
}

TEST_F(OffscreenBackendPicture, SavesPngAndFollowsScreenResize) {
  testing_support::TempDir dir;
  std::string error;
  // No frame has been drawn yet, so there is nothing to save and the call must fail with a
  // message.
  EXPECT_FALSE(offscreen_->SavePNG((dir / "early.png").string(), &error));
  EXPECT_FALSE(error.empty());
  // The camera still shows 100 units of height, now over 48 pixels, so the 10-unit quad shrinks to
  // about 4.8 pixels around the centre at (32, 24).
  Screen::SetSize(64, 48);
  commands_.push_back(Quad(-5, -5, 5, 5, Color::white()));
  Render();
  ASSERT_TRUE(offscreen_->SavePNG((dir / "frame.png").string(), &error)) << error;
  auto loaded = Texture2D::FromFile((dir / "frame.png").string(), &error);
  ASSERT_NE(loaded, nullptr) << error;
  EXPECT_EQ(loaded->width(), 64);
  EXPECT_EQ(loaded->height(), 48);
  EXPECT_EQ(loaded->GetPixel32(32, 24), (Color32{255, 255, 255, 255}));
  // Saving does not create a missing folder.
  EXPECT_FALSE(offscreen_->SavePNG((dir / "missing" / "x.png").string(), &error));
}

TEST_F(OffscreenBackendPicture, EveryTexelGetsItsShareOfTheQuad) {
  // Four columns of colour drawn over 80 pixels: 20 pixels each, the last
  // column included.
  auto texture = std::make_shared<Texture2D>(4, 1);
  const Color32 colours[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
  // Scaling u by 3 instead of 4 texels would leave the last column almost no pixels, which the
  // counts below would catch.
  for (int x = 0; x < 4; ++x) texture->SetPixel32(x, 0, colours[x]);
  DrawCommand c = Quad(-40, -10, 40, 10, Color::white());
  c.texture = texture;
  commands_ = {c};
  auto picture = Render();
  ASSERT_NE(picture, nullptr);
  for (int column = 0; column < 4; ++column) {
    int count = 0;
    // The loop covers exactly the quad's width, and row 50 runs through its middle.
    for (int x = 10; x < 90; ++x) count += picture->GetPixel32(x, 50) == colours[column] ? 1 : 0;
    EXPECT_NEAR(count, 20, 1) << "column " << column;
  }
}

// A two-texel texture, dark on the left and light on the right, stretched
// over 80 pixels: the nearest texel gives a hard edge in the middle, linear
// filtering a ramp, and both keep each end's own colour.
TEST_F(OffscreenBackendPicture, FilteringChoosesBetweenAHardEdgeAndARamp) {
  struct Case {
    TextureFiltering filtering;
    bool ramp;
  };
  const Case cases[] = {
      {TextureFiltering::Point, false}, {TextureFiltering::Bilinear, true}, {TextureFiltering::Trilinear, true}};
  for (const Case& c : cases) {
    // Names the filtering mode in a failure message, since all cases share the checks below.
    SCOPED_TRACE(static_cast<int>(c.filtering));
    auto texture = std::make_shared<Texture2D>(2, 1);
    texture->SetPixel32(0, 0, {0, 0, 0, 255});
    texture->SetPixel32(1, 0, {240, 240, 240, 255});
    texture->setFiltering(c.filtering);
    DrawCommand quad = Quad(-40, -10, 40, 10, Color(1, 1, 1, 1));  // screen x 10..90
    quad.texture = texture;
    commands_ = {quad};
    auto picture = Render();
    ASSERT_NE(picture, nullptr);
    // Pixels 11 and 88 lie beyond the texel centres, where linear filtering has to hold the edge
    // colour; wrapping round would mix in the other texel.
    EXPECT_EQ(picture->GetPixel32(11, 50).r, 0);
    EXPECT_EQ(picture->GetPixel32(88, 50).r, 240);
    // In linear modes the centre of pixel 44 is at 34.5 / 80 of the width, 0.36 of the way between
    // texel centres, so about 87. Pixel 56 mirrors it at about 159.
    const int left = picture->GetPixel32(44, 50).r;
    const int right = picture->GetPixel32(56, 50).r;
    if (!c.ramp) {
      EXPECT_EQ(left, 0);
      EXPECT_EQ(right, 240);
      continue;
    }
    EXPECT_GT(left, 20);
    EXPECT_LT(left, 120);
    EXPECT_GT(right, 120);
    EXPECT_LT(right, 220);
    int last = -1;
    for (int x = 10; x < 90; ++x) {
      const int r = picture->GetPixel32(x, 50).r;
      EXPECT_GE(r, last) << x;  // the ramp never falls back
      last = r;
    }
  }
}

// The device layout changes how a texture is uploaded, never its colours.
TEST_F(OffscreenBackendPicture, AnArgbTextureShowsTheSameColoursAsAnRgbaOne) {
  for (const TexturePixelFormat format : {TexturePixelFormat::RGBA32, TexturePixelFormat::ARGB32}) {
    SCOPED_TRACE(static_cast<int>(format));
    auto texture = std::make_shared<Texture2D>(2, 1, format, false);
    EXPECT_EQ(texture->pixelFormat(), format);
    // Colours are set as red, green, blue, alpha whatever the layout. All four values differ, so
    // any swapped channel would show.
    texture->SetPixel32(0, 0, {200, 30, 10, 255});
    texture->SetPixel32(1, 0, {20, 180, 60, 255});
    DrawCommand quad = Quad(-40, -10, 40, 10, Color(1, 1, 1, 1));
    quad.texture = texture;
    commands_ = {quad};
    auto picture = Render();
    ASSERT_NE(picture, nullptr);
    // Pixels 30 and 70 are the middles of the two halves, away from the seam at 50.
    EXPECT_EQ(picture->GetPixel32(30, 50), (Color32{200, 30, 10, 255}));
    EXPECT_EQ(picture->GetPixel32(70, 50), (Color32{20, 180, 60, 255}));
  }
}

}  // namespace
}  // namespace kelvo
