#pragma once
// AnimatedProperties: how a clip's curve reaches a component property.
// Transform properties (localPosition.x/y/z, localScale.x/y/z,
// localEulerAngles.x/y/z) are built in; other component types register a
// setter per (type, property):
//
//   AnimatedProperties::Register("UIWidget", "alpha", [](GameObject& target, float value) {
//     auto* widget = target.GetComponent<UIWidget>();
//     if (widget == nullptr) return false;
//     widget->setAlpha(value);
//     return true;
//   });
//
// A setter answers false when the target has no such component. Main thread.

#include <functional>
#include <string>
#include <string_view>

namespace kelvo {

class GameObject;

class AnimatedProperties {
 public:
  using Setter = std::function<bool(GameObject& target, float value)>;

  // Replaces an earlier setter for the same (type, property).
  static void Register(std::string type, std::string property, Setter setter);
  static void Unregister(std::string_view type, std::string_view property);
  // The registered setter, or null.
  static const Setter* Find(std::string_view type, std::string_view property);
};

}  // namespace kelvo
