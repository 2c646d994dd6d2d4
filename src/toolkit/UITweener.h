#pragma once
// UITweener: moves a value from `from` to `to` over `duration` seconds
// after `delay`, eased by `method` (or by `animationCurve` when it has
// keys). Once plays to the end and disables itself; Loop starts over;
// PingPong turns back at each end. Scaled time unless ignoreTimeScale.
// onFinished is raised when a Once tween reaches its end. The tweeners:
// TweenPosition, TweenScale, TweenRotation (Euler degrees), TweenAlpha (a
// rect's alpha), TweenColor, TweenFill (a sprite's fill amount), TweenWidth
// and TweenHeight (a widget's size). Begin<T>(object, duration, to) starts
// one from the current value. Main thread.

#include <optional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/enum_names.h"
#include "engine/core/fields.h"
#include "engine/delegate/multicast.h"
#include "engine/math/animation_curve.h"
#include "engine/math/color.h"
#include "engine/math/easing.h"
#include "engine/math/vector3.h"

namespace kelvo::gui {

class UITweener : public Behaviour {
 public:
  enum class Style { Once, Loop, PingPong };
  // The toolkit's traditional easing names, numbered for scripts; a
  // template's "method" may also name any easing ("InQuad", ...).
  enum class Method { Linear, EaseIn, EaseOut, EaseInOut, BounceIn, BounceOut };
  // The names templates and scripts use.
  static constexpr auto kStyleNames =
      DescribeEnum<Style>({{"Once", Style::Once}, {"Loop", Style::Loop}, {"PingPong", Style::PingPong}});
  static constexpr auto kMethodNames = DescribeEnum<Method>({{"Linear", Method::Linear},
                                                             {"EaseIn", Method::EaseIn},
                                                             {"EaseOut", Method::EaseOut},
                                                             {"EaseInOut", Method::EaseInOut},
                                                             {"BounceIn", Method::BounceIn},
                                                             {"BounceOut", Method::BounceOut}});
  static Ease EaseOf(Method method);
  // The traditional method of an easing, if it has one.
  static std::optional<Method> MethodOf(Ease ease);

  Ease method = Ease::Linear;
  AnimationCurve animationCurve;
  Style style = Style::Once;
  float duration = 1.0f;
  float delay = 0.0f;
  bool ignoreTimeScale = true;
  int tweenGroup = 0;
  Multicast<UITweener&> onFinished;

  static UITweener* current();

  // 0..1 along the tween; direction +1 forward, -1 reverse.
  float tweenFactor() const { return factor_; }
  void setTweenFactor(float factor);
  int direction() const { return direction_; }

  void PlayForward() { Play(true); }
  void PlayReverse() { Play(false); }
  void Play(bool forward);
  void Toggle() { Play(direction_ < 0); }
  // Back to the start of the current direction (the value is applied).
  void ResetToBeginning();
  // Applies the value at `factor` now.
  void Sample(float factor, bool isFinished);

  void ReadFields(const Fields& fields) override;

 protected:
  UITweener() = default;
  UITweener(const UITweener& other);
  void Update() override;
  // Applies the eased value (0..1, beyond for overshooting eases).
  virtual void OnUpdate(float value, bool isFinished) = 0;
  // Reads the tweener's own from/to fields.
  virtual void ReadValues(const Fields& fields) = 0;

 private:
  float factor_ = 0.0f;
  int direction_ = 1;
  float delayLeft_ = 0.0f;
  bool started_ = false;
};

// A tweener of one value type over one target property.
template <class T, class Self>
class ValueTweener : public UITweener {
 public:
  T from{};
  T to{};
  T value() const { return current_; }

  // Adds (or reuses) the tweener on `object` and plays it from the current
  // value to `target`.
  static Self* Begin(GameObject* object, float duration, const T& target) {
    if (object == nullptr) return nullptr;
    Self* tween = object->GetComponent<Self>();
    if (tween == nullptr) tween = object->AddComponent<Self>();
    ValueTweener* base = tween;
    tween->from = base->Read();
    tween->to = target;
    tween->duration = duration;
    tween->ResetToBeginning();
    tween->setEnabled(true);
    if (duration <= 0.0f) tween->Sample(1.0f, true);
    return tween;
  }

  std::unique_ptr<Component> Clone() const override { return std::make_unique<Self>(static_cast<const Self&>(*this)); }

 protected:
  virtual T Read() const = 0;
  virtual void Write(const T& value) = 0;
  virtual T Mix(const T& a, const T& b, float t) const = 0;
  void OnUpdate(float v, bool) override {
    current_ = Mix(from, to, v);
    Write(current_);
  }
  void ReadValues(const Fields& fields) override {
    fields.Read("from", from);
    fields.Read("to", to);
  }

 private:
  T current_{};
};

class TweenPosition : public ValueTweener<Vector3, TweenPosition> {
 public:
  bool worldSpace = false;

 protected:
  Vector3 Read() const override;
  void Write(const Vector3& v) override;
  Vector3 Mix(const Vector3& a, const Vector3& b, float t) const override { return Vector3::LerpUnclamped(a, b, t); }
};

class TweenScale : public ValueTweener<Vector3, TweenScale> {
 protected:
  Vector3 Read() const override;
  void Write(const Vector3& v) override;
  Vector3 Mix(const Vector3& a, const Vector3& b, float t) const override { return Vector3::LerpUnclamped(a, b, t); }
};

class TweenRotation : public ValueTweener<Vector3, TweenRotation> {
 protected:
  Vector3 Read() const override;
  void Write(const Vector3& v) override;
  Vector3 Mix(const Vector3& a, const Vector3& b, float t) const override { return Vector3::LerpUnclamped(a, b, t); }
};

class TweenAlpha : public ValueTweener<float, TweenAlpha> {
 protected:
  float Read() const override;
  void Write(const float& v) override;
  float Mix(const float& a, const float& b, float t) const override { return a + (b - a) * t; }
};

class TweenColor : public ValueTweener<Color, TweenColor> {
 protected:
  Color Read() const override;
  void Write(const Color& v) override;
  Color Mix(const Color& a, const Color& b, float t) const override {
    return Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
  }
};

class TweenFill : public ValueTweener<float, TweenFill> {
 protected:
  float Read() const override;
  void Write(const float& v) override;
  float Mix(const float& a, const float& b, float t) const override { return a + (b - a) * t; }
};

class TweenWidth : public ValueTweener<int, TweenWidth> {
 protected:
  int Read() const override;
  void Write(const int& v) override;
  int Mix(const int& a, const int& b, float t) const override;
};

class TweenHeight : public ValueTweener<int, TweenHeight> {
 protected:
  int Read() const override;
  void Write(const int& v) override;
  int Mix(const int& a, const int& b, float t) const override;
};

}  // namespace kelvo::gui
