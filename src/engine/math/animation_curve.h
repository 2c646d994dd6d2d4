#pragma once
// AnimationCurve: a value over time from keyframes joined by cubic Hermite
// pieces (each key has its value and the slopes arriving and leaving).
// Outside the keys the curve holds its first or last value. Plain data.

#include <vector>

namespace kelvo {

struct Keyframe {
  float time = 0.0f;
  float value = 0.0f;
  float inTangent = 0.0f;
  float outTangent = 0.0f;
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  // Keys are kept sorted by time; keys with the same time keep the last one.
  explicit AnimationCurve(std::vector<Keyframe> keys);

  static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
  // Flat slopes at both ends (slow in, slow out).
  static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);
  static AnimationCurve Constant(float timeStart, float timeEnd, float value);

  // 0 without keys; the key's value with one key.
  float Evaluate(float time) const;
  // Adds a key (replacing one at the same time); returns its index.
  int AddKey(const Keyframe& key);
  int AddKey(float time, float value) { return AddKey(Keyframe{time, value, 0.0f, 0.0f}); }
  const std::vector<Keyframe>& keys() const { return keys_; }
  int length() const { return static_cast<int>(keys_.size()); }

 private:
  std::vector<Keyframe> keys_;
};

}  // namespace kelvo
