#pragma once
// Image post-processing of a camera. After a camera's draw commands are
// drawn, the offscreen and window backends read its picture back into a
// RenderTexture (the source), hand it with a destination of the same size
// to every enabled ImageEffect on the camera's object (in component order;
// each one's destination is the next one's source) and put the last
// destination back in place of the camera's picture. The null backend keeps
// no pixels and runs no effect.
//
// RenderTexture is a CPU picture (RGBA, rows bottom-up). GetTemporary hands
// out pooled pictures by size; ReleaseTemporary returns one. Graphics::Blit
// draws one picture into another: a plain scaled copy (bilinear), or a pass
// of a material's program (see material.h for "Hidden/FourTapBlur").
// Main thread.

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/vector2.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"

namespace kelvo {

class RenderTexture {
 public:
  RenderTexture(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  std::vector<Color32>& pixels() { return pixels_; }
  const std::vector<Color32>& pixels() const { return pixels_; }
  Color32 GetPixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
  // Bilinear sample at texel coordinates (texel centres at i + 0.5),
  // clamped to the edge; components 0..255 as floats.
  void Sample(float x, float y, float out[4]) const;

  // Pool of temporaries: a released picture of the same size is handed out
  // again. At least 1x1.
  static std::shared_ptr<RenderTexture> GetTemporary(int width, int height);
  static void ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture);
  // Temporaries handed out and not released (for leak checks).
  static int temporariesInUse();

 private:
  int width_;
  int height_;
  std::vector<Color32> pixels_;
};

class Graphics {
 public:
  // Scaled copy of the whole source over the whole destination.
  static void Blit(const RenderTexture& source, RenderTexture& destination);
  // A program pass: "Hidden/FourTapBlur" averages four taps at the source
  // coordinate plus each of the four offsets (texels of the source) held
  // in "_TapOffsets" (x0, y0, x1, y1 ...: packed as _TapOffsets0, _TapOffsets1);
  // any other program is a plain copy.
  static void Blit(const RenderTexture& source, RenderTexture& destination, const Material& material);
  // Sets the four tap offsets a FourTapBlur pass reads.
  static void SetTapOffsets(Material& material, const Vector2 (&offsets)[4]);
};

// A component on a camera's object that rewrites the camera's picture.
class ImageEffect : public Behaviour {
 public:
  virtual void OnRenderImage(const RenderTexture& source, RenderTexture& destination) = 0;
};

}  // namespace kelvo
