/*
 * Holds an RGBA colour as four floats with componentwise arithmetic; blending clamps its factor,
 * but the operators do not clamp their results.
 */
#pragma once

#include <cstdint>

namespace kelvo {

// Linear colour with components in [0, 1].
struct Color {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 1.0f;

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color blue() { return {0, 0, 1, 1}; }
  static constexpr Color yellow() { return {1, 0.92156863f, 0.015686275f, 1}; }
  static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }

  // From 0..255 bytes.
  static constexpr Color FromBytes(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
    // The bytes are only scaled, with no gamma curve applied: 51 gives 0.2 and 255 gives exactly
    // 1.
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
  }
  // Alpha is blended like the other channels, without premultiplying. A `t` outside [0, 1] gives
  // one of the end colours.
  static Color Lerp(const Color& from, const Color& to, float t) {
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
            from.a + (to.a - from.a) * t};
  }

  constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  // Alpha is scaled too, so halving an opaque colour also makes it half transparent.
  constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
  // Sums can leave [0, 1]: 0.75 + 0.5 stays 1.25.
  constexpr Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
  constexpr bool operator==(const Color&) const = default;
};

}  // namespace kelvo
