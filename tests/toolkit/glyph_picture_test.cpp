// Pictures drawn one texel per screen pixel keep every texel exactly once:
// a glyph on screen is the glyph as rasterized into the font page, not one
// with a column doubled (a "1" whose stem looked bold) or a row lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "toolkit/DynamicFont.h"
#include "toolkit/UIAtlas.h"
#include "toolkit/UILabel.h"
#include "toolkit/UISprite.h"
#include "toolkit/ui_world.h"

namespace kelvo::gui {
namespace {

// The screen is 1280x720 with one design pixel per screen pixel; design
// (0, 0) is screen pixel (640, 360), both counted bottom-up.
constexpr int kCentreX = 640, kCentreY = 360;

struct SubRect {
  int x, y, width, height;  // texels of a 64x64 picture, bottom-up
  UISprite::Flip flip = UISprite::Flip::Nothing;
};

class TexelPicture : public testing_support::UIWorld, public ::testing::WithParamInterface<SubRect> {};

// Every texel names its own column and row, so the screen shows which texel
// each pixel came from.
std::shared_ptr<Texture2D> CoordinatePicture() {
  auto picture = std::make_shared<Texture2D>(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      picture->SetPixel32(x, y, Color32{static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 4), 0, 255});
  return picture;
}

TEST_P(TexelPicture, EachPixelShowsItsOwnTexel) {
  const SubRect r = GetParam();
  auto* atlas = GameObject::Create("atlas")->AddComponent<UIAtlas>();
  atlas->setTexture(CoordinatePicture());
  UISpriteData piece;
  piece.name = "piece";
  piece.x = r.x;
  piece.y = 64 - r.y - r.height;  // atlas rectangles count from the top
  piece.width = r.width;
  piece.height = r.height;
  atlas->AddSprite(piece);
  auto* sprite = Add<UISprite>("sprite", nullptr, Vector3(-20, -7, 0));
  sprite->setPivot(UIWidget::Pivot::BottomLeft);
  sprite->setAtlas(atlas);
  sprite->setSpriteName("piece");
  sprite->setFlip(r.flip);
  sprite->SetDimensions(r.width, r.height);
  OffscreenRenderBackend* offscreen = UseOffscreen();
  StepFrames(1);
  auto picture = offscreen->ReadPixels();
  ASSERT_NE(picture, nullptr);
  const bool mirrorX = r.flip == UISprite::Flip::Horizontally || r.flip == UISprite::Flip::Both;
  const bool mirrorY = r.flip == UISprite::Flip::Vertically || r.flip == UISprite::Flip::Both;
  std::vector<std::string> wrong;
  for (int row = 0; row < r.height; ++row) {
    for (int col = 0; col < r.width; ++col) {
      const Color32 c = picture->GetPixel32(kCentreX - 20 + col, kCentreY - 7 + row);
      const int texelX = mirrorX ? r.x + r.width - 1 - col : r.x + col;
      const int texelY = mirrorY ? r.y + r.height - 1 - row : r.y + row;
      if (c.r / 4 != texelX || c.g / 4 != texelY) {
        wrong.push_back("(" + std::to_string(col) + "," + std::to_string(row) + ") shows texel (" +
                        std::to_string(c.r / 4) + "," + std::to_string(c.g / 4) + ")");
      }
    }
  }
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " pixels show another texel, first " << wrong.front();
}

using F = UISprite::Flip;
INSTANTIATE_TEST_SUITE_P(SubRects, TexelPicture,
                         ::testing::Values(SubRect{13, 3, 13, 24}, SubRect{0, 0, 12, 24}, SubRect{27, 40, 6, 24},
                                           SubRect{1, 1, 62, 62}, SubRect{0, 0, 64, 64}, SubRect{50, 0, 14, 64},
                                           SubRect{13, 3, 13, 24, F::Horizontally}, SubRect{0, 0, 64, 64, F::Both},
                                           SubRect{27, 40, 6, 24, F::Vertically}));

struct GlyphCase {
  const char* name;
  std::string text;
  int fontSize;
  int boxWidth, boxHeight;
  UILabel::Overflow overflow;
};

class GlyphPicture : public testing_support::UIWorld, public ::testing::WithParamInterface<GlyphCase> {
 protected:
};

// The label's glyphs, in white on black, compared pixel by pixel with the
// page they were rasterized into: the screen's red is the page's alpha.
TEST_P(GlyphPicture, GlyphsLookAsRasterized) {
  const GlyphCase& c = GetParam();
  auto* font = dynamic_cast<DynamicFont*>(FontLibrary::Default().get());
  ASSERT_NE(font, nullptr);
  ASSERT_EQ(font->faceCount(), 2) << "DejaVu Sans and WenQuanYi Micro Hei are installed by the set-up";
  constexpr int kLeft = -200, kTop = 100;
  auto* label = Add<UILabel>("label", nullptr, Vector3(kLeft, kTop, 0));
  label->setPivot(UIWidget::Pivot::TopLeft);
  label->setAlignment(UILabel::Alignment::Left);
  label->setFontSize(c.fontSize);
  label->SetDimensions(c.boxWidth, c.boxHeight);
  label->setOverflowMethod(c.overflow);
  label->setText(c.text);
  OffscreenRenderBackend* offscreen = UseOffscreen();
  StepFrames(1);
  auto picture = offscreen->ReadPixels();
  ASSERT_NE(picture, nullptr);
  ASSERT_EQ(label->processedText(), c.text) << "one line expected";
  const int size = label->finalFontSize();
  const Texture2D& page = *font->page();
  float pen = kLeft;
  for (const char32_t code : std::u32string(c.text.begin(), c.text.end())) {
    Glyph glyph;
    ASSERT_TRUE(font->GetGlyph(code, size, glyph));
    const int pageX = static_cast<int>(std::lround(glyph.uv.x * page.width()));
    const int pageY = static_cast<int>(std::lround(glyph.uv.y * page.height()));
    const int w = static_cast<int>(glyph.quad.width), h = static_cast<int>(glyph.quad.height);
    int inked = 0, differing = 0, worst = 0;
    for (int row = 0; row < h; ++row) {
      for (int col = 0; col < w; ++col) {
        const int expected = page.GetPixel32(pageX + col, pageY + row).a;
        const int shown = picture->GetPixel32(kCentreX + static_cast<int>(pen) + col, kCentreY + kTop - h + row).r;
        inked += expected > 128 ? 1 : 0;
        const int difference = std::abs(expected - shown);
        differing += difference > 2 ? 1 : 0;
        worst = std::max(worst, difference);
      }
    }
    EXPECT_GT(inked, 0) << "character " << static_cast<char>(code) << " has no ink";
    EXPECT_EQ(differing, 0) << "character " << static_cast<char>(code) << " at size " << size << ": " << differing
                            << " of " << w * h << " pixels differ from the page, by up to " << worst;
    pen += glyph.advance;
  }
}

// ASCII texts only: the test walks them byte by byte.
INSTANTIATE_TEST_SUITE_P(
    Labels, GlyphPicture,
    ::testing::Values(GlyphCase{"VersionLine", "v1.0.0", 20, 300, 30, UILabel::Overflow::ShrinkContent},
                      GlyphCase{"ThinStems", "Il1|i!", 15, 300, 30, UILabel::Overflow::ClampContent},
                      GlyphCase{"ShrunkToFit", "v1.0.0", 48, 120, 30, UILabel::Overflow::ShrinkContent},
                      GlyphCase{"LargeText", "H1T", 64, 400, 100, UILabel::Overflow::ClampContent}),
    [](const ::testing::TestParamInfo<GlyphCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvo::gui
