#pragma once
// The values the guide-mask drawing program (shaders::kGuideMask) reads from
// a draw command's material properties. The program darkens the overlay's
// quads with their colour (times the main texture) everywhere except a hole:
//   * "kelvoWorldToOverlay" (matrix): world points into the overlay's local
//     space (identity when absent);
//   * "internalWorldToMaskMatrix" (matrix): overlay-local points into the
//     hole's space, 0..1 across the target's rectangle;
//   * "internalClipAtten" (vector): x the softness of the hole's edge (in
//     hole units), y above 0 when the hole is open (0: plain overlay);
//   * "_MaskTex" (texture) with "_Offset" (vector: scale xy, offset zw into
//     the texture) and the keyword "UseUISprite": the hole takes the mask
//     picture's alpha, read at hole point * scale + offset (an atlas sprite's
//     rectangle); without a mask texture the hole is the whole rectangle.
// Backends draw it per pixel (the offscreen and window backends share the
// SDL frame drawer).

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/math/vector3.h"
#include "engine/render/material.h"

namespace kelvo::guide_mask {

inline constexpr const char* kWorldToOverlay = "kelvoWorldToOverlay";
inline constexpr const char* kWorldToMask = "internalWorldToMaskMatrix";
inline constexpr const char* kClipAtten = "internalClipAtten";
inline constexpr const char* kMaskTexture = "_MaskTex";
inline constexpr const char* kMaskOffset = "_Offset";
inline constexpr const char* kSpriteKeyword = "UseUISprite";

// How much of the hole covers a world point: 0 none (full overlay) .. 1.
float HoleAt(const MaterialProperties& properties, const Vector3& world);

}  // namespace kelvo::guide_mask
