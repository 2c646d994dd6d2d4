/*
 * A three-float vector for positions, directions and scales, with value-returning arithmetic and
 * static helpers. Lengths all derive from sqrMagnitude, and the clamped Lerp is LerpUnclamped with
 * its factor limited to [0, 1]. The named directions put up on +y, right on +x and forward on +z.
 */
#pragma once

#include <cmath>

#include "engine/math/vector2.h"

namespace kelvo {

struct Vector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_ = 0.0f) : x(x_), y(y_), z(z_) {}
  // Explicit, so a Vector2 does not turn into a Vector3 unnoticed; z becomes 0.
  constexpr explicit Vector3(Vector2 v) : x(v.x), y(v.y), z(0.0f) {}

  static constexpr Vector3 zero() { return {0.0f, 0.0f, 0.0f}; }
  static constexpr Vector3 one() { return {1.0f, 1.0f, 1.0f}; }
  static constexpr Vector3 up() { return {0.0f, 1.0f, 0.0f}; }
  static constexpr Vector3 down() { return {0.0f, -1.0f, 0.0f}; }
  static constexpr Vector3 right() { return {1.0f, 0.0f, 0.0f}; }
  static constexpr Vector3 left() { return {-1.0f, 0.0f, 0.0f}; }
  static constexpr Vector3 forward() { return {0.0f, 0.0f, 1.0f}; }
  static constexpr Vector3 back() { return {0.0f, 0.0f, -1.0f}; }

  constexpr Vector2 xy() const { return {x, y}; }
  // Enough for comparing lengths, and it saves the square root.
  float sqrMagnitude() const { return x * x + y * y + z * z; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  // The result has length 1, or is zero for a vector of length 1e-5 or less, where dividing would
  // blow up rounding noise or divide by zero.
  Vector3 normalized() const {
    const float m = magnitude();
    return m > 1e-5f ? Vector3{x / m, y / m, z / m} : zero();
  }

  static float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // The order matters, as swapping the operands flips the sign. Cross(right, up) is forward.
  static Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static float Distance(const Vector3& a, const Vector3& b) {
    return Vector3{a.x - b.x, a.y - b.y, a.z - b.z}.magnitude();
  }
  static Vector3 Scale(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
  }
  static Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
    return LerpUnclamped(a, b, t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t));
  }
  static Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDelta) {
    const Vector3 d{target.x - current.x, target.y - current.y, target.z - current.z};
    const float m = d.magnitude();
    // Returning the target here prevents overshoot. The test for zero matters with a negative
    // `maxDelta`, which would otherwise reach the division by m.
    if (m <= maxDelta || m == 0.0f) return target;
    // Steps along the unit direction: from the origin towards (3, 4, 0) with `maxDelta` 2, m is 5
    // and the result is (1.2, 1.6, 0).
    return {current.x + d.x / m * maxDelta, current.y + d.y / m * maxDelta, current.z + d.z / m * maxDelta};
  }

  constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(const Vector3& o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  Vector3& operator-=(const Vector3& o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
  }
  Vector3& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  // Exact comparison; use Approximately for tolerance.
  constexpr bool operator==(const Vector3&) const = default;
  // Each axis is checked on its own, so two points can pass while their distance is up to about
  // 1.73 times the tolerance.
  static bool Approximately(const Vector3& a, const Vector3& b, float tolerance = 1e-4f) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
  }
};

// Lets the factor stand on the left as well, as in `2.0f * v`.
constexpr Vector3 operator*(float s, const Vector3& v) { return v * s; }

}  // namespace kelvo
