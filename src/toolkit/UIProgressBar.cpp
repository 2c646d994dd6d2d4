/*
 * Keeps a fraction from 0 to 1 and mirrors it in a foreground widget and a thumb. setValue
 * normalises the input, redraws through ForceUpdate and then raises onChange, during which
 * current() names the bar. A resized foreground is always measured against a full size captured
 * before its first resize. LocalToValue goes the other way, from a point to a value, for derived
 * classes.
 */
#include "toolkit/UIProgressBar.h"

#include <algorithm>
#include <cmath>

#include "engine/core/fields.h"
#include "engine/core/transform.h"
#include "toolkit/UISprite.h"
#include "toolkit/UIWidget.h"

namespace kelvo::gui {
namespace {

Handle<UIProgressBar>& currentBar() {
  static Handle<UIProgressBar> bar;
  return bar;
}

}  // namespace

// Widget and thumb handles, the captured size and the listeners are not copied; the copy has to be
// given its own.
UIProgressBar::UIProgressBar(const UIProgressBar& other)
    : Cloneable<UIProgressBar>(other),
      fillDirection(other.fillDirection),
      numberOfSteps(other.numberOfSteps),
      value_(other.value_) {}

UIProgressBar* UIProgressBar::current() { return currentBar().get(); }
UIWidget* UIProgressBar::foregroundWidget() const { return foreground_.get(); }
UIWidget* UIProgressBar::backgroundWidget() const { return background_.get(); }

void UIProgressBar::setForegroundWidget(UIWidget* widget) {
  foreground_ = widget != nullptr ? widget->handle<UIWidget>() : Handle<UIWidget>();
  // The captured size belonged to the former widget, so the new one is measured afresh.
  fullSizeKnown_ = false;
  ForceUpdate();
}

void UIProgressBar::setBackgroundWidget(UIWidget* widget) {
  background_ = widget != nullptr ? widget->handle<UIWidget>() : Handle<UIWidget>();
}

void UIProgressBar::setThumb(GameObject* thumb) {
  thumb_ = thumb != nullptr ? thumb->handle<GameObject>() : Handle<GameObject>();
  ForceUpdate();
}

void UIProgressBar::setValue(float value) {
  // clamp would let NaN through, and NaN equals nothing, so the unchanged test below would never
  // stop it.
  value = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
  // With 5 steps the values are quarters: 0.6 * 4 = 2.4 rounds to 2 and gives 0.5.
  if (numberOfSteps > 1) value = std::round(value * (numberOfSteps - 1)) / static_cast<float>(numberOfSteps - 1);
  // Compared after snapping, so moving within one step raises no event.
  if (value == value_) return;
  value_ = value;
  ForceUpdate();
  // Saved and put back so that a listener that sets another bar's value finds current() unchanged
  // afterwards.
  Handle<UIProgressBar> previous = currentBar();
  currentBar() = handle<UIProgressBar>();
  onChange(*this);
  currentBar() = previous;
}

void UIProgressBar::CaptureFullSize() {
  if (fullSizeKnown_) return;
  if (UIWidget* fg = foreground_.get()) {
    fullSize_ = fg->localSize();
    fullSizeKnown_ = true;
  }
}

void UIProgressBar::ForceUpdate() {
  UIWidget* fg = foreground_.get();
  if (fg != nullptr) {
    auto* sprite = dynamic_cast<UISprite*>(fg);
    if (sprite != nullptr && sprite->type() == UISprite::Type::Filled) {
      sprite->setFillDirection(isHorizontal() ? UISprite::FillDirection::Horizontal
                                              : UISprite::FillDirection::Vertical);
      sprite->setInvert(isInverted());
      sprite->setFillAmount(value_);
    } else {
      // Sizes derive from the full size, not the present one, or repeated updates would shrink the
      // widget further each time. A width of 200 at 0.333 becomes 67.
      CaptureFullSize();
      if (isHorizontal()) {
        fg->SetDimensions(static_cast<int>(std::lround(fullSize_.x * value_)), static_cast<int>(fullSize_.y));
      } else {
        fg->SetDimensions(static_cast<int>(fullSize_.x), static_cast<int>(std::lround(fullSize_.y * value_)));
      }
    }
  }
  UIWidget* track = background_.get() != nullptr ? background_.get() : fg;
  if (GameObject* thumb = thumb_.get(); thumb != nullptr && track != nullptr) {
    const Vector4 d = track->drawingDimensions();
    // With edges at -100 and 100 and a value of 0.25 the thumb sits at x = -50, or at 50 when
    // inverted.
    const float t = isInverted() ? 1.0f - value_ : value_;
    const Vector3 local = isHorizontal() ? Vector3(d.x + (d.z - d.x) * t, (d.y + d.w) / 2.0f, 0.0f)
                                         : Vector3((d.x + d.z) / 2.0f, d.y + (d.w - d.y) * t, 0.0f);
    thumb->transform()->setPosition(track->transform()->TransformPoint(local));
  }
}

float UIProgressBar::LocalToValue(Vector2 local) const {
  const UIWidget* track = background_.get() != nullptr ? background_.get() : foreground_.get();
  if (track == nullptr) return value_;
  const Vector4 d = track->drawingDimensions();
  // The floor of 1 avoids dividing by zero on a track without extent. With edges at -100 and 100,
  // x = 50 gives 0.75, or 0.25 when inverted.
  float t = isHorizontal() ? (local.x - d.x) / std::max(1.0f, d.z - d.x) : (local.y - d.y) / std::max(1.0f, d.w - d.y);
  t = std::clamp(t, 0.0f, 1.0f);
  return isInverted() ? 1.0f - t : t;
}

void UIProgressBar::Start() {
  CaptureFullSize();
  ForceUpdate();
}

// Sets the members directly, so nothing is redrawn or raised here; the next ForceUpdate, such as
// the one in Start, shows the result.
void UIProgressBar::ReadFields(const Fields& fields) {
  float value = value_;
  if (fields.Read("value", value)) value_ = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
  fields.Read("numberOfSteps", numberOfSteps);
  fields.ReadEnum("fillDirection", kFillDirectionNames, fillDirection);
  if (GameObject* fg = fields.Ref("foregroundWidget")) {
    if (UIWidget* w = fg->GetComponent<UIWidget>()) foreground_ = w->handle<UIWidget>();
  }
  if (GameObject* bg = fields.Ref("backgroundWidget")) {
    if (UIWidget* w = bg->GetComponent<UIWidget>()) background_ = w->handle<UIWidget>();
  }
  if (GameObject* thumb = fields.Ref("thumb")) thumb_ = thumb->handle<GameObject>();
}

}  // namespace kelvo::gui
