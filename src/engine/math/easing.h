#pragma once
// Easing functions: f(0) = 0 and f(1) = 1 for every kind (Back and Elastic
// overshoot in between). `t` is clamped to [0, 1].

#include <string_view>

namespace kelvo {

enum class Ease {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InSine,
  OutSine,
  InOutSine,
  InExpo,
  OutExpo,
  InOutExpo,
  InBack,
  OutBack,
  InOutBack,
  InElastic,
  OutElastic,
  InOutElastic,
  InBounce,
  OutBounce,
  InOutBounce,
};

float Evaluate(Ease ease, float t);
// "Linear", "InQuad", ... (the enumerator names); false for an unknown name.
bool EaseFromName(std::string_view name, Ease& out);

}  // namespace kelvo
