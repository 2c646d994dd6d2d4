#pragma once
// UILabel: a widget drawing text with a font from the FontLibrary.
//
// * Markup (supportEncoding): "[RRGGBB]" or "[RRGGBBAA]" starts a colour
//   (multiplied with the label's colour), "[-]" returns to the one before;
//   anything else in brackets is plain text.
// * Layout: lines break at "\n" and, where the width is limited, before a
//   word that does not fit (CJK characters break anywhere; a word longer
//   than a line breaks where it must). The text sits at the top, middle or
//   bottom of the widget as its pivot says; each line aligns left, centre or
//   right (Automatic: as the pivot says).
// * Overflow: ShrinkContent lowers the font size until the text fits;
//   ClampContent drops the lines that do not fit; ResizeFreely sizes the
//   widget to the text; ResizeHeight keeps the width and sizes the height.
// * Effects: Shadow (one copy offset by effectDistance right and down),
//   Outline (four diagonal copies), Outline8 (eight), drawn under the text
//   in effectColor; a gradient tints glyph tops and bottoms.
// Main thread.

#include <memory>
#include <string>
#include <vector>

#include "engine/render/font.h"
#include "toolkit/UIWidget.h"

namespace kelvo::gui {

class UILabel : public UIWidget {
 public:
  enum class Effect { None, Shadow, Outline, Outline8 };
  enum class Overflow { ShrinkContent, ClampContent, ResizeFreely, ResizeHeight };
  enum class Alignment { Automatic, Left, Center, Right };
  // The names templates and scripts use.
  static constexpr auto kEffectNames = DescribeEnum<Effect>({{"None", Effect::None},
                                                             {"Shadow", Effect::Shadow},
                                                             {"Outline", Effect::Outline},
                                                             {"Outline8", Effect::Outline8}});
  static constexpr auto kOverflowNames = DescribeEnum<Overflow>({{"ShrinkContent", Overflow::ShrinkContent},
                                                                 {"ClampContent", Overflow::ClampContent},
                                                                 {"ResizeFreely", Overflow::ResizeFreely},
                                                                 {"ResizeHeight", Overflow::ResizeHeight}});
  static constexpr auto kAlignmentNames = DescribeEnum<Alignment>({{"Automatic", Alignment::Automatic},
                                                                   {"Left", Alignment::Left},
                                                                   {"Center", Alignment::Center},
                                                                   {"Right", Alignment::Right}});

  UILabel() = default;
  UILabel(const UILabel&) = default;
  std::unique_ptr<Component> Clone() const override { return std::make_unique<UILabel>(*this); }

  const std::string& text() const { return text_; }
  void setText(std::string text);
  int fontSize() const { return fontSize_; }
  void setFontSize(int size);
  const std::string& fontName() const { return fontName_; }
  void setFontName(std::string name);
  std::shared_ptr<Font> font() const;

  bool supportEncoding = true;
  Effect effectStyle() const { return effect_; }
  void setEffectStyle(Effect effect);
  const Color& effectColor() const { return effectColor_; }
  void setEffectColor(const Color& color);
  const Vector2& effectDistance() const { return effectDistance_; }
  void setEffectDistance(const Vector2& distance);
  bool applyGradient() const { return applyGradient_; }
  void setApplyGradient(bool apply);
  void setGradient(const Color& top, const Color& bottom);
  const Color& gradientTop() const { return gradientTop_; }
  const Color& gradientBottom() const { return gradientBottom_; }
  Overflow overflowMethod() const { return overflow_; }
  void setOverflowMethod(Overflow overflow);
  Alignment alignment() const { return alignment_; }
  void setAlignment(Alignment alignment);
  int spacingX() const { return spacingX_; }
  int spacingY() const { return spacingY_; }
  void setSpacing(int x, int y);
  // 0: no limit.
  int maxLineCount() const { return maxLineCount_; }
  void setMaxLineCount(int lines);
  bool multiLine() const { return maxLineCount_ != 1; }

  // The text as laid out at the last fill: lines joined by "\n", markup
  // removed.
  const std::string& processedText() const { return processedText_; }
  // The size the printed text takes, design pixels.
  Vector2 printedSize() const { return printedSize_; }
  // The font size used after shrinking.
  int finalFontSize() const { return finalFontSize_; }
  // Lays the text out now (also done when drawn).
  void ProcessText();

  std::shared_ptr<Texture2D> mainTexture() const override;
  void OnFill(UIGeometry& geometry) override;
  void MakePixelPerfect() override;
  void ReadFields(const Fields& fields) override;

  // Markup stripped from a text ("[ff0000]a[-]b" gives "ab").
  static std::string StripSymbols(const std::string& text);

 private:
  struct Char {
    char32_t code;
    Color color;
  };
  struct Line {
    std::vector<Char> chars;
    float width = 0.0f;
  };
  std::vector<Char> Parse() const;
  std::vector<Line> Wrap(const std::vector<Char>& chars, Font& font, int size, float maxWidth) const;
  float Advance(Font& font, char32_t code, int size) const;
  void Layout();

  std::string text_;
  int fontSize_ = 16;
  std::string fontName_;
  Effect effect_ = Effect::None;
  Color effectColor_ = Color::black();
  Vector2 effectDistance_{1, 1};
  bool applyGradient_ = false;
  Color gradientTop_ = Color::white();
  Color gradientBottom_{0.7f, 0.7f, 0.7f, 1.0f};
  Overflow overflow_ = Overflow::ShrinkContent;
  Alignment alignment_ = Alignment::Automatic;
  int spacingX_ = 0;
  int spacingY_ = 0;
  int maxLineCount_ = 0;

  // Layout results.
  std::vector<Line> lines_;
  std::string processedText_;
  Vector2 printedSize_;
  int finalFontSize_ = 16;
  bool laidOut_ = false;
};

}  // namespace kelvo::gui
