#pragma once
// UIButtonTint: tints a target widget with the colour of the pointer's state
// over this object: normal (the target's own colour, taken at first use),
// hover, pressed or disabled. The target is the widget on tweenTarget, or on
// this object when no target is named. It works on any object that receives
// pointer events (a collider); UIButton is one and adds clicks and state
// sprites. Disabled: the behaviour is disabled, or a collider on its object
// is. Main thread.

#include "engine/core/component.h"
#include "engine/core/enum_names.h"
#include "engine/math/color.h"
#include "toolkit/UICamera.h"

namespace kelvo::gui {

class UIWidget;

class UIButtonTint : public Cloneable<UIButtonTint>, public UIEventReceiver {
 public:
  enum class State { Normal, Hover, Pressed, Disabled };
  static constexpr auto kStateNames = DescribeEnum<State>(
      {{"Normal", State::Normal}, {"Hover", State::Hover}, {"Pressed", State::Pressed}, {"Disabled", State::Disabled}});

  UIButtonTint() = default;
  UIButtonTint(const UIButtonTint& other);

  Color hover{0.88f, 0.78f, 0.59f, 1.0f};
  Color pressed{0.72f, 0.64f, 0.47f, 1.0f};
  Color disabledColor{0.5f, 0.5f, 0.5f, 1.0f};

  bool isEnabled() const;
  // Switches the collider (or, without one, the behaviour) and shows the
  // normal or disabled look.
  void setIsEnabled(bool enabled);
  State state() const { return state_; }
  // Shows the look of `state` at once; the next pointer event moves on from it.
  void setState(State state);
  GameObject* tweenTarget() const;
  // The previous target gets its idle look back before the new one is read.
  void setTweenTarget(GameObject* target);
  // The target's colour when idle (taken from the widget at first use).
  const Color& defaultColor() const { return defaultColor_; }
  void setDefaultColor(const Color& color);

  void OnHover(bool isOver) override;
  void OnPress(bool isPressed) override;
  void OnDragOver(GameObject*) override;
  void OnDragOut(GameObject*) override;

  void ReadFields(const Fields& fields) override;

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

  // Gives `target` the look of `state`; a button also swaps its sprite.
  virtual void ApplyState(State state, UIWidget& target);
  // Called once the target's idle look is known (its colour is in defaultColor()).
  virtual void OnDefaultsCaptured(UIWidget& /*target*/) {}
  UIWidget* TargetWidget() const;

 private:
  void ShowState(State state);
  void CaptureDefaults();

  State state_ = State::Normal;
  Handle<GameObject> tweenTarget_;
  Color defaultColor_ = Color::white();
  bool defaultsKnown_ = false;
};

}  // namespace kelvo::gui
