/*
 * Checks sprites from the atlas entry to the finished pixels. Geometry tests fill a sprite and
 * compare its quads and texture coordinates with worked numbers; other tests load atlas templates
 * from disk, render to an offscreen picture, or switch a sprite to another language's variant.
 * They share one fixture that builds a small atlas in memory, and the derived fixtures add files,
 * pixel reading or language entries on top. The resource root and the language sources are static,
 * so the fixtures that change them put them back when a test ends.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/assets/component_registry.h"
#include "engine/assets/instantiate.h"
#include "engine/assets/resources.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "toolkit/UIAtlas.h"
#include "toolkit/UISprite.h"
#include "toolkit/UIToolkit.h"
#include "toolkit/ui_world.h"

namespace kelvo::gui {
namespace {

// A 32x32 atlas picture: an 8-pixel red border around a green middle.
// Sprite "frame" is the whole picture with 8-pixel borders; "padded" is the
// green middle with empty margin on its left and right.
std::shared_ptr<Texture2D> AtlasPicture() {
  auto texture = std::make_shared<Texture2D>(32, 32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      // The border takes pixels 0..7 and 24..31, leaving a green middle of 16x16 from 8 to 23. The
      // picture is the same upside down and mirrored, so the colours do not depend on which row
      // comes first.
      const bool border = x < 8 || x >= 24 || y < 8 || y >= 24;
      texture->SetPixel32(x, y, border ? Color32{255, 0, 0, 255} : Color32{0, 255, 0, 255});
    }
  }
  return texture;
}

class SpriteTest : public testing_support::UIWorld {
 protected:
  void SetUp() override {
    UIWorld::SetUp();
    GameObject* holder = GameObject::Create("atlas");
    atlas_ = holder->AddComponent<UIAtlas>();
    atlas_->setTexture(AtlasPicture());
    UISpriteData frame;
    frame.name = "frame";
    frame.width = frame.height = 32;
    // Equal borders of 8 on a 32-pixel sprite put the cuts at a quarter and three quarters of the
    // texture.
    frame.borderLeft = frame.borderRight = frame.borderTop = frame.borderBottom = 8;
    atlas_->AddSprite(frame);
    UISpriteData padded;
    padded.name = "padded";
    padded.x = 8;
    padded.y = 8;
    padded.width = padded.height = 16;
    // With the padding the outer size is 4 + 16 + 12 = 32 by 16. The two sides differ on purpose
    // of the flip test: equal margins would look the same after mirroring.
    padded.paddingLeft = 4;
    padded.paddingRight = 12;
    atlas_->AddSprite(padded);
  }
  // The pivot stays centred unless a test changes it, so a 200x100 sprite spans -100..100 x
  // -50..50.
  UISprite* Sprite(const char* name, UISprite::Type type, int w, int h) {
    auto* sprite = Add<UISprite>("sprite");
    sprite->setAtlas(atlas_);
    sprite->setSpriteName(name);
    sprite->setType(type);
    sprite->SetDimensions(w, h);
    return sprite;
  }
  // Quads of a geometry as (x0, y0, x1, y1) from their first and third corners.
  static std::vector<Vector4> Quads(const UIGeometry& g) {
    std::vector<Vector4> out;
    // Corners 0 and 2 are diagonal, which is enough for upright rectangles. The i + 3 bound skips
    // an incomplete last quad and copes with an empty list without unsigned wrap-around.
    for (std::size_t i = 0; i + 3 < g.verts.size(); i += 4) {
      out.push_back({g.verts[i].x, g.verts[i].y, g.verts[i + 2].x, g.verts[i + 2].y});
    }
    return out;
  }
  UIAtlas* atlas_ = nullptr;
};

TEST_F(SpriteTest, SlicedKeepsBorderPixelsAndStretchesTheMiddle) {
  UISprite* sprite = Sprite("frame", UISprite::Type::Sliced, 200, 100);
  const std::vector<Vector4> quads = Quads(sprite->UpdateGeometry());
  // Three columns by three rows, listed from the bottom left. The cuts are at -100, -92, 92, 100
  // across and -50, -42, 42, 50 upwards, so quad 4 is the middle and quad 8 the top-right corner.
  ASSERT_EQ(quads.size(), 9u);
  EXPECT_EQ(quads[0], (Vector4{-100, -50, -92, -42}));  // bottom-left corner piece: 8x8
  EXPECT_EQ(quads[4], (Vector4{-92, -42, 92, 42}));     // the middle stretches
  EXPECT_EQ(quads[8], (Vector4{92, 42, 100, 50}));
  // Texture coordinates of the middle: the inner 16x16 of the picture.
  const UIGeometry& g = sprite->geometry();
  // Vertex 16 opens quad 4 and vertex 18 is its opposite corner: 8/32 = 0.25 and 24/32 = 0.75.
  EXPECT_FLOAT_EQ(g.uvs[16].x, 0.25f);
  EXPECT_FLOAT_EQ(g.uvs[18].y, 0.75f);

  sprite->setFillCenter(false);
  // Without the centre, the eight border pieces remain.
  EXPECT_EQ(Quads(sprite->UpdateGeometry()).size(), 8u);

  // Smaller than its borders: they shrink in proportion, nothing inverts.
  sprite->SetDimensions(10, 10);
  // Two borders of 8 need 16 units but there are 10, so each shrinks to 5 and the first piece runs
  // from -5 to 0. The middle is left with no size, which is why the loop allows equal edges.
  const std::vector<Vector4> small = Quads(sprite->UpdateGeometry());
  for (const Vector4& q : small) {
    EXPECT_LE(q.x, q.z);
    EXPECT_LE(q.y, q.w);
  }
  EXPECT_EQ(small.front(), (Vector4{-5, -5, 0, 0}));
}

TEST_F(SpriteTest, TiledRepeatsThePictureAndCutsTheLastTiles) {
  UISprite* sprite = Sprite("padded", UISprite::Type::Tiled, 40, 20);  // 16x16 tiles
  sprite->setPivot(UIWidget::Pivot::BottomLeft);
  const std::vector<Vector4> quads = Quads(sprite->UpdateGeometry());
  ASSERT_EQ(quads.size(), 6u);  // 3 across (16, 16, 8) x 2 up (16, 4)
  // Tiles go across first and then up, so quad 2 ends the first row and quad 5 the second. The
  // padding of the entry does not widen the tiles.
  EXPECT_EQ(quads[2], (Vector4{32, 0, 40, 16}));
  EXPECT_EQ(quads[5], (Vector4{32, 16, 40, 20}));
  // The cut tile shows the matching part of the picture, not a squeezed whole.
  const UIGeometry& g = sprite->geometry();
  // Quad 2 begins at vertex 8. It shows 8 of the 16 green pixels, from 8/32 = 0.25 to 16/32 = 0.5.
  EXPECT_FLOAT_EQ(g.uvs[8].x, 0.25f);
  EXPECT_FLOAT_EQ(g.uvs[10].x, 0.5f);  // half of the 16-pixel tile
}

TEST_F(SpriteTest, SimpleKeepsPaddingAsMarginAndFlips) {
  UISprite* sprite = Sprite("padded", UISprite::Type::Simple, 64, 32);
  sprite->setPivot(UIWidget::Pivot::BottomLeft);
  // Outer size 32 x 16 shown at 64 x 32: padding 4 left, 12 right become 8 and 24.
  EXPECT_EQ(Quads(sprite->UpdateGeometry()), (std::vector<Vector4>{{8, 0, 40, 32}}));
  const UIGeometry& g = sprite->geometry();
  EXPECT_FLOAT_EQ(g.uvs[0].x, 0.25f);
  EXPECT_FLOAT_EQ(g.uvs[2].x, 0.75f);
  sprite->setFlip(UISprite::Flip::Horizontally);
  // The margins swap sides: 24 on the left and 8 on the right leave 24..56. The texture
  // coordinates are mirrored too, so the first corner now reads 0.75.
  EXPECT_EQ(Quads(sprite->UpdateGeometry()), (std::vector<Vector4>{{24, 0, 56, 32}}));
  EXPECT_FLOAT_EQ(sprite->geometry().uvs[0].x, 0.75f);
  sprite->MakePixelPerfect();
  // The natural size includes the padding, 32x16, and is not the bare 16x16 of the picture.
  EXPECT_EQ(sprite->width(), 32);
  EXPECT_EQ(sprite->height(), 16);
}

// Filled sprites: direction x amount x invert -> the area drawn, as a
// fraction of the widget (computed from the triangles).
struct FillCase {
  UISprite::FillDirection direction;
  float amount;
  bool invert;
  float area;       // fraction of the whole
  // A negative x in either point means there is nothing to check, as with amount 0, which covers
  // no point, and amount 1, which leaves none out.
  Vector2 inside;   // a point (fraction of the widget from bottom-left) that must be covered
  Vector2 outside;  // one that must not
};

float TriangleArea(const Vector3& a, const Vector3& b, const Vector3& c) {
  // Half the cross product of two edges. The absolute value makes the result independent of the
  // winding.
  return std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2.0f;
}

bool InTriangle(Vector2 p, const Vector3& a, const Vector3& b, const Vector3& c) {
  // Positive when the point is to the left of the line from a to b, negative to the right, and
  // zero on it.
  auto side = [](Vector2 p, const Vector3& a, const Vector3& b) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
  };
  const float d1 = side(p, a, b), d2 = side(p, b, c), d3 = side(p, c, a);
  const bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
  // A point is inside when it is on the same side of the three edges, whichever way the corners
  // run. Zero belongs to neither sign, so a point on an edge counts as covered; the sample points
  // are therefore kept off the border of the fill.
  return !(neg && pos);
}

TEST_F(SpriteTest, FilledDrawsTheRightShare) {
  using D = UISprite::FillDirection;
  // Radial360 turns clockwise from the top, so a quarter covers the top right, and three quarters
  // leave out the top left. Inverting runs from the other end: a horizontal quarter then fills
  // from the right and a radial one turns to the left.
  const FillCase cases[] = {
      {D::Horizontal, 0.25f, false, 0.25f, {0.1f, 0.5f}, {0.5f, 0.5f}},
      {D::Horizontal, 0.25f, true, 0.25f, {0.9f, 0.5f}, {0.5f, 0.5f}},
      {D::Vertical, 0.5f, false, 0.5f, {0.5f, 0.2f}, {0.5f, 0.8f}},
      {D::Radial360, 0.25f, false, 0.25f, {0.75f, 0.75f}, {0.25f, 0.75f}},  // top-right quarter
      {D::Radial360, 0.25f, true, 0.25f, {0.25f, 0.75f}, {0.75f, 0.75f}},   // top-left
      {D::Radial360, 0.125f, false, 0.125f, {0.6f, 0.9f}, {0.9f, 0.6f}},    // first eighth, clockwise from top
      {D::Radial360, 0.75f, false, 0.75f, {0.25f, 0.25f}, {0.25f, 0.75f}},
      {D::Radial180, 0.5f, false, 0.5f, {0.25f, 0.5f}, {0.75f, 0.5f}},  // the left half
      {D::Radial90, 0.5f, false, 0.5f, {0.2f, 0.8f}, {0.8f, 0.2f}},     // the upper-left triangle
      {D::Radial360, 0.0f, false, 0.0f, {-1, -1}, {0.5f, 0.5f}},
      {D::Radial360, 1.0f, false, 1.0f, {0.1f, 0.1f}, {-1, -1}},
  };
  // With the pivot at the bottom left and a size of 100x100, a fraction times 100 is a position in
  // the widget, and an area divided by 10000 is a share of it.
  UISprite* sprite = Sprite("frame", UISprite::Type::Filled, 100, 100);
  sprite->setPivot(UIWidget::Pivot::BottomLeft);
  for (const FillCase& c : cases) {
    // One sprite serves every row, so direction, amount and invert are all set each time and
    // nothing carries over from the row before.
    sprite->setFillDirection(c.direction);
    sprite->setFillAmount(c.amount);
    sprite->setInvert(c.invert);
    const UIGeometry& g = sprite->UpdateGeometry();
    float area = 0;
    bool coversInside = false, coversOutside = false;
    const Vector2 in = c.inside * 100.0f, out = c.outside * 100.0f;
    for (std::size_t i = 0; i + 3 < g.verts.size(); i += 4) {
      const Vector3 &a = g.verts[i], &b = g.verts[i + 1], &d = g.verts[i + 2], &e = g.verts[i + 3];
      // A quad is split along its diagonal into two triangles. The summed area catches overlapping
      // or missing pieces, while the two points catch a fill of the right size in the wrong place.
      area += TriangleArea(a, b, d) + TriangleArea(a, d, e);
      coversInside = coversInside || InTriangle(in, a, b, d) || InTriangle(in, a, d, e);
      coversOutside = coversOutside || InTriangle(out, a, b, d) || InTriangle(out, a, d, e);
    }
    const std::string what = std::to_string(static_cast<int>(c.direction)) + " amount " + std::to_string(c.amount) +
                             (c.invert ? " inverted" : "");
    EXPECT_NEAR(area / 10000.0f, c.area, 1e-3) << what;
    if (c.inside.x >= 0) {
      EXPECT_TRUE(coversInside) << what;
    }
    if (c.outside.x >= 0) {
      EXPECT_FALSE(coversOutside) << what;
    }
  }
}

TEST_F(SpriteTest, MissingSpriteDrawsNothingAndWarnsOnce) {
  // The capture starts before the sprite exists, so a warning given during creation is counted as
  // well.
  testing_support::LogCapture log;
  UISprite* sprite = Sprite("nope", UISprite::Type::Simple, 10, 10);
  StepFrames(2);
  // This makes the sprite fill again, and the count of 1 below shows that the repeated lookup does
  // not warn again.
  sprite->MarkAsChanged();
  StepFrames(1);
  EXPECT_EQ(log.Count(LogType::Warning, "no sprite \"nope\""), 1);
  EXPECT_TRUE(Drawn().empty());
}

class SpriteTemplateTest : public SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    RegisterToolkitComponents();
    // The root is saved before it is replaced, so TearDown can restore it for later tests.
    savedRoot_ = Resources::root();
    Resources::SetRoot(dir_.path());
    // Opening an output stream does not create folders, so they have to exist first.
    std::filesystem::create_directories(dir_ / "UI" / "Atlases");
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before anything loads it. The same holds for the JSON below.
    std::ofstream(dir_ / "UI" / "Atlases" / "Test.png", std::ios::binary) << AtlasPicture()->EncodeToPNG();
    // The second entry gives x as text, to show that one malformed entry is dropped with a warning
    // while the good one still loads.
    std::ofstream(dir_ / "UI" / "Atlases" / "Test.json") << R"({"name": "Test", "components": [{"type": "UIAtlas",
      "texture": {"asset": "UI/Atlases/Test.png"},
      "sprites": [{"name": "frame", "x": 0, "y": 0, "width": 32, "height": 32, "border": [8, 8, 8, 8]},
                  {"name": "broken", "x": "left"}]}]})";
  }
  void TearDown() override {
    // The root moves back before dir_, a member of the fixture, is destroyed.
    Resources::SetRoot(savedRoot_);
    SpriteTest::TearDown();
  }
  testing_support::TempDir dir_;
  std::filesystem::path savedRoot_;
};

TEST_F(SpriteTemplateTest, SpritesLoadTheirAtlasFromATemplateOnce) {
  testing_support::LogCapture log;
  const nlohmann::json node = nlohmann::json::parse(R"({"name": "s", "layer": 5, "components": [
      {"type": "UISprite", "atlas": {"asset": "UI/Atlases/Test"}, "spriteName": "frame", "spriteType": "Sliced",
       "width": 64, "height": 64}]})");
  GameObject* a = Instantiate(node, panel_->transform());
  GameObject* b = Instantiate(node, panel_->transform());
  ASSERT_NE(a, nullptr);
  auto* first = a->GetComponent<UISprite>();
  auto* second = b->GetComponent<UISprite>();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(first->atlas(), nullptr);
  // Both nodes name the same asset and must get the same atlas object. Separate copies would bring
  // separate textures and break the batch checked further down.
  EXPECT_EQ(first->atlas(), second->atlas());
  ASSERT_NE(first->GetAtlasSprite(), nullptr);
  EXPECT_EQ(first->GetAtlasSprite()->borderLeft, 8);
  EXPECT_EQ(first->atlas()->spriteList().size(), 1u);  // the broken entry is left out
  EXPECT_TRUE(log.Contains(LogType::Warning, "malformed"));
  ASSERT_NE(first->mainTexture(), nullptr);
  EXPECT_EQ(first->mainTexture()->width(), 32);
  StepFrames(1);
  ASSERT_EQ(Drawn().size(), 1u);  // same atlas: one batch
  // Two sliced sprites of nine quads with four vertices each: 2 * 9 * 4 = 72.
  EXPECT_EQ(Drawn()[0]->vertices.size(), 72u);

  // A missing atlas is an error line, not a crash.
  GameObject* c = Instantiate(nlohmann::json::parse(R"({"name": "c", "components": [
      {"type": "UISprite", "atlas": {"asset": "UI/Atlases/Nope"}, "spriteName": "x"}]})"),
                              panel_->transform());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetComponent<UISprite>()->atlas(), nullptr);
  // A sprite without an atlas also has to get through a frame.
  StepFrames(1);
}

// Pictures: the offscreen backend draws the sprites on the 1280x720 screen,
// where one design pixel is one screen pixel and (0, 0) is the centre.
class SpritePicture : public SpriteTest {
 protected:
  std::shared_ptr<Texture2D> Render() {
    // The backend is switched before the frame, since the picture read back is the one that frame
    // draws. Sprites must be set up before this call.
    OffscreenRenderBackend* offscreen = UseOffscreen();
    StepFrames(1);
    return offscreen->ReadPixels();
  }
  static Color32 At(const std::shared_ptr<Texture2D>& picture, int designX, int designY) {
    // Shifts a position measured from the centre to one measured from the corner of the screen,
    // with y going up.
    return picture->GetPixel32(640 + designX, 360 + designY);
  }
  static constexpr Color32 kRed{255, 0, 0, 255};
  static constexpr Color32 kGreen{0, 255, 0, 255};
  static constexpr Color32 kBlack{0, 0, 0, 255};
};

TEST_F(SpritePicture, SlicedBordersStayEightPixelsWide) {
  Sprite("frame", UISprite::Type::Sliced, 200, 100);  // -100..100 x -50..50
  auto picture = Render();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(At(picture, -97, 0), kRed);    // left border
  // The left border covers -100..-92, so -97 is in it and -91 is past it. At the top the border
  // starts at 42, which puts 47 in red and 40 in green.
  EXPECT_EQ(At(picture, -91, 0), kGreen);  // just inside it
  EXPECT_EQ(At(picture, 96, 0), kRed);     // right border
  EXPECT_EQ(At(picture, 0, 47), kRed);     // top border
  EXPECT_EQ(At(picture, 0, 40), kGreen);
  EXPECT_EQ(At(picture, 0, -47), kRed);     // bottom border
  EXPECT_EQ(At(picture, -104, 0), kBlack);  // outside
  EXPECT_EQ(At(picture, 0, 0), kGreen);
}

TEST_F(SpritePicture, RadialFillShowsOnlyItsShareAndGreyDrawsGrey) {
  UISprite* sprite = Sprite("frame", UISprite::Type::Filled, 200, 200);
  sprite->setFillDirection(UISprite::FillDirection::Radial360);
  sprite->setFillAmount(0.25f);
  auto picture = Render();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(At(picture, 30, 30), kGreen);   // top-right quarter drawn
  EXPECT_EQ(At(picture, -30, 30), kBlack);  // top-left not
  EXPECT_EQ(At(picture, 30, -30), kBlack);  // bottom-right not
  EXPECT_EQ(At(picture, 95, 95), kRed);     // its corner is the border

  sprite->setFillAmount(1.0f);
  sprite->setIsGray(true);
  StepFrames(1);
  // The offscreen backend is still in place from the first render, so one more frame and a read
  // are enough.
  picture = Renderer::backend()->ReadPixels();
  ASSERT_NE(picture, nullptr);
  const Color32 grey = At(picture, -20, -20);
  EXPECT_EQ(grey.r, grey.g);
  EXPECT_EQ(grey.g, grey.b);
  // Equal channels alone would also be true of black or white. The level shows a weighted grey: a
  // plain average of pure green would be 85.
  EXPECT_NEAR(grey.g, 150, 3);  // green's brightness
}

}  // namespace
}  // namespace kelvo::gui

namespace kelvo::gui {
namespace {

class SpriteLanguageTest : public SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    // There is no btn_quit_pt, so the tests have a sprite whose Portuguese variant is missing.
    for (const char* name : {"btn_start_en", "btn_start_pt", "btn_quit_en"}) {
      UISpriteData data;
      data.name = name;
      data.width = 40;
      data.height = 20;
      atlas_->AddSprite(data);
    }
    UISpriteData wide;
    wide.name = "btn_wide_pt";
    wide.width = 80;
    wide.height = 30;
    atlas_->AddSprite(wide);
    UISpriteData wideEn = wide;
    wideEn.name = "btn_wide_en";
    atlas_->AddSprite(wideEn);
  }
  void TearDown() override {
    // The sources are static and would otherwise still answer for sprites in later tests.
    UISprite::SetLanguageSources(nullptr, nullptr);
    SpriteTest::TearDown();
  }
  void UseLanguages(std::string selected, std::vector<std::string> common) {
    // The lambdas copy the arguments, because they are called long after this function has
    // returned.
    UISprite::SetLanguageSources([selected] { return selected; }, [common] { return common; });
  }
};

TEST_F(SpriteLanguageTest, AuthoredVariantsSwitchToTheChosenLanguage) {
  UseLanguages("pt", {"EN", "pt", "es"});
  UISprite* sprite = Sprite("btn_start_en", UISprite::Type::Simple, 40, 20);
  sprite->ResetMuliteLanguage();
  EXPECT_TRUE(sprite->commonSupLang().empty());  // not flagged: nothing done
  sprite->setIsMulitLanguage(true);
  sprite->ResetMuliteLanguage();
  // The codes are lower-cased, so "EN" matches the suffix in the sprite names.
  EXPECT_EQ(sprite->commonSupLang(), (std::vector<std::string>{"en", "pt", "es"}));
  // The list runs parallel to the languages: entry i is the stem of the name with the suffix of
  // language i, or an empty string when the atlas has no such sprite. Picking "pt" at position 1
  // therefore gives btn_start_pt.
  EXPECT_EQ(sprite->mulitLanguageList(), (std::vector<std::string>{"btn_start_en", "btn_start_pt", ""}));
  sprite->InitLanguageList();
  EXPECT_EQ(sprite->spriteName(), "btn_start_pt");
}

TEST_F(SpriteLanguageTest, MissingOrEmptyVariantsLeaveTheSpriteAlone) {
  UISprite* sprite = Sprite("btn_quit_en", UISprite::Type::Simple, 40, 20);
  sprite->setIsMulitLanguage(true);
  UseLanguages("pt", {"en", "pt"});
  sprite->ResetMuliteLanguage();
  EXPECT_EQ(sprite->mulitLanguageList(), (std::vector<std::string>{"btn_quit_en", ""}));
  sprite->InitLanguageList();  // the pt entry is ""
  EXPECT_EQ(sprite->spriteName(), "btn_quit_en");
  UseLanguages("de", {"en", "pt"});
  // "de" has no position in the list, so there is no entry to take and the name stays.
  sprite->InitLanguageList();  // not a common language
  EXPECT_EQ(sprite->spriteName(), "btn_quit_en");
  UseLanguages("pt", {});
  // The array is filled by hand so the test can tell whether an empty list of languages clears it.
  sprite->mCommonSupLang = {"en"};
  sprite->ResetMuliteLanguage();  // no common list: the arrays stay
  EXPECT_EQ(sprite->commonSupLang(), (std::vector<std::string>{"en"}));
  UISprite* tiny = Sprite("ab", UISprite::Type::Simple, 10, 10);
  tiny->setIsMulitLanguage(true);
  UseLanguages("en", {"en"});
  tiny->ResetMuliteLanguage();  // shorter than a language suffix: no stem, no crash
  // The list still has one entry per language, here an empty one.
  EXPECT_EQ(tiny->mulitLanguageList(), (std::vector<std::string>{""}));
}

TEST_F(SpriteLanguageTest, SnapTakesTheVariantsOwnSize) {
  UseLanguages("pt", {"en", "pt"});
  UISprite* sprite = Sprite("btn_wide_en", UISprite::Type::Simple, 40, 20);
  sprite->setIsMulitLanguage(true);
  // With the flag set, switching also takes the size of the new atlas entry, so the 40x20 sprite
  // becomes 80x30.
  sprite->mIsMulitLanguageSnap = true;
  sprite->ResetMuliteLanguage();
  sprite->InitLanguageList();
  EXPECT_EQ(sprite->spriteName(), "btn_wide_pt");
  EXPECT_EQ(sprite->width(), 80);
  EXPECT_EQ(sprite->height(), 30);
}

TEST_F(SpriteLanguageTest, GreyIsSetOnceAndOffAgain) {
  UISprite* sprite = Sprite("frame", UISprite::Type::Simple, 40, 20);
  EXPECT_EQ(sprite->shader(), shaders::kColored);
  sprite->setIsGray(true);
  EXPECT_EQ(sprite->shader(), shaders::kGrayed);
  // A foreign shader works as a marker: if setting grey again did the work a second time, it would
  // be overwritten.
  sprite->setShader("Custom/Other");
  sprite->setIsGray(true);  // the same value again changes nothing
  EXPECT_EQ(sprite->shader(), "Custom/Other");
  sprite->setIsGray(false);
  // Switching grey off goes to the standard coloured shader and does not bring the custom one
  // back.
  EXPECT_EQ(sprite->shader(), shaders::kColored);
}

}  // namespace
}  // namespace kelvo::gui
