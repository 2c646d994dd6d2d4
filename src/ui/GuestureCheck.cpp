/*
 * Subscribes to the UI camera's press and drag events and relays each one to the static hooks
 * under an event name. OnEnable attaches once, guarded by attached_, and stores the tokens Detach
 * needs to unsubscribe when the component is destroyed.
 */
#include "ui/GuestureCheck.h"

#include "toolkit/UICamera.h"

namespace {

// Wraps the object in a weak handle, empty for null, so a hook that keeps it can tell when the
// object is gone.
VantorDelegates::SceneObject Weak(kelvo::GameObject* object) {
  return object != nullptr ? object->handle<kelvo::GameObject>() : VantorDelegates::SceneObject();
}

}  // namespace

void GuestureCheck::OnEnable() {
  if (attached_) return;
  attached_ = true;
  using kelvo::gui::UICamera;
  pressToken_ = UICamera::onPress().Add(
      [](kelvo::GameObject* object, bool pressed) { pressNotify("GuestureEvent.OnPress", pressed, Weak(object)); });
  dragStartToken_ = UICamera::onDragStart().Add(
      [](kelvo::GameObject* object) { dragNotify("GuestureEvent.OnDragStart", Weak(object)); });
  dragEndToken_ =
      UICamera::onDragEnd().Add([](kelvo::GameObject* object) { dragNotify("GuestureEvent.OnDragEnd", Weak(object)); });
}

void GuestureCheck::Detach() {
  if (!attached_) return;
  attached_ = false;
  using kelvo::gui::UICamera;
  UICamera::onPress().Remove(pressToken_);
  UICamera::onDragStart().Remove(dragStartToken_);
  UICamera::onDragEnd().Remove(dragEndToken_);
}

void GuestureCheck::OnDestroy() {
  Detach();
  SingletonComponent<GuestureCheck>::OnDestroy();
}
