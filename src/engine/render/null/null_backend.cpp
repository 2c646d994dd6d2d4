/*
 * Records presented frames in a bounded queue and makes box glyphs that share a single white
 * texel.
 */
#include "engine/render/null/null_backend.h"

namespace kelvo {

void NullRenderBackend::Present(const Frame& frame) {
  ++presented_;
  // Appended before trimming; at least one frame is kept, so the newest survives.
  frames_.push_back(frame);
  while (frames_.size() > framesKept_) frames_.pop_front();
}

FixedAdvanceFont::FixedAdvanceFont() : white_(std::make_shared<Texture2D>(1, 1)) {
  white_->SetPixel32(0, 0, Color32{255, 255, 255, 255});
  white_->setName("fixed font page");
}

bool FixedAdvanceFont::HasCharacter(char32_t codepoint) const {
  if (codepoint < 0x20 || codepoint == 0x7F) return false;
  return missing_.find(codepoint) == std::u32string::npos;
}

bool FixedAdvanceFont::GetGlyph(char32_t codepoint, int pixelSize, Glyph& out) {
  if (!HasCharacter(codepoint)) return false;
  const float size = static_cast<float>(pixelSize);
  out = Glyph{};
  out.advance = size / 2.0f;
  if (codepoint == U' ') return true;  // no picture
  // At size 16 the box spans -4 to 12 around the baseline, matching the ascent of 12, and is 8
  // wide.
  out.quad = Rect(0.0f, -0.25f * size, size / 2.0f, size);
  out.uv = Rect(0, 0, 1, 1);
  out.texture = white_;
  return true;
}

}  // namespace kelvo
