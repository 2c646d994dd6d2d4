#pragma once
// Theme10_Pointer: the pointer of a prize wheel. While a peg of the wheel (a
// trigger collider on an object named "Zhuzi") presses it, the pointer
// swings against the wheel's turn since the contact began (`multi` degrees
// per degree of wheel turn); when the peg lets go, it tweens back to no
// rotation over 0.1 s, and once more if it is still swung 100 degrees or
// more. It reacts to the 2D triggers of its object only. Main thread.

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/math/vector3.h"
#include "engine/physics2d/box_collider.h"

class Theme10_Pointer : public kelvo::Behaviour, public kelvo::TriggerReceiver {
 public:
  kelvo::Handle<kelvo::Transform> wheel;
  bool enterCollision = false;
  bool exitCollision = false;
  kelvo::Vector3 wheelRotation;
  kelvo::Vector3 pointerRotation;
  float multi = 1.0f;

  void OnTriggerEnter2D(kelvo::BoxCollider* other) override;
  void OnTriggerExit2D(kelvo::BoxCollider* other) override;
  void ReadFields(const kelvo::Fields& fields) override;

 protected:
  void Update() override;

 private:
  void SwingBack();
};
