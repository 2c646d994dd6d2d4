/*
 * Sorts the keyframes once at construction, so that each evaluation can find its segment by binary
 * search and blend the two keys around the requested time.
 */
#include "engine/math/animation_curve.h"

#include <algorithm>

namespace kelvo {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
  std::stable_sort(keys_.begin(), keys_.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

float AnimationCurve::Evaluate(float time) const {
  if (keys_.empty()) return 0;
  if (time <= keys_.front().time) return keys_.front().value;
  if (time >= keys_.back().time) return keys_.back().value;
  // With `time` strictly between the first and last key, the search finds neither begin nor end,
  // so `next` and `next - 1` both exist.
  auto next =
      std::upper_bound(keys_.begin(), keys_.end(), time, [](float t, const Keyframe& key) { return t < key.time; });
  const Keyframe& b = *next;
  const Keyframe& a = *(next - 1);
  const float span = b.time - a.time;
  if (span <= 0) return b.value;
  const float t = (time - a.time) / span;
  const float t2 = t * t;
  const float t3 = t2 * t;
  // Multiplying by `span` turns slopes per unit of time into slopes over t. Keys (0, 0) and (2,
  // 10) with flat tangents give 5 at time 1.
  return (2 * t3 - 3 * t2 + 1) * a.value + (t3 - 2 * t2 + t) * span * a.outTangent + (-2 * t3 + 3 * t2) * b.value +
         (t3 - t2) * span * b.inTangent;
}

}  // namespace kelvo
