/*
 * Turns peg contacts into pointer motion. Entering a contact stores both starting angles and
 * raises one flag, from which Update derives the pointer's angle each frame. Leaving the contact
 * swaps the flags and hands the motion to a tween.
 */
#include "slots/Theme10_Pointer.h"

#include <cmath>

#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/math/mathf.h"
#include "engine/tween/tween.h"
#include "ui/TweenUtil.h"
#include "ui/UITools.h"

namespace {

constexpr const char* kPegName = "Zhuzi";
constexpr float kSwingBackSeconds = 0.1f;
constexpr float kStillSwungDegrees = 100.0f;

bool IsPeg(const kelvo::BoxCollider* other) {
  return other != nullptr && other->gameObject() != nullptr && other->gameObject()->name() == kPegName;
}

}  // namespace

void Theme10_Pointer::OnTriggerEnter2D(kelvo::BoxCollider* other) {
  if (!IsPeg(other)) return;
  // A swing back still under way has to end first, or it would go on writing the rotation that
  // Update now sets.
  TweenUtil::CleanAllTween(gameObject());
  kelvo::Tween::Stop(gameObject());
  if (kelvo::Transform* turning = wheel.get()) wheelRotation = turning->localEulerAngles();
  pointerRotation = transform()->localEulerAngles();
  enterCollision = true;
  exitCollision = false;
}

void Theme10_Pointer::OnTriggerExit2D(kelvo::BoxCollider* other) {
  if (!IsPeg(other)) return;
  SwingBack();
  enterCollision = false;
  exitCollision = true;
}

// From the current angle taken as the signed one (a swing of −20 degrees
// reads 340), so the pointer goes back the short way.
void Theme10_Pointer::SwingBack() {
  const kelvo::Vector3 angles = transform()->localEulerAngles();
  TweenUtil::Rotation(gameObject(), kelvo::Mathf::DeltaAngle(0, angles.x), kelvo::Mathf::DeltaAngle(0, angles.y),
                      kelvo::Mathf::DeltaAngle(0, angles.z), 0, 0, 0, kSwingBackSeconds);
}

void Theme10_Pointer::Update() {
  kelvo::Transform* turning = wheel.get();
  if (enterCollision && turning != nullptr) {
    // Measured from the contact angles, not summed per frame: a wheel at 30 on contact and 42 now,
    // with multi 1, takes the pointer from 0 to -12.
    const float turned = std::fabs(turning->localEulerAngles().z) - std::fabs(wheelRotation.z);
    UITools::SetRotation3(gameObject(), pointerRotation.x, pointerRotation.y, pointerRotation.z - turned * multi);
  }
  // A leftover swing of -12 reads 348 and so passes too. Clearing the flag first limits this to
  // one repeat per release.
  if (exitCollision && transform()->localEulerAngles().z >= kStillSwungDegrees) {
    exitCollision = false;
    SwingBack();
  }
}

void Theme10_Pointer::ReadFields(const kelvo::Fields& fields) {
  fields.Read("multi", multi);
  if (kelvo::GameObject* object = fields.Ref("wheel")) wheel = object->transform()->handle<kelvo::Transform>();
}
