#pragma once
// UISlider: a progress bar the user moves. Events come to the slider's own
// object (its collider usually covers the background) and to the
// foreground's object when that has a collider of its own.
// * A press sets the value to the point pressed, unless isDragSV (then
//   only drags move it).
// * A drag moves the value with the pointer, but only when the gesture is
//   valid: its first movement decides, once per gesture (DragVaild). A
//   horizontal slider takes gestures whose first movement is at most 45
//   degrees from the horizontal; a vertical one at most 45 degrees from the
//   vertical. A first movement of zero decides nothing.
// * Releasing ends the gesture (mFirstDrag again) and raises
//   onDragFinished.
// Main thread.

#include "toolkit/UICamera.h"
#include "toolkit/UIProgressBar.h"

namespace kelvo::gui {

class UISlider : public UIProgressBar, public UIEventReceiver {
 public:
  UISlider() = default;
  UISlider(const UISlider& other);
  std::unique_ptr<Component> Clone() const override { return std::make_unique<UISlider>(*this); }

  bool mFirstDrag = true;
  bool mDragVaild = false;
  bool isDragSV = false;
  Multicast<UISlider&> onDragFinished;

  // Whether the current gesture may move the slider; the first call of a
  // gesture judges it by `delta`.
  bool DragVaild(Vector2 delta);

  void OnPress(bool isPressed) override;
  void OnDrag(Vector2 delta) override;
  void ReadFields(const Fields& fields) override;

 protected:
  void Start() override;

 private:
  void ValueFromPointer();
  bool listening_ = false;
};

}  // namespace kelvo::gui
