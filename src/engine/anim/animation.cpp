/*
 * Plays keyframed clips on an object and the objects below it. Each frame Update moves the time of
 * the enabled states on, writes their curve values through ApplyPlayingStates and ApplyClip, calls
 * the clip events that were passed and only then switches off states that have run out. That order
 * lets the last values land and the last events fire before a state is reset. Setters and event
 * functions may add or remove clips meanwhile, so both steps work from copied lists that keep
 * their clips alive.
 */
#include "engine/anim/animation.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/anim/animated_properties.h"
#include "engine/core/game_object.h"
#include "engine/core/message.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "engine/time/time.h"

namespace kelvo {
namespace {

enum class TransformChannel { None, Position, Scale, Euler };

struct TransformProperty {
  TransformChannel channel = TransformChannel::None;
  int axis = 0;
};

// "localPosition.x" → (Position, 0); anything else → None.
TransformProperty ParseTransformProperty(std::string_view property) {
  // The dot must be the last character but one, so exactly one axis letter follows:
  // "localPosition.x" has its dot at 13 and a size of 15, and x, y, z become 0, 1, 2.
  const std::size_t dot = property.rfind('.');
  if (dot == std::string_view::npos || dot + 2 != property.size()) return {};
  const char axisName = property.back();
  if (axisName < 'x' || axisName > 'z') return {};
  const std::string_view base = property.substr(0, dot);
  const int axis = axisName - 'x';
  if (base == "localPosition") return {TransformChannel::Position, axis};
  if (base == "localScale") return {TransformChannel::Scale, axis};
  if (base == "localEulerAngles" || base == "localEulerAnglesRaw") return {TransformChannel::Euler, axis};
  return {};
}

float& Axis(Vector3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

// Euler curves of one sample are gathered per transform and written once, so
// that reading angles back from the rotation cannot disturb the other axes.
struct EulerEdit {
  Transform* target = nullptr;
  Vector3 angles;
};

}  // namespace

AnimationState::AnimationState(std::string name, std::shared_ptr<AnimationClip> clip)
    : name_(std::move(name)), clip_(std::move(clip)) {
  if (clip_->wrapMode() != WrapMode::Default) wrapMode_ = clip_->wrapMode();
}

float AnimationState::normalizedTime() const { return length() > 0 ? time_ / length() : 0; }

void AnimationState::setNormalizedTime(float value) { time_ = value * length(); }

float AnimationState::ClipTime() const {
  if (!std::isfinite(time_)) return 0;
  return WrapClipTime(wrapMode_, time_, length());
}

Animation::Animation(const Animation& other) : Cloneable<Animation>(other) {
  // Time and the enabled flag are left at their defaults, so the copy starts stopped. The clips
  // are shared with the source, while warned_ stays empty and the copy logs its own warnings.
  for (const auto& state : other.states_) {
    auto copy = std::make_unique<AnimationState>(state->name(), state->clip());
    copy->setSpeed(state->speed());
    copy->setWeight(state->weight());
    copy->setWrapMode(state->wrapMode());
    states_.push_back(std::move(copy));
  }
}

bool Animation::AddClip(std::shared_ptr<AnimationClip> clip, const std::string& name) {
  const std::string owner = gameObject() != nullptr ? gameObject()->name() : std::string();
  if (clip == nullptr) {
    Log::Error("Animation.AddClip: no clip given for \"" + name + "\" on \"" + owner + "\"");
    return false;
  }
  if (name.empty()) {
    Log::Error("Animation.AddClip: a clip needs a name (on \"" + owner + "\")");
    return false;
  }
  auto state = std::make_unique<AnimationState>(name, std::move(clip));
  const auto same = std::find_if(states_.begin(), states_.end(), [&](const auto& s) { return s->name() == name; });
  // Replacing in place keeps the state's position, which is also the order states are applied in.
  // The old state is destroyed here, so pointers to it from GetState or states() end, and the new
  // one starts disabled at time 0.
  if (same != states_.end()) {
    *same = std::move(state);
  } else {
    states_.push_back(std::move(state));
  }
  return true;
}

void Animation::RemoveClip(std::string_view name) {
  std::erase_if(states_, [&](const auto& state) { return state->name() == name; });
}

std::shared_ptr<AnimationClip> Animation::GetClip(std::string_view name) const {
  const AnimationState* state = GetState(name);
  return state != nullptr ? state->clip() : nullptr;
}

AnimationState* Animation::GetState(std::string_view name) const {
  for (const auto& state : states_) {
    if (state->name() == name) return state.get();
  }
  return nullptr;
}

std::vector<AnimationState*> Animation::states() const {
  std::vector<AnimationState*> out;
  out.reserve(states_.size());
  for (const auto& state : states_) out.push_back(state.get());
  return out;
}

bool Animation::Play(std::string_view name) {
  // The name is looked up before anything is stopped, so a wrong name leaves the current playback
  // running.
  AnimationState* chosen = GetState(name);
  if (chosen == nullptr) {
    const std::string owner = gameObject() != nullptr ? gameObject()->name() : std::string();
    Log::Error("Animation.Play: no clip named \"" + std::string(name) + "\" on \"" + owner + "\"");
    return false;
  }
  Stop();
  chosen->setEnabled(true);
  return true;
}

void Animation::Stop() {
  for (const auto& state : states_) {
    state->setEnabled(false);
    state->setTime(0);
  }
}

void Animation::Stop(std::string_view name) {
  if (AnimationState* state = GetState(name)) {
    state->setEnabled(false);
    state->setTime(0);
  }
}

bool Animation::IsPlaying(std::string_view name) const {
  const AnimationState* state = GetState(name);
  return state != nullptr && state->enabled();
}

bool Animation::isPlaying() const {
  return std::any_of(states_.begin(), states_.end(), [](const auto& state) { return state->enabled(); });
}

void Animation::Sample() { ApplyPlayingStates(); }

void Animation::Update() {
  const float delta = Time::deltaTime();
  // Each entry holds the clip itself with the times before and after the step, because an event
  // function may remove the clip and its state while the list is being walked.
  std::vector<std::pair<std::shared_ptr<AnimationClip>, std::pair<float, float>>> advanced;
  for (const auto& state : states_) {
    if (!state->enabled()) continue;
    const float before = state->time();
    state->setTime(before + delta * state->speed());
    if (!state->clip()->events().empty()) advanced.push_back({state->clip(), {before, state->time()}});
  }
  ApplyPlayingStates();
  for (const auto& [clip, span] : advanced) DispatchEvents(*clip, span.first, span.second);
  // Read afresh after the events, since they may have stopped, started or removed states. States
  // in a mode other than Once or Default are left running.
  for (const auto& state : states_) {
    if (!state->enabled() || (state->wrapMode() != WrapMode::Once && state->wrapMode() != WrapMode::Default)) {
      continue;
    }
    // Backward play ends at 0, forward play at the length. With a length of 1, a state at 0.98
    // that advances by 0.05 reaches 1.03: its values were applied above, and now it is switched
    // off and rewound.
    const bool pastTheEnd = state->speed() >= 0 ? state->time() >= state->length() : state->time() <= 0;
    if (pastTheEnd) {
      state->setEnabled(false);
      state->setTime(0);
    }
  }
}

void Animation::ApplyPlayingStates() {
  if (gameObject() == nullptr) return;
  // A setter may add or remove clips; walk a snapshot of the clips.
  std::vector<std::pair<std::shared_ptr<AnimationClip>, std::pair<float, std::string>>> playing;
  for (const auto& state : states_) {
    if (state->enabled()) playing.push_back({state->clip(), {state->ClipTime(), state->name()}});
  }
  // States are applied in the order added, so where two of them drive the same property the later
  // one's value stands.
  for (const auto& [clip, at] : playing) ApplyClip(*clip, at.first, at.second);
}

void Animation::ApplyClip(const AnimationClip& clip, float clipTime, const std::string& stateName) {
  std::vector<EulerEdit> eulerEdits;
  for (const CurveBinding& binding : clip.curves()) {
    const auto where = [&] {
      return "\"" + binding.path + "\" (" + (binding.type.empty() ? "Transform" : binding.type) + "." +
             binding.property + ") of clip \"" + stateName + "\" on \"" + gameObject()->name() + "\"";
    };
    // An empty path means this object itself; other paths are looked up afresh on every call, so
    // objects may come and go while the clip plays.
    Transform* target = binding.path.empty() ? transform() : transform()->Find(binding.path);
    if (target == nullptr) {
      WarnOnce("Animation: no object at path " + where());
      continue;
    }
    const float value = binding.curve.Evaluate(clipTime);
    if (binding.type.empty() || binding.type == "Transform") {
      const TransformProperty property = ParseTransformProperty(binding.property);
      switch (property.channel) {
        case TransformChannel::Position: {
          Vector3 position = target->localPosition();
          Axis(position, property.axis) = value;
          target->setLocalPosition(position);
          break;
        }
        case TransformChannel::Scale: {
          Vector3 scale = target->localScale();
          Axis(scale, property.axis) = value;
          target->setLocalScale(scale);
          break;
        }
        case TransformChannel::Euler: {
          auto edit = std::find_if(eulerEdits.begin(), eulerEdits.end(),
                                   [&](const EulerEdit& e) { return e.target == target; });
          // The first Euler curve of a transform starts from its present angles; the curves for
          // the other axes then change this same entry.
          if (edit == eulerEdits.end())
            edit = eulerEdits.insert(eulerEdits.end(), {target, target->localEulerAngles()});
          Axis(edit->angles, property.axis) = value;
          break;
        }
        case TransformChannel::None:
          WarnOnce("Animation: no such Transform property at path " + where());
          break;
      }
      continue;
    }
    const AnimatedProperties::Setter* setter = AnimatedProperties::Find(binding.type, binding.property);
    // A null setter means the pair is not registered; a setter that answers false means the object
    // lacks the component. The two get different warnings.
    if (setter == nullptr) {
      WarnOnce("Animation: no animated property at path " + where());
    } else if (!(*setter)(*target->gameObject(), value)) {
      WarnOnce("Animation: no " + binding.type + " component at path " + where());
    }
  }
  for (const EulerEdit& edit : eulerEdits) edit.target->setLocalEulerAngles(edit.angles);
}

void Animation::DispatchEvents(const AnimationClip& clip, float from, float to) {
  if (to <= from || gameObject() == nullptr) return;  // events fire going forward only
  const float length = clip.length();
  const bool loops = clip.wrapMode() == WrapMode::Loop || clip.wrapMode() == WrapMode::PingPong;
  // An event at time e fires when the state's time passes e (+ k lengths
  // for looping clips); one at 0 fires when the state starts from 0.
  auto passes = [from, to](float at) { return (from < at || (from == 0 && at == 0)) && at <= to; };
  // An event function may destroy this object, so the handle is checked before each call.
  Handle<GameObject> target = gameObject()->handle<GameObject>();
  for (const AnimationEvent& event : clip.events()) {
    if (event.functionName.empty()) continue;
    int times = 0;
    if (loops && length > 0) {
      // Copies of the event are tried one length apart, from the loop that holds `from`. With
      // length 2, an event at 0.5 and a step from 1.9 to 4.6, the copies at 2.5 and 4.5 pass and
      // the one at 0.5 does not, giving two calls. The count stops at 1000, which bounds the calls
      // a huge time step can cause.
      const float first = std::floor(from / length);
      for (float k = first; k * length + event.time <= to && times < 1000; k += 1) {
        if (passes(k * length + event.time)) ++times;
      }
    } else if (passes(event.time)) {
      times = 1;
    }
    for (int i = 0; i < times && target.alive(); ++i) SendMessage(target.get(), event.functionName, MessageArg(event));
  }
}

void Animation::WarnOnce(const std::string& message) {
  // insert tells whether the message is new. The text carries path, clip and object, so different
  // missing targets are reported separately.
  if (warned_.insert(message).second) Log::Warning(message);
}

}  // namespace kelvo
