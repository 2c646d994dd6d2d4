#pragma once
// UIEventListener: delegate lists for the notifications an object gets, for
// code that wants callbacks instead of a component of its own:
//   UIEventListener::Get(button)->onClick.Add([](GameObject* go) { ... });
// Main thread.

#include <string>

#include "engine/core/component.h"
#include "engine/delegate/multicast.h"
#include "toolkit/UICamera.h"

namespace kelvo::gui {

class UIEventListener : public Cloneable<UIEventListener>, public UIEventReceiver {
 public:
  UIEventListener() = default;
  // A clone keeps no callbacks: they belong to whoever added them.
  UIEventListener(const UIEventListener& other) : Cloneable<UIEventListener>(other) {}

  // The listener on `object`, added when missing; null for a null object.
  static UIEventListener* Get(GameObject* object);

  Multicast<GameObject*> onSubmit, onClick, onDoubleClick, onDragStart, onDragEnd;
  Multicast<GameObject*, bool> onHover, onPress, onSelect, onTooltip;
  Multicast<GameObject*, float> onScroll;
  Multicast<GameObject*, Vector2> onDrag;
  Multicast<GameObject*, GameObject*> onDragOver, onDragOut, onDrop;
  Multicast<GameObject*, const std::string&> onKey;

  void OnHover(bool isOver) override { onHover(gameObject(), isOver); }
  void OnPress(bool isPressed) override { onPress(gameObject(), isPressed); }
  void OnClick() override { onClick(gameObject()); }
  void OnDoubleClick() override { onDoubleClick(gameObject()); }
  void OnSelect(bool selected) override { onSelect(gameObject(), selected); }
  void OnScroll(float delta) override { onScroll(gameObject(), delta); }
  void OnDragStart() override { onDragStart(gameObject()); }
  void OnDrag(Vector2 delta) override { onDrag(gameObject(), delta); }
  void OnDragOver(GameObject* dragged) override { onDragOver(gameObject(), dragged); }
  void OnDragOut(GameObject* dragged) override { onDragOut(gameObject(), dragged); }
  void OnDragEnd() override { onDragEnd(gameObject()); }
  void OnDrop(GameObject* dragged) override { onDrop(gameObject(), dragged); }
  void OnTooltip(bool show) override { onTooltip(gameObject(), show); }
  void OnKey(const std::string& key) override {
    if (key == "return") onSubmit(gameObject());
    onKey(gameObject(), key);
  }
};

}  // namespace kelvo::gui
