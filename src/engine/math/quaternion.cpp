/*
 * Creates, combines, blends and decomposes rotations held as quaternions. Input too short to
 * define a rotation falls back to identity instead of dividing by nearly zero. In a product the
 * right operand acts first, and Euler() and eulerAngles() depend on the same Y * X * Z order, so
 * they must change together. The product operators do not normalize, and rotating a vector assumes
 * a unit quaternion.
 */
#include "engine/math/quaternion.h"

#include <algorithm>
#include <cmath>

#include "engine/math/mathf.h"

namespace kelvo {
namespace {

// fmod keeps the sign of its input, so negatives are shifted up: -90 becomes 270, while 725
// becomes 5.
float WrapDegrees(float degrees) {
  float wrapped = std::fmod(degrees, 360.0f);
  if (wrapped < 0.0f) wrapped += 360.0f;
  // fmod of a tiny negative value can land exactly on 360.
  return wrapped >= 360.0f ? 0.0f : wrapped;
}

}  // namespace

Quaternion Quaternion::AngleAxis(float degrees, const Vector3& axis) {
  const Vector3 n = axis.normalized();
  // normalized() returns an exact zero vector for a too short axis, so comparing with 0 is enough.
  if (n.sqrMagnitude() == 0.0f) return identity();
  // Quaternions carry half the angle: 90 degrees about Z gives z = w = sin 45 = 0.7071.
  const float half = degrees * Mathf::Deg2Rad * 0.5f;
  const float s = std::sin(half);
  return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::Euler(float xDegrees, float yDegrees, float zDegrees) {
  const Quaternion qx = AngleAxis(xDegrees, Vector3::right());
  const Quaternion qy = AngleAxis(yDegrees, Vector3::up());
  const Quaternion qz = AngleAxis(zDegrees, Vector3::forward());
  return (qy * qx) * qz;
}

Quaternion Quaternion::Normalize(const Quaternion& q) {
  const float m = std::sqrt(Dot(q, q));
  if (m < 1e-8f) return identity();
  return {q.x / m, q.y / m, q.z / m, q.w / m};
}

// The conjugate divided by the squared length, which also inverts quaternions that are not unit
// length.
Quaternion Quaternion::Inverse(const Quaternion& q) {
  const float n = Dot(q, q);
  if (n < 1e-12f) return identity();
  return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

// From the relative rotation's vector and scalar parts; unlike acos of the
// dot product this stays precise for small angles.
float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
  const Quaternion d = Normalize(a).operator*(Inverse(Normalize(b)));
  const double vector = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
  // q and -q are the same rotation, so the sign of w is dropped; this keeps the result within 0 to
  // 180.
  return static_cast<float>(2.0 * std::atan2(vector, std::fabs(double(d.w))) * 180.0 / 3.14159265358979323846);
}

Quaternion Quaternion::Slerp(const Quaternion& from, const Quaternion& to, float t) {
  t = Mathf::Clamp01(t);
  Quaternion a = Normalize(from);
  Quaternion b = Normalize(to);
  float dot = Dot(a, b);
  if (dot < 0.0f) {  // take the short way round
    b = {-b.x, -b.y, -b.z, -b.w};
    dot = -dot;
  }
  // Nearly equal rotations make sinTheta approach 0, and the weights below would divide by it.
  // Over so small an arc a renormalized linear blend is close enough.
  if (dot > 0.9995f) {
    return Normalize({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t});
  }
  const float theta = std::acos(dot);
  const float sinTheta = std::sin(theta);
  // At t = 0 the weights are 1 and 0. With theta at 90 degrees and t = 0.5 both are 0.7071, which
  // keeps the result at unit length.
  const float wa = std::sin((1.0f - t) * theta) / sinTheta;
  const float wb = std::sin(t * theta) / sinTheta;
  return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

// The rotation is Ry * Rx * Rz; read the angles back from its matrix.
Vector3 Quaternion::eulerAngles() const {
  const Quaternion q = Normalize(*this);
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  const float m00 = 1 - 2 * (yy + zz);
  const float m02 = 2 * (xz + wy);
  const float m10 = 2 * (xy + wz);
  const float m11 = 1 - 2 * (xx + zz);
  const float m12 = 2 * (yz - wx);
  const float m20 = 2 * (xz - wy);
  const float m22 = 1 - 2 * (xx + yy);

  // For this order m12 is -sin(x). Rounding can push it slightly past 1, where asin would return
  // NaN.
  const float sinX = std::clamp(-m12, -1.0f, 1.0f);
  float x = std::asin(sinX);
  float y;
  float z;
  if (std::fabs(sinX) < 0.99999f) {
    // Both arguments share the factor cos(x), which is not negative for an asin result, so it
    // cancels. The same holds for z.
    y = std::atan2(m02, m22);
    z = std::atan2(m10, m11);
  } else {  // gimbal lock: fold the roll into the yaw
    // Near x = 90 or 270 cos(x) vanishes and only a combination of yaw and roll can be recovered:
    // Euler(90, 50, 20) reads back as about (90, 30, 0).
    y = std::atan2(-m20, m00);
    z = 0.0f;
  }
  return {WrapDegrees(x * Mathf::Rad2Deg), WrapDegrees(y * Mathf::Rad2Deg), WrapDegrees(z * Mathf::Rad2Deg)};
}

Quaternion Quaternion::operator*(const Quaternion& o) const {
  return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y + y * o.w + z * o.x - x * o.z,
          w * o.z + z * o.w + x * o.y - y * o.x, w * o.w - x * o.x - y * o.y - z * o.z};
}

Vector3 Quaternion::operator*(const Vector3& v) const {
  // v' = v + 2w(u × v) + 2u × (u × v), u the vector part.
  const Vector3 u{x, y, z};
  const Vector3 t = Vector3::Cross(u, v) * 2.0f;
  return v + t * w + Vector3::Cross(u, t);
}

}  // namespace kelvo
