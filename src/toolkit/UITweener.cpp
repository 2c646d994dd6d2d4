/*
 * Steps a factor between 0 and 1 on each update, eases it and lets the concrete tweener write the
 * result to a transform, rect, widget or sprite. Update spends the delay, moves the factor and
 * applies the style; Sample then chooses curve or easing and passes the value to OnUpdate, which
 * mixes from and to and calls Write. A Once tween that arrives disables itself and raises
 * onFinished, with current() naming it meanwhile.
 */
#include "toolkit/UITweener.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/core/fields.h"
#include "engine/core/transform.h"
#include "engine/time/time.h"
#include "toolkit/UIRect.h"
#include "toolkit/UISprite.h"
#include "toolkit/UIWidget.h"

namespace kelvo::gui {
namespace {

Handle<UITweener>& currentTween() {
  static Handle<UITweener> tween;
  return tween;
}

// Each traditional method's easing, in the order of UITweener::Method.
constexpr Ease kMethodEases[] = {Ease::Linear,    Ease::InSine,   Ease::OutSine,
                                 Ease::InOutSine, Ease::InBounce, Ease::OutBounce};
// Catches a missing or extra entry but not a wrong order: EaseOf indexes by enum value, so
// reordering Method means reordering this table.
static_assert(std::size(kMethodEases) == UITweener::kMethodNames.entries.size());

}  // namespace

UITweener* UITweener::current() { return currentTween().get(); }

Ease UITweener::EaseOf(Method method) { return kMethodEases[static_cast<std::size_t>(method)]; }

std::optional<UITweener::Method> UITweener::MethodOf(Ease ease) {
  for (const auto& entry : kMethodNames.entries) {
    if (EaseOf(entry.value) == ease) return entry.value;
  }
  return std::nullopt;
}

// Copies settings only. Progress and direction keep their defaults and the onFinished listeners
// stay behind, so a copy of a half-played tween runs forward from 0 after its full delay.
UITweener::UITweener(const UITweener& other)
    : Behaviour(other),
      method(other.method),
      animationCurve(other.animationCurve),
      style(other.style),
      duration(other.duration),
      delay(other.delay),
      ignoreTimeScale(other.ignoreTimeScale),
      tweenGroup(other.tweenGroup) {}

void UITweener::setTweenFactor(float factor) { factor_ = std::clamp(factor, 0.0f, 1.0f); }

// Keeps the current factor, so a reversal continues from where the tween stands: from 0.3, the way
// back takes 0.3 of the duration once the delay is over.
void UITweener::Play(bool forward) {
  direction_ = forward ? 1 : -1;
  delayLeft_ = delay;
  started_ = true;
  setEnabled(true);
}

void UITweener::ResetToBeginning() {
  factor_ = direction_ > 0 ? 0.0f : 1.0f;
  delayLeft_ = delay;
  started_ = true;
  Sample(factor_, false);
}

void UITweener::Sample(float factor, bool isFinished) {
  const float t = std::clamp(factor, 0.0f, 1.0f);
  const float value = !animationCurve.keys().empty() ? animationCurve.Evaluate(t) : Evaluate(method, t);
  OnUpdate(value, isFinished);
}

void UITweener::Update() {
  if (!started_) {
    started_ = true;
    delayLeft_ = delay;
  }
  float dt = static_cast<float>(ignoreTimeScale ? Time::unscaledDeltaTime() : Time::deltaTime());
  if (delayLeft_ > 0.0f) {
    delayLeft_ -= dt;
    // The tolerance lets a rounding remainder count as done. With 0.010 s left and a 0.016 s
    // frame, 0.006 s goes on to move the tween.
    if (delayLeft_ > 1e-6f) return;
    dt = std::max(0.0f, -delayLeft_);  // only the time past the delay moves the tween
    delayLeft_ = 0.0f;
  }
  const float step = duration > 0.0f ? dt / duration : 1.0f;
  factor_ += step * static_cast<float>(direction_);
  bool finished = false;
  if (style == Style::Loop) {
    // 1.25 wraps to 0.25, and -0.25 to 0.75 below; exactly 1 is kept, so the end value can be
    // shown.
    if (factor_ > 1.0f) factor_ -= std::floor(factor_);
    if (factor_ < 0.0f) factor_ += std::ceil(-factor_);
  } else if (style == Style::PingPong) {
    if (factor_ > 1.0f) {
      // Reflects the overshoot rather than dropping it: 1.2 becomes 0.8, now heading back.
      factor_ = 1.0f - (factor_ - std::floor(factor_));
      direction_ = -1;
    } else if (factor_ < 0.0f) {
      factor_ = -factor_ - std::floor(-factor_);
      direction_ = 1;
    }
  } else if (factor_ >= 1.0f || factor_ <= 0.0f) {
    factor_ = std::clamp(factor_, 0.0f, 1.0f);
    // Only the end being headed for counts: a reverse tween still standing at 1 has not finished.
    finished = (direction_ > 0 && factor_ >= 1.0f) || (direction_ < 0 && factor_ <= 0.0f);
  }
  Sample(factor_, finished);
  if (finished) {
    // Disabled before the listeners run, so a listener that calls Play leaves the tween enabled.
    setEnabled(false);
    Handle<UITweener> previous = currentTween();
    currentTween() = handle<UITweener>();
    onFinished(*this);
    currentTween() = previous;
  }
}

void UITweener::ReadFields(const Fields& fields) {
  std::string text;
  if (fields.Read("method", text)) {
    if (const std::optional<Method> traditional = kMethodNames.FromName(text))
      method = EaseOf(*traditional);
    else if (!EaseFromName(text, method))
      Log::Warning(fields.where() + ": unknown method \"" + text + "\"");
  }
  fields.ReadEnum("style", kStyleNames, style);
  fields.Read("duration", duration);
  fields.Read("delay", delay);
  fields.Read("ignoreTimeScale", ignoreTimeScale);
  fields.Read("tweenGroup", tweenGroup);
  ReadValues(fields);
}

Vector3 TweenPosition::Read() const { return worldSpace ? transform()->position() : transform()->localPosition(); }
void TweenPosition::Write(const Vector3& v) {
  if (worldSpace)
    transform()->setPosition(v);
  else
    transform()->setLocalPosition(v);
}

Vector3 TweenScale::Read() const { return transform()->localScale(); }
void TweenScale::Write(const Vector3& v) { transform()->setLocalScale(v); }

// Angles are mixed per axis, not along the shortest arc: 350 to 10 degrees passes through 180.
Vector3 TweenRotation::Read() const { return transform()->localEulerAngles(); }
void TweenRotation::Write(const Vector3& v) { transform()->setLocalEulerAngles(v); }

float TweenAlpha::Read() const {
  const UIRect* rect = GetComponent<UIRect>();
  return rect != nullptr ? rect->alpha() : 1.0f;
}
// Without a rect nothing is written, yet the tween still runs and finishes.
void TweenAlpha::Write(const float& v) {
  if (UIRect* rect = GetComponent<UIRect>()) rect->setAlpha(v);
}

Color TweenColor::Read() const {
  const UIWidget* widget = GetComponent<UIWidget>();
  return widget != nullptr ? widget->color() : Color::white();
}
void TweenColor::Write(const Color& v) {
  if (UIWidget* widget = GetComponent<UIWidget>()) widget->setColor(v);
}

float TweenFill::Read() const {
  const UISprite* sprite = GetComponent<UISprite>();
  return sprite != nullptr ? sprite->fillAmount() : 1.0f;
}
void TweenFill::Write(const float& v) {
  if (UISprite* sprite = GetComponent<UISprite>()) sprite->setFillAmount(v);
}

int TweenWidth::Read() const {
  const UIWidget* widget = GetComponent<UIWidget>();
  return widget != nullptr ? widget->width() : 0;
}
void TweenWidth::Write(const int& v) {
  if (UIWidget* widget = GetComponent<UIWidget>()) widget->setWidth(v);
}
// Rounds to the nearest whole size: 100 to 103 at 0.5 gives 101.5, stored as 102.
int TweenWidth::Mix(const int& a, const int& b, float t) const {
  return static_cast<int>(std::lround(a + (b - a) * t));
}

int TweenHeight::Read() const {
  const UIWidget* widget = GetComponent<UIWidget>();
  return widget != nullptr ? widget->height() : 0;
}
// Goes through setHeight, so the minimum size and a kept aspect ratio still apply.
void TweenHeight::Write(const int& v) {
  if (UIWidget* widget = GetComponent<UIWidget>()) widget->setHeight(v);
}
int TweenHeight::Mix(const int& a, const int& b, float t) const {
  return static_cast<int>(std::lround(a + (b - a) * t));
}

}  // namespace kelvo::gui
