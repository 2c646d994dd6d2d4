/*
 * Picks the camera on each Apply, so a null handle falls back to the one on this object.
 */
#include "ui/ColorCamera.h"

#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/math/rect.h"

void ColorCamera::Apply() {
  kelvo::Camera* target = camera.get();
  if (target == nullptr) target = GetComponent<kelvo::Camera>();
  if (target == nullptr) return;
  target->setRect(kelvo::Rect(0, 0, 1, 1));
  target->transform()->setPosition(originPos);
}

void ColorCamera::ReadFields(const kelvo::Fields& fields) {
  // The field names an object; if it has no Camera, the handle keeps its previous value.
  if (kelvo::GameObject* object = fields.Ref("camera")) {
    if (auto* found = object->GetComponent<kelvo::Camera>()) camera = found->handle<kelvo::Camera>();
  }
  fields.Read("originPos", originPos);
}
