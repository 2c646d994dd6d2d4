#pragma once
// A 4x4 matrix for affine transforms, column-vector convention
// (p' = M * p), stored column-major.

#include <array>

#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

namespace kelvo {

struct Matrix4x4 {
  std::array<float, 16> m{};  // m[column * 4 + row]

  static Matrix4x4 identity();
  static Matrix4x4 Translate(const Vector3& t);
  static Matrix4x4 Rotate(const Quaternion& q);
  static Matrix4x4 Scale(const Vector3& s);
  // Translation * rotation * scale.
  static Matrix4x4 TRS(const Vector3& t, const Quaternion& r, const Vector3& s);

  float operator()(int row, int column) const { return m[column * 4 + row]; }
  float& operator()(int row, int column) { return m[column * 4 + row]; }

  Matrix4x4 operator*(const Matrix4x4& o) const;
  // Full projective transform of a point (divides by w).
  Vector3 MultiplyPoint(const Vector3& p) const;
  // Affine transform of a point (ignores the projective row).
  Vector3 MultiplyPoint3x4(const Vector3& p) const;
  Vector3 MultiplyVector(const Vector3& v) const;
  Matrix4x4 inverse() const;  // all zeros when singular
  Matrix4x4 transpose() const;
  Vector3 GetPosition() const { return {m[12], m[13], m[14]}; }
  bool operator==(const Matrix4x4&) const = default;
};

}  // namespace kelvo
