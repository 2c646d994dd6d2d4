/*
 * Keeps the target widget's colour in step with the pointer. Events and setters end in ShowState,
 * which records the state and passes the widget to the virtual ApplyState. CaptureDefaults has to
 * run before the first tint, because the normal colour is read from the widget itself and would
 * otherwise be a tinted one.
 */
#include "toolkit/UIButtonTint.h"

#include "engine/core/fields.h"
#include "engine/physics2d/box_collider.h"
#include "toolkit/UIWidget.h"

namespace kelvo::gui {

// The target handle is not copied: a copy tints the widget of its own object
// unless its template names another.
UIButtonTint::UIButtonTint(const UIButtonTint& other)
    : Cloneable<UIButtonTint>(other),
      UIEventReceiver(other),
      hover(other.hover),
      pressed(other.pressed),
      disabledColor(other.disabledColor),
      defaultColor_(other.defaultColor_),
      defaultsKnown_(other.defaultsKnown_) {}

// Falls back to this object when no target was named and also when the named one is gone.
GameObject* UIButtonTint::tweenTarget() const {
  if (GameObject* target = tweenTarget_.get()) return target;
  return gameObject();
}

void UIButtonTint::setTweenTarget(GameObject* target) {
  // Without known defaults there is no idle colour to give back, only the initial white, so the
  // old widget is left alone.
  if (UIWidget* previous = TargetWidget(); previous != nullptr && defaultsKnown_) ApplyState(State::Normal, *previous);
  tweenTarget_ = target != nullptr ? target->handle<GameObject>() : Handle<GameObject>();
  // Forgetting the defaults makes CaptureDefaults read the new widget, which must happen before
  // ShowState tints it.
  defaultsKnown_ = false;
  CaptureDefaults();
  ShowState(state_);
}

UIWidget* UIButtonTint::TargetWidget() const {
  GameObject* target = tweenTarget();
  return target != nullptr ? target->GetComponent<UIWidget>() : nullptr;
}

void UIButtonTint::CaptureDefaults() {
  if (defaultsKnown_) return;
  // With no widget yet the flag stays false, and a later call tries again.
  if (UIWidget* widget = TargetWidget()) {
    defaultColor_ = widget->color();
    defaultsKnown_ = true;
    OnDefaultsCaptured(*widget);
  }
}

void UIButtonTint::setDefaultColor(const Color& color) {
  defaultColor_ = color;
  // Marks the colour as known, so CaptureDefaults will not overwrite it from the widget until the
  // target changes.
  defaultsKnown_ = true;
  ShowState(state_);
}

bool UIButtonTint::isEnabled() const {
  if (!isActiveAndEnabled()) return false;
  const BoxCollider* box = GetComponent<BoxCollider>();
  return box == nullptr || box->enabled();
}

// Where there is a collider, it alone is switched and the behaviour's own flag stays as it is.
void UIButtonTint::setIsEnabled(bool enabled) {
  if (BoxCollider* box = GetComponent<BoxCollider>())
    box->setEnabled(enabled);
  else
    setEnabled(enabled);
  CaptureDefaults();
  ShowState(enabled ? State::Normal : State::Disabled);
}

void UIButtonTint::setState(State state) {
  CaptureDefaults();
  ShowState(state);
}

void UIButtonTint::ShowState(State state) {
  state_ = state;
  if (UIWidget* widget = TargetWidget()) ApplyState(state, *widget);
}

void UIButtonTint::ApplyState(State state, UIWidget& target) {
  target.setColor(state == State::Hover      ? hover
                  : state == State::Pressed  ? pressed
                  : state == State::Disabled ? disabledColor
                                             : defaultColor_);
}

void UIButtonTint::Start() {
  CaptureDefaults();
  if (!isEnabled()) ShowState(State::Disabled);
}

void UIButtonTint::OnEnable() {
  CaptureDefaults();
  // A hover or press from before the object went away is not resumed.
  if (defaultsKnown_) ShowState(isEnabled() ? State::Normal : State::Disabled);
}

// Deactivating the object is not disabling the control: its look stays for
// when it comes back.
void UIButtonTint::OnDisable() {
  if (defaultsKnown_ && gameObject()->activeInHierarchy()) ShowState(State::Disabled);
}

void UIButtonTint::OnHover(bool isOver) {
  if (!isEnabled()) return;
  CaptureDefaults();
  ShowState(isOver ? State::Hover : State::Normal);
}

void UIButtonTint::OnPress(bool isPressed) {
  if (!isEnabled()) return;
  CaptureDefaults();
  if (isPressed) {
    ShowState(State::Pressed);
    return;
  }
  // Released over this object by the mouse: it still hovers there.
  const UICamera::MouseOrTouch* touch = UICamera::currentTouch();
  // During a release, current still holds the object from the previous pointer event, as UICamera
  // updates it afterwards. If the mouse has left since, the hover change that follows the release
  // sends OnHover(false). A finger does not hover, so a touch goes back to normal.
  const bool stillOver = touch != nullptr && !touch->touch && touch->current.get() == gameObject();
  ShowState(stillOver ? State::Hover : State::Normal);
}

void UIButtonTint::OnDragOver(GameObject*) {
  const UICamera::MouseOrTouch* touch = UICamera::currentTouch();
  // Only a drag that began on this object presses it again: sliding off shows normal, sliding back
  // shows pressed.
  if (isEnabled() && touch != nullptr && touch->pressed.get() == gameObject()) ShowState(State::Pressed);
}

void UIButtonTint::OnDragOut(GameObject*) {
  if (isEnabled()) ShowState(State::Normal);
}

void UIButtonTint::ReadFields(const Fields& fields) {
  fields.Read("hover", hover);
  fields.Read("pressed", pressed);
  fields.Read("disabledColor", disabledColor);
  // Set directly and not through setTweenTarget, so no widget is read or tinted while fields are
  // being loaded.
  if (GameObject* target = fields.Ref("tweenTarget")) tweenTarget_ = target->handle<GameObject>();
}

}  // namespace kelvo::gui
