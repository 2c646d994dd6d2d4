/*
 * Provides CPU pictures, a pool that recycles them by size, and the copy and blur passes between
 * them. Both Blit versions walk the destination, map each pixel centre into source texels and read
 * it through Sample, then round to bytes with ToByte. Callers pair GetTemporary with
 * ReleaseTemporary; the pool and its counter are shared state without a lock.
 */
#include "engine/render/image_effect.h"

#include <algorithm>
#include <cmath>

namespace kelvo {
namespace {

struct TemporaryPool {
  std::vector<std::shared_ptr<RenderTexture>> free;
  int inUse = 0;
};

TemporaryPool& pool() {
  static TemporaryPool temporaries;
  return temporaries;
}

std::uint8_t ToByte(float value) { return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 255.0f))); }

}  // namespace

// The pixel buffer is sized from the clamped members, so they must stay declared before it.
RenderTexture::RenderTexture(int width, int height)
    : width_(std::max(1, width)),
      height_(std::max(1, height)),
      pixels_(static_cast<std::size_t>(width_) * height_, Color32{0, 0, 0, 255}) {}

void RenderTexture::Sample(float x, float y, float out[4]) const {
  // Texel centres sit at half positions, so x = 2.0 becomes 1.5: an even mix of texels 1 and 2.
  // Clamping first keeps both neighbours inside the picture.
  const float fx = std::clamp(x - 0.5f, 0.0f, static_cast<float>(width_ - 1));
  const float fy = std::clamp(y - 0.5f, 0.0f, static_cast<float>(height_ - 1));
  const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
  const int x1 = std::min(x0 + 1, width_ - 1), y1 = std::min(y0 + 1, height_ - 1);
  const float tx = fx - x0, ty = fy - y0;
  const Color32 a = GetPixel(x0, y0), b = GetPixel(x1, y0), c = GetPixel(x0, y1), d = GetPixel(x1, y1);
  // Blends along x on the two rows, then between the rows along y, for one channel at a time.
  auto mix = [&](std::uint8_t Color32::*channel) {
    const float top = (a.*channel) + ((b.*channel) - (a.*channel)) * tx;
    const float bottom = (c.*channel) + ((d.*channel) - (c.*channel)) * tx;
    return top + (bottom - top) * ty;
  };
  out[0] = mix(&Color32::r);
  out[1] = mix(&Color32::g);
  out[2] = mix(&Color32::b);
  out[3] = mix(&Color32::a);
}

std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(int width, int height) {
  TemporaryPool& p = pool();
  ++p.inUse;
  for (auto it = p.free.begin(); it != p.free.end(); ++it) {
    // Applies the constructor's minimum, so a request for 0 matches a pooled picture of 1.
    if ((*it)->width() == std::max(1, width) && (*it)->height() == std::max(1, height)) {
      // A reused picture keeps its old pixels, while a new one is opaque black, so callers must
      // write every pixel.
      std::shared_ptr<RenderTexture> found = *it;
      p.free.erase(it);
      return found;
    }
  }
  return std::make_shared<RenderTexture>(width, height);
}

void RenderTexture::ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture) {
  if (!texture) return;
  TemporaryPool& p = pool();
  // A second entry would hand the same picture to two callers and lower the counter twice.
  if (std::find(p.free.begin(), p.free.end(), texture) != p.free.end()) return;  // released twice
  --p.inUse;
  p.free.push_back(texture);
  // Keeps at most 16 free pictures and drops the one released longest ago.
  if (p.free.size() > 16) p.free.erase(p.free.begin());
}

int RenderTexture::temporariesInUse() { return pool().inUse; }

void Graphics::Blit(const RenderTexture& source, RenderTexture& destination) {
  // Source texels per destination pixel. At equal sizes the samples hit texel centres and the copy
  // is exact. Shrinking 8 to 2 reads at 2.0 and 6.0, so texels 0, 3, 4 and 7 of a row do not
  // contribute.
  const float sx = static_cast<float>(source.width()) / destination.width();
  const float sy = static_cast<float>(source.height()) / destination.height();
  float sample[4];
  for (int y = 0; y < destination.height(); ++y) {
    for (int x = 0; x < destination.width(); ++x) {
      source.Sample((x + 0.5f) * sx, (y + 0.5f) * sy, sample);
      destination.pixels()[static_cast<std::size_t>(y) * destination.width() + x] =
          Color32{ToByte(sample[0]), ToByte(sample[1]), ToByte(sample[2]), ToByte(sample[3])};
    }
  }
}

// Two offsets fit in each vector, xy then zw; the blur pass unpacks them in the same layout.
void Graphics::SetTapOffsets(Material& material, const Vector2 (&offsets)[4]) {
  material.SetVector("_TapOffsets0", Vector4{offsets[0].x, offsets[0].y, offsets[1].x, offsets[1].y});
  material.SetVector("_TapOffsets1", Vector4{offsets[2].x, offsets[2].y, offsets[3].x, offsets[3].y});
}

// For the blur, source and destination must be different pictures, or pixels already written would
// feed later taps.
void Graphics::Blit(const RenderTexture& source, RenderTexture& destination, const Material& material) {
  if (material.shader() != shaders::kFourTapBlur) {
    Blit(source, destination);
    return;
  }
  static const int first = Shader::PropertyToID("_TapOffsets0");
  static const int second = Shader::PropertyToID("_TapOffsets1");
  const Vector4 a = material.GetVector(first), b = material.GetVector(second);
  const float taps[4][2] = {{a.x, a.y}, {a.z, a.w}, {b.x, b.y}, {b.z, b.w}};
  const float sx = static_cast<float>(source.width()) / destination.width();
  const float sy = static_cast<float>(source.height()) / destination.height();
  float sample[4];
  for (int y = 0; y < destination.height(); ++y) {
    for (int x = 0; x < destination.width(); ++x) {
      float sum[4] = {0, 0, 0, 0};
      for (const auto& tap : taps) {
        // Offsets are added after scaling, so they count source texels whatever the destination
        // size; taps beyond the border repeat the edge.
        source.Sample((x + 0.5f) * sx + tap[0], (y + 0.5f) * sy + tap[1], sample);
        for (int c = 0; c < 4; ++c) sum[c] += sample[c];
      }
      destination.pixels()[static_cast<std::size_t>(y) * destination.width() + x] =
          Color32{ToByte(sum[0] / 4), ToByte(sum[1] / 4), ToByte(sum[2] / 4), ToByte(sum[3] / 4)};
    }
  }
}

}  // namespace kelvo
