#pragma once
// UIToggle: an on/off control. A click flips `value`; toggles sharing a
// non-zero `group` are exclusive (turning one on turns the others off; the
// one that is on stays on when clicked unless optionCanBeNone). The
// activeSprite widget is shown (alpha 1) while on and hidden (alpha 0)
// while off. onChange is raised after every change, with `current` set to
// the toggle. Main thread.

#include "engine/core/component.h"
#include "engine/delegate/multicast.h"
#include "toolkit/UICamera.h"

namespace kelvo::gui {

class UIWidget;

class UIToggle : public Cloneable<UIToggle>, public UIEventReceiver {
 public:
  UIToggle() = default;
  UIToggle(const UIToggle& other);

  int group = 0;
  bool startsActive = false;
  bool optionCanBeNone = false;
  Multicast<UIToggle&> onChange;

  static UIToggle* current();
  // The toggle of a group that is on, or null.
  static UIToggle* GetActiveToggle(int group);

  bool value() const { return value_; }
  void setValue(bool value);
  UIWidget* activeSprite() const;
  void setActiveSprite(UIWidget* widget);

  void OnClick() override;
  void ReadFields(const Fields& fields) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Show();
  // Raises the toggle's onChange with `current` set to it.
  static void RaiseChange(const Handle<UIToggle>& toggle);
  bool value_ = false;
  Handle<UIWidget> activeSprite_;
};

}  // namespace kelvo::gui
