/*
 * Connects float tracks of animation clips to widget setters. Each property becomes a lambda that
 * looks the widget up again on every write and reports false when the object has none, so no
 * widget pointer is kept between frames. A colour track reads the whole colour, replaces one
 * member and writes it back, which lets the four channels be animated independently.
 */
#include "toolkit/WidgetAnimation.h"

#include <cmath>
#include <functional>

#include "engine/anim/animated_properties.h"
#include "toolkit/UIWidget.h"

namespace kelvo::gui {
namespace {

void RegisterWidgetProperty(const char* property, std::function<void(UIWidget&, float)> apply) {
  AnimatedProperties::Register("UIWidget", property, [apply = std::move(apply)](GameObject& target, float value) {
    auto* widget = target.GetComponent<UIWidget>();
    if (widget == nullptr) return false;
    apply(*widget, value);
    return true;
  });
}

void RegisterColorChannel(const char* property, float Color::*channel) {
  RegisterWidgetProperty(property, [channel](UIWidget& widget, float value) {
    Color color = widget.color();
    color.*channel = value;
    widget.setColor(color);
  });
}

int WholePixels(float value) { return std::isfinite(value) ? static_cast<int>(std::lround(value)) : 0; }

}  // namespace

void RegisterWidgetAnimationProperties() {
  RegisterWidgetProperty("alpha", [](UIWidget& widget, float value) { widget.setAlpha(value); });
  RegisterWidgetProperty("width", [](UIWidget& widget, float value) { widget.setWidth(WholePixels(value)); });
  RegisterWidgetProperty("height", [](UIWidget& widget, float value) { widget.setHeight(WholePixels(value)); });
  RegisterColorChannel("color.r", &Color::r);
  RegisterColorChannel("color.g", &Color::g);
  RegisterColorChannel("color.b", &Color::b);
  RegisterColorChannel("color.a", &Color::a);
}

}  // namespace kelvo::gui
