#pragma once
// UIButtonOffset: moves a button by a small offset while it is held down.
// A press eases the object from its rest position to rest + clickOffset over
// `duration` (scaled time); a release eases it back and ends exactly at the
// rest position. A release while pressing, or a press while releasing, goes
// on from the current point. The rest position is taken at a press from rest.
//
// Main thread. The movement runs as a routine on this behaviour: its first
// step at once, every later step at the end of a frame.

#include "engine/core/component.h"
#include "engine/math/vector3.h"
#include "engine/routine/routine.h"
#include "toolkit/UICamera.h"

class UIButtonOffset : public kelvo::Cloneable<UIButtonOffset>, public kelvo::gui::UIEventReceiver {
 public:
  enum State { AtRest = 0, HeldDown = 1, Pressing = 2, Releasing = 3 };

  UIButtonOffset() = default;
  UIButtonOffset(const UIButtonOffset& other)
      : Cloneable(other), clickOffset(other.clickOffset), duration(other.duration) {}

  kelvo::Vector3 clickOffset{10, -10, 0};
  float duration = 0.2f;

  int state() const { return _state; }
  float timerValue() const { return timer; }
  const kelvo::Vector3& restPosition() const { return originPosition; }
  bool moving() const { return _innerCoroutine.running(); }

  void OnPress(bool isPressed) override;
  void ReadFields(const kelvo::Fields& fields) override;

 protected:
  void Start() override;
  void OnDisable() override;

 private:
  kelvo::Routine AlternativeUpdate();
  // One movement step; false when the routine ends.
  bool Step();

  int _state = AtRest;
  kelvo::Vector3 originPosition;
  bool _isOriginPositionSet = false;
  float timer = 0;
  kelvo::RoutineHandle _innerCoroutine;
};
