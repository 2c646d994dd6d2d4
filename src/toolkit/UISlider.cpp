/*
 * Turns presses and drags into the value of a progress bar by converting the pointer's position
 * into the local space of the bar's track. Drags pass through a verdict on the gesture's
 * direction, which is kept until the release and which UIDragScrollView also consults. Events from
 * a separate foreground collider are fed into the same handlers.
 */
#include "toolkit/UISlider.h"

#include <cmath>

#include "engine/core/fields.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "engine/physics2d/box_collider.h"
#include "toolkit/UIEventListener.h"
#include "toolkit/UIWidget.h"

namespace kelvo::gui {

// Gesture state, onDragFinished listeners and listening_ start afresh in a copy, so its Start can
// connect to its own foreground.
UISlider::UISlider(const UISlider& other) : UIProgressBar(other), UIEventReceiver(other), isDragSV(other.isDragSV) {}

bool UISlider::DragVaild(Vector2 delta) {
  if (mFirstDrag) {
    if (delta.x == 0.0f && delta.y == 0.0f) return false;  // no direction yet: judge the next movement
    mFirstDrag = false;
    mDragVaild = false;
    // The angle from the slider's own axis, 0..90 degrees.
    const float along = isHorizontal() ? std::fabs(delta.x) : std::fabs(delta.y);
    const float across = isHorizontal() ? std::fabs(delta.y) : std::fabs(delta.x);
    // On a horizontal slider a first movement of (10, 6) gives about 31 degrees and passes, while
    // (6, 10) gives about 59 and fails.
    const float angle = std::atan2(across, along) * Mathf::Rad2Deg;
    mDragVaild = angle <= 45.0f;
  }
  return mDragVaild;
}

void UISlider::ValueFromPointer() {
  Camera* camera = UICamera::currentCamera();
  UICamera::MouseOrTouch* touch = UICamera::currentTouch();
  UIWidget* track = backgroundWidget() != nullptr ? backgroundWidget() : foregroundWidget();
  if (camera == nullptr || touch == nullptr || track == nullptr) return;
  const Vector3 world = camera->ScreenToWorldPoint(Vector3(touch->pos.x, touch->pos.y, 0));
  const Vector3 local = track->transform()->InverseTransformPoint(world);
  setValue(LocalToValue(local.xy()));
}

void UISlider::OnPress(bool isPressed) {
  if (!isActiveAndEnabled()) return;
  if (isPressed) {
    if (!isDragSV) ValueFromPointer();
    return;
  }
  // Without this reset the next gesture would inherit the verdict of this one.
  mFirstDrag = true;
  onDragFinished(*this);
}

void UISlider::OnDrag(Vector2 delta) {
  if (!isActiveAndEnabled()) return;
  if (DragVaild(delta)) ValueFromPointer();
}

void UISlider::Start() {
  UIProgressBar::Start();
  // The foreground may carry a collider of its own: its events move the slider too.
  UIWidget* fg = foregroundWidget();
  // The flag prevents a second set of listeners. A foreground on the slider's own object needs
  // none, as its events arrive here anyway.
  if (listening_ || fg == nullptr || fg->gameObject() == gameObject() || fg->GetComponent<BoxCollider>() == nullptr) {
    return;
  }
  listening_ = true;
  UIEventListener* listener = UIEventListener::Get(fg->gameObject());
  Handle<UISlider> self = handle<UISlider>();
  listener->onPress.Add([self](GameObject*, bool pressed) {
    if (self.alive()) self->OnPress(pressed);
  });
  listener->onDrag.Add([self](GameObject*, Vector2 delta) {
    if (self.alive()) self->OnDrag(delta);
  });
}

void UISlider::ReadFields(const Fields& fields) {
  UIProgressBar::ReadFields(fields);
  fields.Read("isDragSV", isDragSV);
}

}  // namespace kelvo::gui
