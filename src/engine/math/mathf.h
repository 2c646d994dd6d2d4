#pragma once
// Scalar helpers shared by the math types.

#include <algorithm>
#include <cmath>

namespace kelvo {

struct Mathf {
  static constexpr float PI = 3.14159265358979323846f;
  static constexpr float Deg2Rad = PI / 180.0f;
  static constexpr float Rad2Deg = 180.0f / PI;
  static constexpr float Epsilon = 1e-6f;

  static float Clamp(float value, float min, float max) { return std::clamp(value, min, max); }
  static int Clamp(int value, int min, int max) { return std::clamp(value, min, max); }
  static float Clamp01(float value) { return std::clamp(value, 0.0f, 1.0f); }
  static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
  static float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
  static float InverseLerp(float a, float b, float value) { return a == b ? 0.0f : Clamp01((value - a) / (b - a)); }
  static float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
  }
  // Wraps `t` into [0, length).
  static float Repeat(float t, float length) { return std::clamp(t - std::floor(t / length) * length, 0.0f, length); }
  // Shortest signed difference between two angles in degrees, in [-180, 180].
  static float DeltaAngle(float current, float target) {
    float delta = Repeat(target - current, 360.0f);
    return delta > 180.0f ? delta - 360.0f : delta;
  }
  static float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    t = t * t * (3.0f - 2.0f * t);
    return from + (to - from) * t;
  }
  // True when the two values differ by less than a relative tolerance.
  static bool Approximately(float a, float b) {
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-6f * 8.0f);
  }
};

}  // namespace kelvo
