/*
 * Turns a marked-up UTF-8 string into coloured glyph quads. OnFill runs Layout, which has Parse
 * decode the text and resolve colour tags, then has Wrap break the characters into lines for one
 * font size, repeating at smaller sizes under ShrinkContent. The lines, printed size and final
 * font size stay in members that OnFill reads to place the glyphs. Setters store a value and call
 * MarkAsChanged without laying out, so those results describe the previous layout until Layout
 * runs again.
 */
#include "toolkit/UILabel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/fields.h"
#include "toolkit/DynamicFont.h"

namespace kelvo::gui {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Invalid or truncated sequences become U+FFFD, one per bad byte.
std::u32string DecodeUtf8(const std::string& text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The high bits of the lead byte give the number of continuation bytes: 110xxxxx has one,
    // 1110xxxx two, 11110xxx three. A stray continuation byte or other pattern gives -1.
    const int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
    // The test for -1 must come first, since the cast would turn it into a huge index. The second
    // test keeps the loop below from reading past the end of a truncated sequence.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    // Masks off the length bits: 0x3F >> 1 is 0x1F for a two-byte lead. The bytes C3 A9 give 3,
    // then (3 << 6) | 0x29 = 0xE9.
    char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra && ok; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      ok = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    if (!ok) {
      out.push_back(kReplacement);
      // Skips just the lead byte, so a valid character starting right after it is still decoded.
      ++i;
      continue;
    }
    out.push_back(code);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

// The reverse of DecodeUtf8: the code point's size picks one to four bytes, each continuation byte
// carrying six bits. 0xE9 becomes C3 A9.
void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

int HexDigit(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

// "[RRGGBB]" / "[RRGGBBAA]" at `at`: the colour and the tag's length.
bool ColourTag(const std::u32string& text, std::size_t at, Color& colour, std::size_t& length) {
  for (std::size_t digits : {6u, 8u}) {
    // The closing bracket would sit at `at + digits + 1`, so that index must exist before it is
    // read.
    if (at + digits + 1 >= text.size()) continue;
    if (text[at] != '[' || text[at + digits + 1] != ']') continue;
    // Alpha starts at 255, so a six-digit tag is opaque. "[ff8000]" gives 255, 128, 0, 255 and a
    // length of 8.
    int bytes[4] = {0, 0, 0, 255};
    bool ok = true;
    for (std::size_t k = 0; k < digits / 2 && ok; ++k) {
      const int hi = HexDigit(text[at + 1 + 2 * k]);
      const int lo = HexDigit(text[at + 2 + 2 * k]);
      ok = hi >= 0 && lo >= 0;
      bytes[k] = hi * 16 + lo;
    }
    // `colour` and `length` are written on success alone. A failed match leaves them untouched,
    // and the caller treats the bracket as text.
    if (!ok) continue;
    colour = Color::FromBytes(static_cast<std::uint8_t>(bytes[0]), static_cast<std::uint8_t>(bytes[1]),
                              static_cast<std::uint8_t>(bytes[2]), static_cast<std::uint8_t>(bytes[3]));
    length = digits + 2;
    return true;
  }
  return false;
}

// Ideographs, kana, Hangul and full-width forms, which Wrap may break between without a space.
bool IsBreakAnywhere(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
         (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0x3000 && c <= 0x30FF);
}

}  // namespace

void UILabel::setText(std::string text) {
  // An equal text returns early, so setting the same string each frame does not mark the label as
  // changed.
  if (text == text_) return;
  text_ = std::move(text);
  MarkAsChanged();
}
void UILabel::setFontSize(int size) {
  size = std::clamp(size, 1, 256);
  if (size == fontSize_) return;
  fontSize_ = size;
  MarkAsChanged();
}
void UILabel::setFontName(std::string name) {
  fontName_ = std::move(name);
  MarkAsChanged();
}
// Looked up by name on each call, so callers hold the returned pointer while they use the font and
// must handle null.
std::shared_ptr<Font> UILabel::font() const { return FontLibrary::Get(fontName_); }
void UILabel::setEffectStyle(Effect effect) {
  effect_ = effect;
  MarkAsChanged();
}
void UILabel::setEffectColor(const Color& color) {
  effectColor_ = color;
  MarkAsChanged();
}
void UILabel::setEffectDistance(const Vector2& distance) {
  effectDistance_ = distance;
  MarkAsChanged();
}
void UILabel::setApplyGradient(bool apply) {
  applyGradient_ = apply;
  MarkAsChanged();
}
void UILabel::setGradient(const Color& top, const Color& bottom) {
  gradientTop_ = top;
  gradientBottom_ = bottom;
  MarkAsChanged();
}
void UILabel::setOverflowMethod(Overflow overflow) {
  overflow_ = overflow;
  MarkAsChanged();
}
void UILabel::setAlignment(Alignment alignment) {
  alignment_ = alignment;
  MarkAsChanged();
}
void UILabel::setSpacing(int x, int y) {
  spacingX_ = x;
  spacingY_ = y;
  MarkAsChanged();
}
void UILabel::setMaxLineCount(int lines) {
  // Negative counts become 0, which Layout takes as no limit.
  maxLineCount_ = std::max(0, lines);
  MarkAsChanged();
}

std::vector<UILabel::Char> UILabel::Parse() const {
  const std::u32string text = DecodeUtf8(text_);
  std::vector<Char> out;
  // A stack of open colours. White at the bottom is neutral when multiplied with the label's
  // colour and is never popped, so back() is valid even after surplus "[-]" tags.
  std::vector<Color> colours{Color::white()};
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (supportEncoding && text[i] == '[') {
      Color colour;
      std::size_t length = 0;
      if (ColourTag(text, i, colour, length)) {
        colours.push_back(colour);
        // The loop's own ++i adds the last step: a tag of length 8 moves i by 7 here.
        i += length - 1;
        continue;
      }
      if (i + 2 < text.size() && text[i + 1] == '-' && text[i + 2] == ']') {
        if (colours.size() > 1) colours.pop_back();
        i += 2;
        continue;
      }
    }
    if (text[i] == '\r') continue;
    out.push_back({text[i], colours.back()});
  }
  return out;
}

std::string UILabel::StripSymbols(const std::string& text) {
  // The probe has supportEncoding at its default of true, so tags are removed whatever the setting
  // of the label the text came from. Carriage returns go too, since Parse drops them.
  UILabel probe;
  probe.text_ = text;
  std::string out;
  for (const Char& c : probe.Parse()) AppendUtf8(out, c.code);
  return out;
}

float UILabel::Advance(Font& font, char32_t code, int size) const {
  float advance = 0.0f;
  // Falls back from the character to U+FFFD and then "?", the same order OnFill uses to pick a
  // glyph. Keep the two in step, or measured widths will not match the drawn text.
  if (font.GetAdvance(code, size, advance) || font.GetAdvance(kReplacement, size, advance) ||
      font.GetAdvance('?', size, advance)) {
    return advance;
  }
  return 0.0f;
}

// Greedy wrapping: characters are added until one would pass maxWidth, then the line is split at
// its last break. With 10 per character and a maxWidth of 40, "ab cde" overflows at "d": "c" moves
// to the new line, the first is trimmed to "ab" with width 20, and the second grows to "cde". The
// result holds at least one line, even for empty text.
std::vector<UILabel::Line> UILabel::Wrap(const std::vector<Char>& chars, Font& font, int size, float maxWidth) const {
  std::vector<Line> lines(1);
  std::size_t breakAfter = 0;  // chars of the current line up to the last place it may break; 0: none
  auto width = [&](const std::vector<Char>& line) {
    float w = 0.0f;
    for (const Char& c : line) w += Advance(font, c.code, size) + static_cast<float>(spacingX_);
    // Spacing lies between characters, so the one counted after the last is taken off again.
    return line.empty() ? 0.0f : w - static_cast<float>(spacingX_);
  };
  for (const Char& c : chars) {
    Line& line = lines.back();
    if (c.code == '\n') {
      // The newline itself is not stored; Layout puts "\n" back when it joins the lines.
      lines.emplace_back();
      breakAfter = 0;
      continue;
    }
    const float step = Advance(font, c.code, size) + (line.chars.empty() ? 0.0f : static_cast<float>(spacingX_));
    // An empty line accepts any character, however wide, so wrapping moves forward even when
    // maxWidth is smaller than one glyph.
    if (!line.chars.empty() && line.width + step > maxWidth) {
      if (c.code == ' ') {  // the space becomes the break
        lines.emplace_back();
        breakAfter = 0;
        continue;
      }
      Line next;
      // With a break on the line, the part after it moves down along with `c`. Without one, or
      // when `c` may itself break anywhere, `next` stays empty and `c` starts the new line; this
      // is how an overlong word gets split.
      if (breakAfter > 0 && !IsBreakAnywhere(c.code)) {
        next.chars.assign(line.chars.begin() + static_cast<std::ptrdiff_t>(breakAfter), line.chars.end());
        line.chars.resize(breakAfter);
      }
      while (!line.chars.empty() && line.chars.back().code == ' ') line.chars.pop_back();
      // Measured again after trailing spaces are dropped, so centred and right-aligned lines are
      // placed by their visible text.
      line.width = width(line.chars);
      next.width = width(next.chars);
      lines.push_back(std::move(next));
      breakAfter = 0;
    }
    // Fetched again because adding a line may reallocate the vector and leave `line` dangling.
    Line& current = lines.back();
    const float add = Advance(font, c.code, size) + (current.chars.empty() ? 0.0f : static_cast<float>(spacingX_));
    current.chars.push_back(c);
    current.width += add;
    if (c.code == ' ' || IsBreakAnywhere(c.code)) breakAfter = current.chars.size();
  }
  return lines;
}

void UILabel::Layout() {
  // Old results are cleared before the font lookup, so a missing font leaves no lines and OnFill
  // draws nothing.
  lines_.clear();
  processedText_.clear();
  printedSize_ = Vector2();
  finalFontSize_ = fontSize_;
  const std::shared_ptr<Font> f = font();
  if (!f) return;
  const std::vector<Char> chars = Parse();
  const float maxWidth =
      overflow_ == Overflow::ResizeFreely ? std::numeric_limits<float>::infinity() : static_cast<float>(width());
  int size = fontSize_;
  for (;;) {
    lines_ = Wrap(chars, *f, size, maxWidth);
    // Cut before measuring, so lines beyond the limit do not cause shrinking.
    if (maxLineCount_ > 0 && static_cast<int>(lines_.size()) > maxLineCount_) lines_.resize(maxLineCount_);
    const float lineHeight = f->LineHeight(size);
    // Wrap returns at least one line and the cut keeps at least one, so size() - 1 cannot wrap
    // around here.
    const float total = lines_.size() * lineHeight + (lines_.size() - 1) * static_cast<float>(spacingY_);
    float widest = 0.0f;
    for (const Line& line : lines_) widest = std::max(widest, line.width);
    const bool fits = total <= static_cast<float>(height()) && widest <= maxWidth;
    // Tries one size lower and wraps again from scratch, since breaks depend on the size. It stops
    // at size 1 even if the text still does not fit.
    if (overflow_ == Overflow::ShrinkContent && !fits && size > 1) {
      --size;
      continue;
    }
    if (overflow_ == Overflow::ClampContent) {
      const float step = lineHeight + static_cast<float>(spacingY_);
      // n lines need n * lineHeight + (n - 1) * spacing, so spacing is added to the height before
      // dividing. With height 50, line height 20 and spacing 4, floor(54 / 24) keeps 2 lines.
      const auto fitting = static_cast<std::size_t>(
          std::max(0.0f, std::floor((static_cast<float>(height()) + static_cast<float>(spacingY_)) / step)));
      if (lines_.size() > fitting) lines_.resize(fitting);
    }
    finalFontSize_ = size;
    // Clamping may have left no lines, which has to be caught before size() - 1 is computed.
    const float shown =
        lines_.empty() ? 0.0f : lines_.size() * lineHeight + (lines_.size() - 1) * static_cast<float>(spacingY_);
    printedSize_ = Vector2(widest, shown);
    break;
  }
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (i > 0) processedText_.push_back('\n');
    for (const Char& c : lines_[i].chars) AppendUtf8(processedText_, c.code);
  }
  if (overflow_ == Overflow::ResizeFreely) {
    // Rounded up so the whole-number size is not smaller than the text.
    SetDimensions(static_cast<int>(std::ceil(printedSize_.x)), static_cast<int>(std::ceil(printedSize_.y)));
  } else if (overflow_ == Overflow::ResizeHeight) {
    SetDimensions(width(), static_cast<int>(std::ceil(printedSize_.y)));
  }
  laidOut_ = true;
}

