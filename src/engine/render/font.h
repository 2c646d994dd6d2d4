#pragma once
// Font: glyph metrics and pictures for text widgets. A font hands out glyphs
// at a pixel size; each glyph names the texture page it sits on and its
// place there, so text becomes textured quads like any sprite. The null
// backend's FixedAdvanceFont serves layout tests; the toolkit's TrueType
// fonts serve real screens. Main thread.

#include <memory>
#include <string>

#include "engine/math/rect.h"
#include "engine/render/texture.h"

namespace kelvo {

struct Glyph {
  float advance = 0.0f;  // pen movement in pixels
  // The glyph's picture relative to the pen on the baseline, pixels, y up.
  Rect quad;
  Rect uv;                             // on `texture`, 0..1, v bottom-up
  std::shared_ptr<Texture2D> texture;  // null for glyphs without a picture (space)
};

class Font {
 public:
  virtual ~Font() = default;
  virtual std::string name() const = 0;
  // Whether some face of this font has the character.
  virtual bool HasCharacter(char32_t codepoint) const = 0;
  // False when no face has it (the caller may draw a replacement).
  virtual bool GetGlyph(char32_t codepoint, int pixelSize, Glyph& out) = 0;
  // The pen movement alone, without making the glyph's picture (layout
  // tries several sizes); false when no face has the character.
  virtual bool GetAdvance(char32_t codepoint, int pixelSize, float& advance) {
    Glyph glyph;
    if (!GetGlyph(codepoint, pixelSize, glyph)) return false;
    advance = glyph.advance;
    return true;
  }
  // Distance between baselines and from the top of a line to its baseline.
  virtual float LineHeight(int pixelSize) const = 0;
  virtual float Ascent(int pixelSize) const = 0;
};

}  // namespace kelvo
