/*
 * Turns a progress value into an eased one. One base curve per family is written out, the
 * accelerating form except for bounce, and Out and InOut derive the remaining variants by
 * mirroring it. Evaluate first brings its input into [0, 1], which the base curves count on, and
 * then picks the curve. Name lookup uses its own table, so a new enumerator needs both a case in
 * the switch and an entry in kNames.
 */
#include "engine/math/easing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "engine/math/mathf.h"

namespace kelvo {
namespace {

constexpr float kBack = 1.70158f;

// Four parabolas of equal curvature, each shifted so that its lowest point lies at its own t. They
// meet at height 1: at t = 2 / d the second gives 0.25 + 0.75 and the third 0.0625 + 0.9375.
float OutBounce(float t) {
  constexpr float n = 7.5625f;
  constexpr float d = 2.75f;
  if (t < 1.0f / d) return n * t * t;
  if (t < 2.0f / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

// The first half plays `in` at double speed and half height, the second half is its point
// reflection. InQuad at 0.75 gives 1 - 0.25 / 2 = 0.875. The halves join at 0.5 because in(1) is
// 1.
float InOut(float (*in)(float), float t) { return t < 0.5f ? in(2.0f * t) / 2.0f : 1.0f - in(2.0f - 2.0f * t) / 2.0f; }

float InQuad(float t) { return t * t; }
float InCubic(float t) { return t * t * t; }
float InQuart(float t) { return t * t * t * t; }
float InSine(float t) { return 1.0f - std::cos(t * Mathf::PI / 2.0f); }
// The power alone would give about 0.001 at t = 0, so the start is returned explicitly.
float InExpo(float t) { return t == 0.0f ? 0.0f : std::pow(2.0f, 10.0f * t - 10.0f); }
// Dips below zero before rising, to about -0.1 near t = 0.42, because the squared term outweighs
// the cubic one for small t.
float InBack(float t) { return (kBack + 1.0f) * t * t * t - kBack * t * t; }
float InElastic(float t) {
  // At t = 0 the formula would give about -0.0005 instead of 0; returning the ends directly keeps
  // them exact.
  if (t == 0.0f || t == 1.0f) return t;
  return -std::pow(2.0f, 10.0f * t - 10.0f) * std::sin((t * 10.0f - 10.75f) * (2.0f * Mathf::PI / 3.0f));
}
float InBounce(float t) { return 1.0f - OutBounce(1.0f - t); }
// Reflects `in` through the point (0.5, 0.5): InQuad at 0.25 becomes 1 - 0.75 * 0.75 = 0.4375.
float Out(float (*in)(float), float t) { return 1.0f - in(1.0f - t); }

// The size must match the list. Any entries left over would have an empty name and the value
// Linear, so an empty name would then be found.
constexpr std::array<std::pair<std::string_view, Ease>, 25> kNames{{
    {"Linear", Ease::Linear},           {"InQuad", Ease::InQuad},
    {"OutQuad", Ease::OutQuad},         {"InOutQuad", Ease::InOutQuad},
    {"InCubic", Ease::InCubic},         {"OutCubic", Ease::OutCubic},
    {"InOutCubic", Ease::InOutCubic},   {"InQuart", Ease::InQuart},
    {"OutQuart", Ease::OutQuart},       {"InOutQuart", Ease::InOutQuart},
    {"InSine", Ease::InSine},           {"OutSine", Ease::OutSine},
    {"InOutSine", Ease::InOutSine},     {"InExpo", Ease::InExpo},
    {"OutExpo", Ease::OutExpo},         {"InOutExpo", Ease::InOutExpo},
    {"InBack", Ease::InBack},           {"OutBack", Ease::OutBack},
    {"InOutBack", Ease::InOutBack},     {"InElastic", Ease::InElastic},
    {"OutElastic", Ease::OutElastic},   {"InOutElastic", Ease::InOutElastic},
    {"InBounce", Ease::InBounce},       {"OutBounce", Ease::OutBounce},
    {"InOutBounce", Ease::InOutBounce},
}};

}  // namespace

float Evaluate(Ease ease, float t) {
  // NaN is handled first because std::clamp would pass it through.
  t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return InQuad(t);
    case Ease::OutQuad:
      return Out(InQuad, t);
    case Ease::InOutQuad:
      return InOut(InQuad, t);
    case Ease::InCubic:
      return InCubic(t);
    case Ease::OutCubic:
      return Out(InCubic, t);
    case Ease::InOutCubic:
      return InOut(InCubic, t);
    case Ease::InQuart:
      return InQuart(t);
    case Ease::OutQuart:
      return Out(InQuart, t);
    case Ease::InOutQuart:
      return InOut(InQuart, t);
    case Ease::InSine:
      return InSine(t);
    case Ease::OutSine:
      return Out(InSine, t);
    case Ease::InOutSine:
      return InOut(InSine, t);
    case Ease::InExpo:
      return InExpo(t);
    case Ease::OutExpo:
      return Out(InExpo, t);
    case Ease::InOutExpo:
      return InOut(InExpo, t);
    case Ease::InBack:
      return InBack(t);
    case Ease::OutBack:
      return Out(InBack, t);
    case Ease::InOutBack:
      return InOut(InBack, t);
    case Ease::InElastic:
      return InElastic(t);
    case Ease::OutElastic:
      return Out(InElastic, t);
    case Ease::InOutElastic:
      return InOut(InElastic, t);
    case Ease::InBounce:
      return InBounce(t);
    case Ease::OutBounce:
      return OutBounce(t);
    case Ease::InOutBounce:
      return InOut(InBounce, t);
  }
  // Reached only for a value that is no enumerator, such as a cast integer; it then acts as
  // Linear.
  return t;
}

// The match is exact and case-sensitive. `out` is left untouched on failure, so a caller can
// preset a fallback.
bool EaseFromName(std::string_view name, Ease& out) {
  for (const auto& [text, ease] : kNames) {
    if (text == name) {
      out = ease;
      return true;
    }
  }
  return false;
}

}  // namespace kelvo