void UILabel::ProcessText() { Layout(); }

std::shared_ptr<Texture2D> UILabel::mainTexture() const {
  const std::shared_ptr<Font> f = font();
  if (!f) return nullptr;
  // Every glyph of a font shares its page: ask for a common character's.
  Glyph glyph;
  // Tries several characters because a font may lack some of them; the first glyph with a texture
  // decides.
  for (char32_t probe : {U'A', U'a', U'0', kReplacement}) {
    if (f->GetGlyph(probe, finalFontSize_, glyph) && glyph.texture) return glyph.texture;
  }
  return nullptr;
}

void UILabel::OnFill(UIGeometry& geometry) {
  // Must come before the dimensions are read, because Layout may resize the widget.
  Layout();
  const std::shared_ptr<Font> f = font();
  if (!f || lines_.empty()) return;
  const int size = finalFontSize_;
  const Vector4 d = drawingDimensions();
  const Vector2 pivot = pivotOffset();
  const float lineHeight = f->LineHeight(size);
  const float ascent = f->Ascent(size);
  // The block's top edge: top, middle or bottom of the widget by pivot.
  float top = d.w;
  // For a widget from 0 to 100 and text 40 high, a centre pivot gives a top of 50 + 20 = 70 and a
  // bottom pivot gives 40.
  if (pivot.y == 0.5f) top = (d.y + d.w) / 2.0f + printedSize_.y / 2.0f;
  if (pivot.y == 0.0f) top = d.y + printedSize_.y;
  top = std::round(top);
  Alignment align = alignment_;
  if (align == Alignment::Automatic) {
    align = pivot.x == 0.0f ? Alignment::Left : pivot.x == 1.0f ? Alignment::Right : Alignment::Center;
  }
  const Color base = fillColor();
  UIGeometry text;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const Line& line = lines_[i];
    float pen = d.x;
    if (align == Alignment::Right) pen = d.z - line.width;
    if (align == Alignment::Center) pen = (d.x + d.z) / 2.0f - line.width / 2.0f;
    // The line start and the baseline are rounded to whole units, while the pen keeps fractions as
    // it advances along the line.
    pen = std::round(pen);
    // Lines go downwards from the top: with top 70, ascent 16, line height 20 and spacing 4, the
    // baselines are 54 and 30.
    const float baseline =
        std::round(top - ascent - static_cast<float>(i) * (lineHeight + static_cast<float>(spacingY_)));
    for (const Char& c : line.chars) {
      Glyph glyph;
      if (!f->GetGlyph(c.code, size, glyph) && !f->GetGlyph(kReplacement, size, glyph)) f->GetGlyph('?', size, glyph);
      // Glyphs without a visible quad, such as a space, add no geometry but still move the pen
      // below.
      if (glyph.texture && glyph.quad.width > 0 && glyph.quad.height > 0) {
        const float x0 = pen + glyph.quad.x, y0 = baseline + glyph.quad.y;
        const float x1 = x0 + glyph.quad.width, y1 = y0 + glyph.quad.height;
        const Color colour = base * c.color;
        text.AddQuad(x0, y0, x1, y1, glyph.uv.xMin(), glyph.uv.yMin(), glyph.uv.xMax(), glyph.uv.yMax(), colour);
        if (applyGradient_) {
          const std::size_t n = text.cols.size();
          // Replaces the four colours AddQuad has just appended and relies on its vertex order:
          // bottom, top, top, bottom.
          text.cols[n - 4] = colour * gradientBottom_;
          text.cols[n - 3] = colour * gradientTop_;
          text.cols[n - 2] = colour * gradientTop_;
          text.cols[n - 1] = colour * gradientBottom_;
        }
      }
      pen += glyph.advance + static_cast<float>(spacingX_);
    }
  }
  // Effects go first so the text draws over them.
  std::vector<Vector2> offsets;
  const float dx = effectDistance_.x, dy = effectDistance_.y;
  if (effect_ == Effect::Shadow) offsets = {{dx, -dy}};
  if (effect_ == Effect::Outline || effect_ == Effect::Outline8) offsets = {{dx, dy}, {-dx, dy}, {dx, -dy}, {-dx, -dy}};
  // Adds the four straight offsets to the diagonal ones set just above, making eight.
  if (effect_ == Effect::Outline8) offsets.insert(offsets.end(), {{0, dy}, {0, -dy}, {dx, 0}, {-dx, 0}});
  for (const Vector2& offset : offsets) {
    for (std::size_t i = 0; i < text.verts.size(); ++i) {
      geometry.verts.push_back(text.verts[i] + Vector3(offset.x, offset.y, 0));
      geometry.uvs.push_back(text.uvs[i]);
      Color shade = effectColor_;
      // Takes the glyph's alpha but not its colour, so effects fade with the text and colour tags
      // do not tint them.
      shade.a *= text.cols[i].a;
      geometry.cols.push_back(shade);
    }
  }
  geometry.verts.insert(geometry.verts.end(), text.verts.begin(), text.verts.end());
  geometry.uvs.insert(geometry.uvs.end(), text.uvs.begin(), text.uvs.end());
  geometry.cols.insert(geometry.cols.end(), text.cols.begin(), text.cols.end());
}

