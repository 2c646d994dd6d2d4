#pragma once
// RealTimeAnimation: keeps the legacy animation on its object running while
// the game's time scale is 0. While paused it accumulates the unscaled frame
// time in `time`, puts every playing state at time / its length and samples
// the animation; with a running clock the animation advances by itself.
// Without an animation to drive it switches itself off. Main thread.

#include "engine/anim/animation.h"
#include "engine/core/component.h"
#include "engine/core/object.h"

class RealTimeAnimation : public kelvo::Cloneable<RealTimeAnimation> {
 public:
  RealTimeAnimation() = default;
  RealTimeAnimation(const RealTimeAnimation& other);  // drives the copy's own animation

  // The driver of `target` (added when missing; an existing one starts its
  // elapsed time over), enabled. Null target: an error line and null.
  static RealTimeAnimation* Drive(kelvo::GameObject* target);

  // Unscaled seconds accumulated while paused.
  float time = 0;
  // The animation driven; taken from the object when enabled if none is set.
  kelvo::Handle<kelvo::Animation> mAnim;

 protected:
  void OnEnable() override;
  void Update() override;
};
