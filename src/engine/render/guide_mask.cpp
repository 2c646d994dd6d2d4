/*
 * Computes how open the overlay's hole is at one world point. HoleAt carries the point into
 * overlay space and then into hole space, fades it by its distance to the nearest edge, and
 * multiplies by the mask picture's alpha when there is one. A missing hole matrix or a closed hole
 * gives 0, the full overlay.
 */
#include "engine/render/guide_mask.h"

namespace kelvo::guide_mask {

namespace {

// The mask picture's alpha at (s, t) in 0..1 (nearest texel, edges held).
float MaskAlpha(const Texture2D& texture, float s, float t) {
  if (texture.width() == 0 || texture.height() == 0) return 0.0f;
  const int x =
      std::clamp(static_cast<int>(std::floor(s * static_cast<float>(texture.width()))), 0, texture.width() - 1);
  // A coordinate of exactly 1 floors to the height, one past the last row, so the clamp is needed.
  const int y =
      std::clamp(static_cast<int>(std::floor(t * static_cast<float>(texture.height()))), 0, texture.height() - 1);
  return static_cast<float>(texture.GetPixel32(x, y).a) / 255.0f;
}

}  // namespace

float HoleAt(const MaterialProperties& properties, const Vector3& world) {
  const auto atten = properties.vectors.find(kClipAtten);
  if (atten == properties.vectors.end() || atten->second[1] <= 0.0f) return 0.0f;
  const auto toMask = properties.matrices.find(kWorldToMask);
  if (toMask == properties.matrices.end()) return 0.0f;
  const auto toOverlay = properties.matrices.find(kWorldToOverlay);
  const Vector3 local = toOverlay != properties.matrices.end() ? toOverlay->second.MultiplyPoint3x4(world) : world;
  const Vector3 point = toMask->second.MultiplyPoint3x4(local);
  // Distance to the nearest side in hole units, zero or negative outside the unit square.
  const float edge = std::min({point.x, 1.0f - point.x, point.y, 1.0f - point.y});
  if (edge <= 0.0f) return 0.0f;
  const float softness = atten->second[0];
  // With softness 0.2, a point 0.1 from the nearest side is half open; softness 0 gives a hard
  // edge and avoids the division.
  float hole = softness > 0.0f ? std::clamp(edge / softness, 0.0f, 1.0f) : 1.0f;
  const auto mask = properties.textures.find(kMaskTexture);
  if (mask != properties.textures.end() && mask->second) {
    // Scale 1 and shift 0 read the whole picture when no offset is set.
    std::array<float, 4> offset{1, 1, 0, 0};
    if (const auto found = properties.vectors.find(kMaskOffset); found != properties.vectors.end())
      offset = found->second;
    hole *= MaskAlpha(*mask->second, point.x * offset[0] + offset[2], point.y * offset[1] + offset[3]);
  }
  return hole;
}

}  // namespace kelvo::guide_mask
