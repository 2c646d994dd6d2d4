/*
 * Checks how a label turns text into lines, sizes, coloured quads and finally pixels. Most tests
 * set up a label with a fixed-advance font, run ProcessText or UpdateGeometry, and compare the
 * result with numbers worked out by hand. The later ones keep the world's default font, which they
 * require to be a DynamicFont, to test its glyph page and the drawn picture. The default font is
 * shared state, so the fixture a test uses decides which font its labels measure with.
 */
#include <gtest/gtest.h>

#include "engine/render/null/null_backend.h"
#include "toolkit/DynamicFont.h"
#include "toolkit/UILabel.h"
#include "toolkit/ui_world.h"

namespace kelvo::gui {
namespace {

// Layout with the fixed-advance font: at size 20 every character is 10 wide
// and a line 20 high, so expected layouts follow by arithmetic.
class LabelTest : public testing_support::UIWorld {
 protected:
  // The base set-up runs first, then the default font is replaced. Fixtures derived straight from
  // UIWorld don't get this replacement.
  void SetUp() override {
    UIWorld::SetUp();
    FontLibrary::SetDefault(std::make_shared<FixedAdvanceFont>());
  }
  // Only configures the label. The caller still has to run ProcessText, UpdateGeometry or a frame
  // before reading results, and may change more settings before that.
  UILabel* Label(const std::string& text, int w, int h, UILabel::Overflow overflow) {
    auto* label = Add<UILabel>("label");
    label->setFontSize(20);
    label->SetDimensions(w, h);
    label->setOverflowMethod(overflow);
    label->setText(text);
    return label;
  }
};

struct LayoutCase {
  const char* name;
  std::string text;
  int width, height;
  UILabel::Overflow overflow;
  // 0 sets no limit: "ab\ncde" keeps both its lines with it.
  int maxLines;
  std::string lines;  // processedText
  // Widest line by total line height. Empty text still counts as one line, hence {0, 20}.
  Vector2 printed;
  // The size after shrinking, equal to the requested 20 unless ShrinkContent had to reduce it.
  int fontSize;
};

// Deriving from LabelTest brings in the fixed-advance font that the expected sizes rely on.
class LabelLayout : public LabelTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LabelLayout, WrapsShrinksAndClamps) {
  const LayoutCase& c = GetParam();
  UILabel* label = Label(c.text, c.width, c.height, c.overflow);
  label->setMaxLineCount(c.maxLines);
  label->ProcessText();
  EXPECT_EQ(label->processedText(), c.lines);
  EXPECT_EQ(label->printedSize(), c.printed);
  EXPECT_EQ(label->finalFontSize(), c.fontSize);
}

using O = UILabel::Overflow;
INSTANTIATE_TEST_SUITE_P(
    Cases, LabelLayout,
    ::testing::Values(
        LayoutCase{"fits_on_one_line", "hello", 100, 40, O::ClampContent, 0, "hello", {50, 20}, 20},
        LayoutCase{"breaks_before_the_word_that_does_not_fit",
                   "hello world",
                   100,
                   40,
                   O::ClampContent,
                   0,
                   "hello\nworld",
                   {50, 40},
                   20},
        LayoutCase{"a_long_word_breaks_where_it_must",
                   "abcdefghijkl",
                   100,
                   40,
                   O::ClampContent,
                   0,
                   "abcdefghij\nkl",
                   {100, 40},
                   20},
        LayoutCase{"cjk_breaks_anywhere", "你好世界你好", 40, 40, O::ClampContent, 0, "你好世界\n你好", {40, 40}, 20},
        LayoutCase{"newlines_break", "ab\ncde", 100, 40, O::ClampContent, 0, "ab\ncde", {30, 40}, 20},
        LayoutCase{"clamp_drops_lines_that_do_not_fit", "a\nb\nc", 100, 45, O::ClampContent, 0, "a\nb", {10, 40}, 20},
        LayoutCase{"max_line_count", "a\nb\nc", 100, 100, O::ClampContent, 1, "a", {10, 20}, 20},
        LayoutCase{"shrink_until_it_fits", "abcdefghij", 50, 20, O::ShrinkContent, 0, "abcdefghij", {50, 10}, 10},
        LayoutCase{"shrink_leaves_fitting_text_alone", "abc", 50, 20, O::ShrinkContent, 0, "abc", {30, 20}, 20},
        LayoutCase{
            "resize_freely_never_wraps", "hello world", 20, 20, O::ResizeFreely, 0, "hello world", {110, 20}, 20},
        LayoutCase{"resize_height_wraps_at_the_width",
                   "hello world",
                   100,
                   2,
                   O::ResizeHeight,
                   0,
                   "hello\nworld",
                   {50, 40},
                   20},
        LayoutCase{"markup_is_not_printed", "[ff0000]ab[-]c", 100, 40, O::ClampContent, 0, "abc", {30, 20}, 20},
        LayoutCase{"bad_tags_stay_text", "[zz]x[ff00", 200, 40, O::ClampContent, 0, "[zz]x[ff00", {100, 20}, 20},
        LayoutCase{"empty", "", 100, 40, O::ClampContent, 0, "", {0, 20}, 20}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// ResizeFreely takes both sides from the text: "cde" gives 30 and two lines give 40. ResizeHeight
// keeps the width of 100 as the wrapping limit and changes only the height.
TEST_F(LabelTest, ResizingOverflowsSizeTheWidget) {
  UILabel* freely = Label("ab\ncde", 2, 2, O::ResizeFreely);
  freely->ProcessText();
  EXPECT_EQ(freely->width(), 30);
  EXPECT_EQ(freely->height(), 40);
  UILabel* tall = Label("hello world", 100, 2, O::ResizeHeight);
  tall->ProcessText();
  EXPECT_EQ(tall->width(), 100);
  EXPECT_EQ(tall->height(), 40);
}

// Colour tags act as a stack: a tag pushes, [-] returns to the colour before it, and popping at
// the bottom leaves the label's own colour. Tags make no quads, so the six letters give six.
TEST_F(LabelTest, MarkupColoursNestAndPop) {
  UILabel* label = Label("a[ff0000]b[00ff0080]c[-]d[-]e[-]f", 200, 40, O::ClampContent);
  label->setColor(Color(1, 1, 1, 1));
  const UIGeometry& g = label->UpdateGeometry();
  ASSERT_EQ(g.quadCount(), 6);
  // Each quad has four vertices, so its first colour is at four times its index.
  auto colour = [&g](int quad) { return g.cols[quad * 4]; };
  EXPECT_EQ(colour(0), Color::white());
  EXPECT_EQ(colour(1), Color(1, 0, 0, 1));
  EXPECT_NEAR(colour(2).g, 1.0f, 1e-6);
  // The optional fourth pair of hex digits is alpha: 80 is 128 of 255.
  EXPECT_NEAR(colour(2).a, 128 / 255.0f, 1e-6);
  EXPECT_EQ(colour(3), Color(1, 0, 0, 1));  // back to red
  EXPECT_EQ(colour(4), Color::white());
  EXPECT_EQ(colour(5), Color::white());  // an extra [-] changes nothing
  EXPECT_EQ(UILabel::StripSymbols("[ff0000]x[-]y"), "xy");

  label->supportEncoding = false;
  // supportEncoding is a plain field, so the change is announced by hand before the geometry is
  // rebuilt. The tags then count as text, one quad per character, 33 in all.
  label->MarkAsChanged();
  EXPECT_EQ(label->UpdateGeometry().quadCount(),
            static_cast<int>(std::string("a[ff0000]b[00ff0080]c[-]d[-]e[-]f").size()));
}

// The text block is 20x20 in a 100x60 box. The pivot places the box around the origin and sets the
// vertical position of the text; an explicit alignment overrides only the horizontal one. TopLeft
// with Right gives 100 - 20 = 80.
TEST_F(LabelTest, AlignmentAndPivotPlaceTheText) {
  struct Case {
    UIWidget::Pivot pivot;
    UILabel::Alignment alignment;
    float left, top;  // of the first glyph
  } cases[] = {
      {UIWidget::Pivot::TopLeft, UILabel::Alignment::Automatic, 0, 0},
      {UIWidget::Pivot::Center, UILabel::Alignment::Automatic, -10, 10},  // 20 wide, 20 high block around 0
      {UIWidget::Pivot::Center, UILabel::Alignment::Left, -50, 10},
      {UIWidget::Pivot::BottomRight, UILabel::Alignment::Automatic, -20, 20},
      {UIWidget::Pivot::TopLeft, UILabel::Alignment::Right, 80, 0},
  };
  UILabel* label = Label("ab", 100, 60, O::ClampContent);
  for (const Case& c : cases) {
    label->setPivot(c.pivot);
    label->setAlignment(c.alignment);
    const UIGeometry& g = label->UpdateGeometry();
    ASSERT_EQ(g.quadCount(), 2);
    // Vertex 1 is the top-left corner of a quad.
    EXPECT_FLOAT_EQ(g.verts[1].x, c.left) << static_cast<int>(c.pivot) << "/" << static_cast<int>(c.alignment);
    EXPECT_FLOAT_EQ(g.verts[1].y, c.top) << static_cast<int>(c.pivot) << "/" << static_cast<int>(c.alignment);
  }
}

// Each effect adds whole copies of the two glyphs: one for Shadow, four for Outline, eight for
// Outline8, so 2 * (1 + 4) = 10 quads for Outline.
TEST_F(LabelTest, EffectsDrawCopiesUnderTheText) {
  UILabel* label = Label("ab", 100, 40, O::ClampContent);
  struct Case {
    UILabel::Effect effect;
    int quads;
  } cases[] = {{UILabel::Effect::None, 2},
               {UILabel::Effect::Shadow, 4},
               {UILabel::Effect::Outline, 10},
               {UILabel::Effect::Outline8, 18}};
  label->setEffectColor(Color(0, 0, 1, 0.5f));
  label->setEffectDistance({2, 3});
  for (const Case& c : cases) {
    label->setEffectStyle(c.effect);
    EXPECT_EQ(label->UpdateGeometry().quadCount(), c.quads);
  }
  label->setEffectStyle(UILabel::Effect::Shadow);
  const UIGeometry& g = label->UpdateGeometry();
  // The shadow comes first, right and down of the text, in the effect colour.
  EXPECT_FLOAT_EQ(g.verts[0].x, g.verts[8].x + 2);
  // The two shadow quads fill vertices 0 to 7, so vertex 8 starts the text itself.
  EXPECT_FLOAT_EQ(g.verts[0].y, g.verts[8].y - 3);
  EXPECT_EQ(g.cols[0], Color(0, 0, 1, 0.5f));
  EXPECT_EQ(g.cols[8], Color::white());

  // Without an effect the text's own quads come first again, so index 0 is a text vertex.
  label->setEffectStyle(UILabel::Effect::None);
  label->setApplyGradient(true);
  label->setGradient(Color(1, 0, 0, 1), Color(0, 0, 1, 1));
  const UIGeometry& graded = label->UpdateGeometry();
  EXPECT_EQ(graded.cols[0], Color(0, 0, 1, 1));  // bottom-left
  EXPECT_EQ(graded.cols[1], Color(1, 0, 0, 1));  // top-left
}

// Every undecodable byte becomes its own U+FFFD: one for ff, and two for e4 bd, a three-byte
// sequence cut short by the "b". The literals are split before "b" because it would otherwise be
// read as another hex digit of the escape.
TEST_F(LabelTest, InvalidUtf8DrawsReplacementsInsteadOfFailing) {
  UILabel* label = Label(std::string("a\xff\xe4\xbd") + "b", 200, 40, O::ClampContent);
  label->ProcessText();
  EXPECT_EQ(label->processedText(),
            "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
            "b");
}

// Different depths don't split the batch: six glyphs of four vertices make 24 in a single draw.
TEST_F(LabelTest, LabelsOfOneFontBatchTogether) {
  Label("one", 100, 40, O::ClampContent)->setDepth(1);
  Label("two", 100, 40, O::ClampContent)->setDepth(2);
  StepFrames(1);
  ASSERT_EQ(Drawn().size(), 1u);
  EXPECT_EQ(Drawn()[0]->vertices.size(), 24u);
}

class LabelFontTest : public testing_support::UIWorld {
 protected:
};

// Size 90 lies between the requested 100 and the final size below 30. A result of 4 means that
// none of the four letters was in the page at that size yet, so shrinking left no glyphs there.
TEST_F(LabelFontTest, ShrinkingMeasuresWithoutDrawingEverySize) {
  auto* font = dynamic_cast<DynamicFont*>(FontLibrary::Default().get());
  ASSERT_NE(font, nullptr);
  auto* label = Add<UILabel>("label");
  label->setFontSize(100);
  label->SetDimensions(120, 30);
  label->setOverflowMethod(UILabel::Overflow::ShrinkContent);
  label->setText("Hello world");
  label->ProcessText();
  EXPECT_LT(label->finalFontSize(), 30);
  EXPECT_GT(label->printedSize().x, 0);
  EXPECT_LE(label->printedSize().x, 120);
  // The sizes tried on the way down were measured, not drawn into the page.
  EXPECT_EQ(font->RequestCharacters("Helo", 90), 4);
}

// Real TrueType text through the offscreen backend.
class LabelPicture : public testing_support::UIWorld {
 protected:
  // Counts pixels in a design-pixel box matching a predicate.
  template <class Pred>
  static int Count(const Texture2D& picture, int x0, int y0, int x1, int y1, Pred pred) {
    // The upper bounds are exclusive, and (640, 360) moves design coordinates to screen pixels.
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += pred(picture.GetPixel32(640 + x, 360 + y)) ? 1 : 0;
    return n;
  }
};

TEST_F(LabelPicture, ColourMarkupAndCjkDrawInTheirColours) {
  auto* font = dynamic_cast<DynamicFont*>(FontLibrary::Default().get());
  ASSERT_NE(font, nullptr);
  ASSERT_EQ(font->faceCount(), 2) << "DejaVu Sans and WenQuanYi Micro Hei are installed by the set-up";
  EXPECT_TRUE(font->HasCharacter(U'中'));
  EXPECT_TRUE(font->HasCharacter(U'【'));
  // A code point neither face has, which shows that HasCharacter can also say no.
  EXPECT_FALSE(font->HasCharacter(U'\U0010FFFD'));

  auto* label = Add<UILabel>("label");
  // Puts the label's left edge at x = 0 and its middle at y = 0, where the counting boxes below
  // are placed.
  label->setPivot(UIWidget::Pivot::Left);
  label->setFontSize(64);
  label->SetDimensions(600, 100);
  label->setOverflowMethod(UILabel::Overflow::ClampContent);
  label->setText("[ff0000]中[-][00ff00]【A】[-]");
  OffscreenRenderBackend* offscreen = UseOffscreen();
  StepFrames(1);
  auto picture = offscreen->ReadPixels();
  ASSERT_NE(picture, nullptr);
  // The thresholds accept nearly pure colour only, so dim, blended glyph edges count for neither.
  auto red = [](Color32 c) { return c.r > 200 && c.g < 60 && c.b < 60; };
  auto green = [](Color32 c) { return c.g > 200 && c.r < 60 && c.b < 60; };
  // 中 takes about the first 64 pixels, the green part follows.
  const int redInFirst = Count(*picture, 0, -40, 64, 40, red);
  // The boxes for the unwanted colours stop at 60 and start at 70, leaving a margin around the
  // boundary near 64.
  const int greenInFirst = Count(*picture, 0, -40, 60, 40, green);
  const int greenAfter = Count(*picture, 64, -40, 300, 40, green);
  const int redAfter = Count(*picture, 70, -40, 300, 40, red);
  EXPECT_GT(redInFirst, 300);
  EXPECT_EQ(greenInFirst, 0);
  EXPECT_GT(greenAfter, 300);
  EXPECT_EQ(redAfter, 0);
  // Nothing is drawn left of the label.
  EXPECT_EQ(Count(*picture, -200, -40, -5, 40, [](Color32 c) { return c.r + c.g + c.b > 0; }), 0);
  EXPECT_EQ(label->processedText(), "中【A】");

  // Characters asked for ahead are ready; asking again adds nothing.
  EXPECT_EQ(font->RequestCharacters("你好，世界A\n", 30), 6);
  // The six counted above are five full-width characters and the A; the newline adds none.
  EXPECT_EQ(font->RequestCharacters("世界", 30), 0);
  EXPECT_EQ(font->RequestCharacters(std::string("\xe4\xbd"), 30), 0);  // a cut sequence is ignored
}

}  // namespace
}  // namespace kelvo::gui
