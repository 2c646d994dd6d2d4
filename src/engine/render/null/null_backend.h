#pragma once
// The null backend: draws nothing and keeps a copy of every presented frame
// (the last few), so headless runs and tests can look at the draw list.
// FixedAdvanceFont: every printable character is `pixelSize / 2` wide and
// `pixelSize` high, drawn as a solid box, so layout can be checked by
// arithmetic. Main thread.

#include <deque>
#include <memory>

#include "engine/render/backend.h"
#include "engine/render/font.h"

namespace kelvo {

class NullRenderBackend final : public RenderBackend {
 public:
  explicit NullRenderBackend(std::size_t framesKept = 4) : framesKept_(framesKept == 0 ? 1 : framesKept) {}
  void Present(const Frame& frame) override;
  std::string name() const override { return "null"; }

  int presentedCount() const { return presented_; }
  // The newest frame last; empty before the first Present.
  const std::deque<Frame>& frames() const { return frames_; }
  const Frame* lastFrame() const { return frames_.empty() ? nullptr : &frames_.back(); }

 private:
  std::size_t framesKept_;
  std::deque<Frame> frames_;
  int presented_ = 0;
};

class FixedAdvanceFont final : public Font {
 public:
  FixedAdvanceFont();
  std::string name() const override { return "fixed"; }
  bool HasCharacter(char32_t codepoint) const override;
  bool GetGlyph(char32_t codepoint, int pixelSize, Glyph& out) override;
  float LineHeight(int pixelSize) const override { return static_cast<float>(pixelSize); }
  float Ascent(int pixelSize) const override { return 0.75f * static_cast<float>(pixelSize); }
  // Characters the font pretends not to have (for fallback tests).
  void SetMissing(std::u32string missing) { missing_ = std::move(missing); }

 private:
  std::shared_ptr<Texture2D> white_;
  std::u32string missing_;
};

}  // namespace kelvo
