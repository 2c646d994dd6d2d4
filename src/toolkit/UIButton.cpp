/*
 * Adds state sprites and a click event to the tinting base class. The base reports the target's
 * idle look once through OnDefaultsCaptured, and then sends each state change to ApplyState, which
 * tints first and picks the sprite second.
 */
#include "toolkit/UIButton.h"

#include "engine/core/fields.h"
#include "toolkit/UISprite.h"
#include "toolkit/UIWidget.h"

namespace kelvo::gui {
namespace {

Handle<UIButton>& currentButton() {
  static Handle<UIButton> button;
  return button;
}

}  // namespace

// onClick is not copied: a clone starts without the listeners of its source.
UIButton::UIButton(const UIButton& other)
    : UIButtonTint(other),
      normalSprite(other.normalSprite),
      hoverSprite(other.hoverSprite),
      pressedSprite(other.pressedSprite),
      disabledSprite(other.disabledSprite) {}

UIButton* UIButton::current() { return currentButton().get(); }

void UIButton::OnDefaultsCaptured(UIWidget& target) {
  // A normalSprite that is already set wins over the one the widget shows.
  if (auto* sprite = dynamic_cast<UISprite*>(&target); sprite != nullptr && normalSprite.empty()) {
    normalSprite = sprite->spriteName();
  }
}

void UIButton::ApplyState(State state, UIWidget& target) {
  UIButtonTint::ApplyState(state, target);
  auto* sprite = dynamic_cast<UISprite*>(&target);
  if (sprite == nullptr) return;
  const std::string& name = state == State::Hover      ? hoverSprite
                            : state == State::Pressed  ? pressedSprite
                            : state == State::Disabled ? disabledSprite
                                                       : normalSprite;
  // A state without a sprite of its own falls back to the normal one, so the previous state's
  // sprite does not linger.
  if (!name.empty())
    sprite->setSpriteName(name);
  else if (!normalSprite.empty())
    sprite->setSpriteName(normalSprite);
}

void UIButton::OnClick() {
  if (!isEnabled()) return;
  // A listener may click another button; restoring the previous handle lets current() name the
  // outer button again afterwards.
  Handle<UIButton> previous = currentButton();
  currentButton() = handle<UIButton>();
  onClick(*this);
  currentButton() = previous;
}

void UIButton::ReadFields(const Fields& fields) {
  UIButtonTint::ReadFields(fields);
  fields.Read("normalSprite", normalSprite);
  fields.Read("hoverSprite", hoverSprite);
  fields.Read("pressedSprite", pressedSprite);
  fields.Read("disabledSprite", disabledSprite);
}

}  // namespace kelvo::gui
