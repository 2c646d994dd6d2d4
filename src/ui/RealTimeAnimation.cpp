/*
 * Plays an object's animation on unscaled time during a pause. Drive finds or adds the component
 * and enables it, OnEnable picks up the animation, and Update moves its states and samples them.
 * The accumulated time carries over from one pause to the next until Drive resets it.
 */
#include "ui/RealTimeAnimation.h"

#include "engine/core/game_object.h"
#include "engine/log/log.h"
#include "engine/time/time.h"
#include "ui/RealTime.h"

RealTimeAnimation::RealTimeAnimation(const RealTimeAnimation& other)
    : kelvo::Cloneable<RealTimeAnimation>(other), time(other.time) {}

RealTimeAnimation* RealTimeAnimation::Drive(kelvo::GameObject* target) {
  if (target == nullptr) {
    kelvo::Log::Error("RealTimeAnimation.Drive: no object given");
    return nullptr;
  }
  auto* driver = target->GetComponent<RealTimeAnimation>();
  if (driver == nullptr) {
    driver = target->AddComponent<RealTimeAnimation>();
  } else {
    driver->time = 0;
  }
  driver->setEnabled(true);
  return driver;
}

void RealTimeAnimation::OnEnable() {
  if (!mAnim.alive()) mAnim = kelvo::Handle<kelvo::Animation>(GetComponent<kelvo::Animation>());
}

void RealTimeAnimation::Update() {
  kelvo::Animation* animation = mAnim.get();
  if (animation == nullptr) {
    setEnabled(false);
    return;
  }
  if (kelvo::Time::timeScale() != 0) return;
  time += RealTime::deltaTime();
  for (kelvo::AnimationState* state : animation->states()) {
    // With 1.5 seconds accumulated and a length of 2, the state sits at 0.75. The length check
    // prevents a division by zero.
    if (state->enabled() && state->length() > 0) state->setNormalizedTime(time / state->length());
  }
  animation->Sample();
}
