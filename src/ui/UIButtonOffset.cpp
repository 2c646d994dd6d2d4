/*
 * Moves a button with a small state machine stepped by one routine. OnPress sets the direction and
 * starts the routine if none is running, Step advances the shared timer, and OnDisable puts
 * everything back.
 */
#include "ui/UIButtonOffset.h"

#include <algorithm>

#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/time/time.h"

void UIButtonOffset::Start() { originPosition = transform()->localPosition(); }

void UIButtonOffset::OnPress(bool isPressed) {
  // The position is taken only at rest; capturing it halfway through a movement would make the
  // shifted point the new origin.
  if (_state == AtRest) {
    originPosition = transform()->localPosition();
    _isOriginPositionSet = true;
  }
  _state = isPressed ? Pressing : Releasing;
  if (!_innerCoroutine.running()) _innerCoroutine = StartCoroutine(AlternativeUpdate());
}

kelvo::Routine UIButtonOffset::AlternativeUpdate() {
  while (Step()) co_await kelvo::WaitForEndOfFrame();
}

bool UIButtonOffset::Step() {
  if (_state == AtRest || !gameObject()->activeSelf()) {
    _innerCoroutine = {};
    return false;
  }
  const float frameTime = kelvo::Time::deltaTime();
  if (_state == Pressing) timer = std::min(duration, timer + frameTime);
  if (_state == Releasing) timer = std::max(0.0f, timer - frameTime);
  if (timer > 0 && timer < duration) {
    // With duration 0.2 and timer 0.05, a quarter of the offset is added. The range check above
    // also rules out a zero duration here.
    transform()->setLocalPosition(originPosition + clickOffset * (timer / duration));
    return true;
  }
  if (_state == Releasing) {
    transform()->setLocalPosition(originPosition);
    _state = AtRest;
  } else if (_state == Pressing) {
    _state = HeldDown;
  }
  _innerCoroutine = {};
  return false;
}

void UIButtonOffset::OnDisable() {
  _state = AtRest;
  if (_isOriginPositionSet) transform()->setLocalPosition(originPosition);
  timer = 0;
  if (_innerCoroutine.running()) StopCoroutine(_innerCoroutine);
  _innerCoroutine = {};
}

void UIButtonOffset::ReadFields(const kelvo::Fields& fields) {
  fields.Read("clickOffset", clickOffset);
  fields.Read("duration", duration);
}