void UILabel::MakePixelPerfect() {
  Layout();
  // Grows the widget to hold the printed text and never shrinks it here. ResizeFreely is left out
  // because Layout has already set its size.
  if (overflow_ != Overflow::ResizeFreely && printedSize_.x > 0) {
    SetDimensions(std::max(width(), static_cast<int>(std::ceil(printedSize_.x))),
                  std::max(height(), static_cast<int>(std::ceil(printedSize_.y))));
  }
  UIWidget::MakePixelPerfect();
}

void UILabel::ReadFields(const Fields& fields) {
  UIWidget::ReadFields(fields);
  fields.Read("text", text_);
  int size = fontSize_;
  // Fields are stored directly rather than through the setters, so their limits are repeated here
  // and for maxLineCount below.
  if (fields.Read("fontSize", size)) fontSize_ = std::clamp(size, 1, 256);
  fields.Read("font", fontName_);
  fields.Read("supportEncoding", supportEncoding);
  fields.ReadEnum("effectStyle", kEffectNames, effect_);
  fields.Read("effectColor", effectColor_);
  fields.Read("effectDistance", effectDistance_);
  fields.Read("applyGradient", applyGradient_);
  fields.Read("gradientTop", gradientTop_);
  fields.Read("gradientBottom", gradientBottom_);
  fields.ReadEnum("overflowMethod", kOverflowNames, overflow_);
  fields.ReadEnum("alignment", kAlignmentNames, alignment_);
  fields.Read("spacingX", spacingX_);
  fields.Read("spacingY", spacingY_);
  fields.Read("maxLineCount", maxLineCount_);
  maxLineCount_ = std::max(0, maxLineCount_);
}

}  // namespace kelvo::gui
