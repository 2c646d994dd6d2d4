/*
 * Keeps toggles on or off, with at most one switched on by setValue among the enabled members of a
 * group. Enabled toggles sit in a shared list that OnEnable and OnDisable maintain, and group
 * lookups search only that list. Clicks go through setValue, which turns the others off before it
 * shows and announces its own change.
 */
#include "toolkit/UIToggle.h"

#include <algorithm>

#include "engine/core/fields.h"
#include "toolkit/UIWidget.h"

namespace kelvo::gui {
namespace {

struct ToggleState {
  std::vector<Handle<UIToggle>> enabled;
  Handle<UIToggle> current;
};

ToggleState& toggles() {
  static ToggleState state;
  return state;
}

}  // namespace

// The listeners and the activeSprite handle are not copied; a clone needs its own.
UIToggle::UIToggle(const UIToggle& other)
    : Cloneable<UIToggle>(other),
      group(other.group),
      startsActive(other.startsActive),
      optionCanBeNone(other.optionCanBeNone),
      value_(other.value_) {}

UIToggle* UIToggle::current() { return toggles().current.get(); }

UIToggle* UIToggle::GetActiveToggle(int group) {
  for (const auto& toggle : toggles().enabled) {
    if (toggle.alive() && toggle->group == group && toggle->value_) return toggle.get();
  }
  return nullptr;
}

UIWidget* UIToggle::activeSprite() const { return activeSprite_.get(); }

void UIToggle::setActiveSprite(UIWidget* widget) {
  activeSprite_ = widget != nullptr ? widget->handle<UIWidget>() : Handle<UIWidget>();
  Show();
}

void UIToggle::Show() {
  if (UIWidget* sprite = activeSprite_.get()) sprite->setAlpha(value_ ? 1.0f : 0.0f);
}

void UIToggle::setValue(bool value) {
  if (value == value_) return;
  // Refuses to switch off the last active toggle of a group. Group 0 and disabled toggles are
  // exempt.
  if (!value && group != 0 && !optionCanBeNone && isActiveAndEnabled()) {
    // The group would have none on: keep this one on.
    bool another = false;
    for (const auto& other : toggles().enabled) {
      if (other.alive() && other.get() != this && other->group == group && other->value_) another = true;
    }
    if (!another) return;
  }
  value_ = value;
  // A listener may destroy any toggle, this one included: every step checks
  // its handle first and stops once this toggle is gone.
  const Handle<UIToggle> self = handle<UIToggle>();
  if (value && group != 0) {
    const int ownGroup = group;
    // Walks a copy, because listeners may enable or disable toggles and so alter the shared list
    // during the loop. The group number is saved beforehand for the same reason: a listener could
    // change it.
    for (const auto& other : std::vector<Handle<UIToggle>>(toggles().enabled)) {
      if (other.alive() && other.get() != this && other->group == ownGroup && other->value_) {
        other->value_ = false;
        other->Show();
        RaiseChange(other);
        if (!self.alive()) return;
      }
    }
  }
  Show();
  RaiseChange(self);
}

void UIToggle::RaiseChange(const Handle<UIToggle>& toggle) {
  // Changes can nest when a listener sets another toggle, so the outer current is put back
  // afterwards.
  Handle<UIToggle> previous = toggles().current;
  toggles().current = toggle;
  toggle->onChange(*toggle);
  toggles().current = previous;
}

void UIToggle::OnClick() {
  if (!isActiveAndEnabled()) return;
  setValue(!value_);
}

void UIToggle::Awake() {
  // Sets the value directly, so starting up raises no onChange and leaves the rest of the group
  // alone.
  value_ = startsActive;
  Show();
}

void UIToggle::OnEnable() { toggles().enabled.push_back(handle<UIToggle>()); }

void UIToggle::OnDisable() {
  auto& list = toggles().enabled;
  // Handles of destroyed toggles are swept out along with this one.
  list.erase(std::remove_if(list.begin(), list.end(),
                            [this](const Handle<UIToggle>& h) { return !h.alive() || h.get() == this; }),
             list.end());
}

void UIToggle::ReadFields(const Fields& fields) {
  fields.Read("group", group);
  fields.Read("startsActive", startsActive);
  fields.Read("optionCanBeNone", optionCanBeNone);
  if (GameObject* sprite = fields.Ref("activeSprite")) {
    // Only the handle is stored here; Awake applies the alpha once startsActive has been taken
    // over.
    if (UIWidget* widget = sprite->GetComponent<UIWidget>()) activeSprite_ = widget->handle<UIWidget>();
  }
}

}  // namespace kelvo::gui
