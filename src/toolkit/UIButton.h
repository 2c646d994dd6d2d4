#pragma once
// UIButton: a clickable control. It tints its target widget (its own widget
// unless tweenTarget names another object) with the colour of its state:
// normal, hover, pressed or disabled; and, when the target is a sprite with
// state sprite names, shows that state's sprite. onClick is raised for
// clicks while the button is enabled (isEnabled: the behaviour is enabled
// and a collider on its object is enabled). Main thread.

#include <string>

#include "engine/core/component.h"
#include "engine/delegate/multicast.h"
#include "engine/math/color.h"
#include "toolkit/UICamera.h"

namespace kelvo::gui {

class UIWidget;

class UIButton : public Cloneable<UIButton>, public UIEventReceiver {
 public:
  enum class State { Normal, Hover, Pressed, Disabled };

  UIButton() = default;
  UIButton(const UIButton& other);

  Color hover{0.88f, 0.78f, 0.59f, 1.0f};
  Color pressed{0.72f, 0.64f, 0.47f, 1.0f};
  Color disabledColor{0.5f, 0.5f, 0.5f, 1.0f};
  std::string normalSprite, hoverSprite, pressedSprite, disabledSprite;
  Multicast<UIButton&> onClick;

  // The button being clicked while onClick runs, else null.
  static UIButton* current();

  bool isEnabled() const;
  void setIsEnabled(bool enabled);
  State state() const { return state_; }
  GameObject* tweenTarget() const;
  void setTweenTarget(GameObject* target);
  // The target's colour when idle (taken from the widget at first use).
  const Color& defaultColor() const { return defaultColor_; }
  void setDefaultColor(const Color& color);

  void OnHover(bool isOver) override;
  void OnPress(bool isPressed) override;
  void OnClick() override;
  void OnDragOver(GameObject*) override;
  void OnDragOut(GameObject*) override;

  void ReadFields(const Fields& fields) override;

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void SetState(State state);
  UIWidget* TargetWidget() const;
  void CaptureDefaults();

  State state_ = State::Normal;
  Handle<GameObject> tweenTarget_;
  Color defaultColor_ = Color::white();
  bool defaultsKnown_ = false;
};

}  // namespace kelvo::gui
