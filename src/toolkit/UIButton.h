#pragma once
// UIButton: a clickable control. It tints its target like UIButtonTint and,
// when the target is a sprite with state sprite names, shows that state's
// sprite. onClick is raised for clicks while the button is enabled
// (isEnabled: the behaviour is enabled and a collider on its object is
// enabled). Main thread.

#include <memory>
#include <string>

#include "engine/delegate/multicast.h"
#include "toolkit/UIButtonTint.h"

namespace kelvo::gui {

class UIButton : public UIButtonTint {
 public:
  UIButton() = default;
  UIButton(const UIButton& other);
  std::unique_ptr<Component> Clone() const override { return std::make_unique<UIButton>(*this); }

  std::string normalSprite, hoverSprite, pressedSprite, disabledSprite;
  Multicast<UIButton&> onClick;

  // The button being clicked while onClick runs, else null.
  static UIButton* current();

  void OnClick() override;
  void ReadFields(const Fields& fields) override;

 protected:
  void ApplyState(State state, UIWidget& target) override;
  void OnDefaultsCaptured(UIWidget& target) override;
};

}  // namespace kelvo::gui
