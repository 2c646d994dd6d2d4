#pragma once
// AnimationCurve: a curve of keyframes, evaluated by cubic Hermite
// interpolation between keys (tangents are slopes per unit of time) and held
// at the end values outside them. Used by animation clips and tweeners.

#include <vector>

namespace kelvo {

struct Keyframe {
  float time = 0;
  float value = 0;
  float inTangent = 0;
  float outTangent = 0;
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> keys);  // sorted by time (stable)
  const std::vector<Keyframe>& keys() const { return keys_; }
  float Evaluate(float time) const;

 private:
  std::vector<Keyframe> keys_;
};

}  // namespace kelvo
