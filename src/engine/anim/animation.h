#pragma once
// Animation: the legacy clip player. Clips are held by name; Play(name)
// starts one clip from its beginning and stops the others. Each frame the
// playing states advance by the scaled frame time times their speed and the
// clip's curves are applied to the objects at their paths below this one
// (see AnimatedProperties for what a curve can drive).
//
// Wrap modes: Once (and Default) stop at the end, leaving the last value
// applied; Loop starts over; PingPong runs back and forth; ClampForever holds
// the end value and keeps playing. A curve whose path, component or property
// is missing is skipped with one warning per component, not one per frame.
//
// Clip events: when a playing state's time passes an event's time (each
// loop again for looping clips), the event's function is called by name on
// this object (SendMessage, see engine/core/message.h) with the
// AnimationEvent as the argument, after the frame's values are applied.
//
// Ownership: the component owns its states; AnimationState pointers stay
// valid until the clip is removed or the component destroyed. Clips are
// shared assets. Main thread only.

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/animation_clip.h"
#include "engine/core/component.h"

namespace kelvo {

class AnimationState {
 public:
  AnimationState(std::string name, std::shared_ptr<AnimationClip> clip);

  const std::string& name() const { return name_; }
  const std::shared_ptr<AnimationClip>& clip() const { return clip_; }
  float length() const { return clip_->length(); }
  // Seconds since the start; may run past the length (Loop, PingPong).
  float time() const { return time_; }
  void setTime(float seconds) { time_ = seconds; }
  // time / length (0 for a clip of no length).
  float normalizedTime() const;
  void setNormalizedTime(float value);
  float speed() const { return speed_; }
  void setSpeed(float speed) { speed_ = speed; }
  float weight() const { return weight_; }
  void setWeight(float weight) { weight_ = weight; }
  // An enabled state is a playing one.
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  // Starts as the clip's mode; Default plays as Once.
  WrapMode wrapMode() const { return wrapMode_; }
  void setWrapMode(WrapMode mode) { wrapMode_ = mode; }
  // The clip time the state's time maps to under its wrap mode.
  float ClipTime() const;

 private:
  std::string name_;
  std::shared_ptr<AnimationClip> clip_;
  float time_ = 0;
  float speed_ = 1;
  float weight_ = 1;
  bool enabled_ = false;
  WrapMode wrapMode_ = WrapMode::Once;
};

class Animation : public Cloneable<Animation> {
 public:
  Animation() = default;
  Animation(const Animation& other);  // same clips, nothing playing

  // Adds (or replaces) the clip under `name`. A null clip or an empty name
  // is refused with an error line.
  bool AddClip(std::shared_ptr<AnimationClip> clip, const std::string& name);
  void RemoveClip(std::string_view name);
  std::shared_ptr<AnimationClip> GetClip(std::string_view name) const;
  AnimationState* GetState(std::string_view name) const;
  std::vector<AnimationState*> states() const;
  int clipCount() const { return static_cast<int>(states_.size()); }

  // Starts `name` from its beginning and stops every other state; false
  // (with an error line) when there is no such clip.
  bool Play(std::string_view name);
  void Stop();
  void Stop(std::string_view name);
  bool IsPlaying(std::string_view name) const;
  bool isPlaying() const;
  // Applies the playing states at their current times without advancing.
  void Sample();

 protected:
  void Update() override;

 private:
  void ApplyPlayingStates();
  void ApplyClip(const AnimationClip& clip, float clipTime, const std::string& stateName);
  void WarnOnce(const std::string& message);
  // Calls the clip's events whose time the state passed going from `from`
  // to `to` (its unwrapped time), by method name on this object, with the
  // AnimationEvent as argument.
  void DispatchEvents(const AnimationClip& clip, float from, float to);

  std::vector<std::unique_ptr<AnimationState>> states_;  // in the order added
  std::set<std::string> warned_;
};

}  // namespace kelvo
