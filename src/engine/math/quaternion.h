#pragma once
// Rotations. Euler angles are degrees applied about Z, then X, then Y
// (rotation = Y * X * Z), the convention of common game engines.

#include "engine/math/vector3.h"

namespace kelvo {

struct Quaternion {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;

  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  static constexpr Quaternion identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
  static Quaternion Euler(float xDegrees, float yDegrees, float zDegrees);
  static Quaternion Euler(const Vector3& degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
  static Quaternion AngleAxis(float degrees, const Vector3& axis);
  static Quaternion Inverse(const Quaternion& q);
  static Quaternion Normalize(const Quaternion& q);
  static float Dot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  // Angle in degrees between two rotations.
  static float Angle(const Quaternion& a, const Quaternion& b);
  static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);

  // Euler angles in degrees, each in [0, 360).
  Vector3 eulerAngles() const;
  Quaternion normalized() const { return Normalize(*this); }

  Quaternion operator*(const Quaternion& o) const;
  // Rotates a vector.
  Vector3 operator*(const Vector3& v) const;
  constexpr bool operator==(const Quaternion&) const = default;
  // Same rotation within `degrees` (q and -q count as equal).
  static bool Approximately(const Quaternion& a, const Quaternion& b, float degrees = 0.01f) {
    return Angle(a, b) <= degrees;
  }
};

}  // namespace kelvo
