#include "toolkit/UIButton.h"

#include "engine/core/fields.h"
#include "engine/physics2d/box_collider.h"
#include "toolkit/UISprite.h"
#include "toolkit/UIWidget.h"

namespace kelvo::gui {
namespace {

Handle<UIButton>& currentButton() {
  static Handle<UIButton> button;
  return button;
}

}  // namespace

UIButton::UIButton(const UIButton& other)
    : Cloneable<UIButton>(other),
      hover(other.hover),
      pressed(other.pressed),
      disabledColor(other.disabledColor),
      normalSprite(other.normalSprite),
      hoverSprite(other.hoverSprite),
      pressedSprite(other.pressedSprite),
      disabledSprite(other.disabledSprite),
      defaultColor_(other.defaultColor_),
      defaultsKnown_(other.defaultsKnown_) {}

UIButton* UIButton::current() { return currentButton().get(); }

GameObject* UIButton::tweenTarget() const {
  if (GameObject* target = tweenTarget_.get()) return target;
  return gameObject();
}

void UIButton::setTweenTarget(GameObject* target) {
  tweenTarget_ = target != nullptr ? target->handle<GameObject>() : Handle<GameObject>();
  defaultsKnown_ = false;
  CaptureDefaults();
}

UIWidget* UIButton::TargetWidget() const {
  GameObject* target = tweenTarget();
  return target != nullptr ? target->GetComponent<UIWidget>() : nullptr;
}

void UIButton::CaptureDefaults() {
  if (defaultsKnown_) return;
  if (UIWidget* widget = TargetWidget()) {
    defaultColor_ = widget->color();
    if (auto* sprite = dynamic_cast<UISprite*>(widget); sprite != nullptr && normalSprite.empty()) {
      normalSprite = sprite->spriteName();
    }
    defaultsKnown_ = true;
  }
}

void UIButton::setDefaultColor(const Color& color) {
  defaultColor_ = color;
  defaultsKnown_ = true;
  SetState(state_);
}

bool UIButton::isEnabled() const {
  if (!isActiveAndEnabled()) return false;
  const BoxCollider* box = GetComponent<BoxCollider>();
  return box == nullptr || box->enabled();
}

void UIButton::setIsEnabled(bool enabled) {
  if (BoxCollider* box = GetComponent<BoxCollider>())
    box->setEnabled(enabled);
  else
    setEnabled(enabled);
  CaptureDefaults();
  SetState(enabled ? State::Normal : State::Disabled);
}

void UIButton::SetState(State state) {
  state_ = state;
  UIWidget* widget = TargetWidget();
  if (widget == nullptr) return;
  const Color& colour = state == State::Hover      ? hover
                        : state == State::Pressed  ? pressed
                        : state == State::Disabled ? disabledColor
                                                   : defaultColor_;
  widget->setColor(colour);
  if (auto* sprite = dynamic_cast<UISprite*>(widget)) {
    const std::string& name = state == State::Hover      ? hoverSprite
                              : state == State::Pressed  ? pressedSprite
                              : state == State::Disabled ? disabledSprite
                                                         : normalSprite;
    if (!name.empty())
      sprite->setSpriteName(name);
    else if (!normalSprite.empty())
      sprite->setSpriteName(normalSprite);
  }
}

void UIButton::Start() {
  CaptureDefaults();
  if (!isEnabled()) SetState(State::Disabled);
}

void UIButton::OnEnable() {
  CaptureDefaults();
  if (defaultsKnown_) SetState(isEnabled() ? State::Normal : State::Disabled);
}

void UIButton::OnDisable() {
  if (defaultsKnown_ && gameObject()->activeInHierarchy()) SetState(State::Disabled);
}

void UIButton::OnHover(bool isOver) {
  if (!isEnabled()) return;
  CaptureDefaults();
  SetState(isOver ? State::Hover : State::Normal);
}

void UIButton::OnPress(bool isPressed) {
  if (!isEnabled()) return;
  CaptureDefaults();
  if (isPressed) {
    SetState(State::Pressed);
  } else {
    SetState(UICamera::currentTouch() != nullptr && !UICamera::currentTouch()->touch &&
                     UICamera::currentTouch()->current.get() == gameObject()
                 ? State::Hover
                 : State::Normal);
  }
}

void UIButton::OnDragOver(GameObject*) {
  if (isEnabled() && UICamera::currentTouch() != nullptr && UICamera::currentTouch()->pressed.get() == gameObject()) {
    SetState(State::Pressed);
  }
}

void UIButton::OnDragOut(GameObject*) {
  if (isEnabled()) SetState(State::Normal);
}

void UIButton::OnClick() {
  if (!isEnabled()) return;
  Handle<UIButton> previous = currentButton();
  currentButton() = handle<UIButton>();
  onClick(*this);
  currentButton() = previous;
}

void UIButton::ReadFields(const Fields& fields) {
  fields.Read("hover", hover);
  fields.Read("pressed", pressed);
  fields.Read("disabledColor", disabledColor);
  fields.Read("normalSprite", normalSprite);
  fields.Read("hoverSprite", hoverSprite);
  fields.Read("pressedSprite", pressedSprite);
  fields.Read("disabledSprite", disabledSprite);
  if (GameObject* target = fields.Ref("tweenTarget")) tweenTarget_ = target->handle<GameObject>();
}

}  // namespace kelvo::gui
