#pragma once
// The tween library: animations configured by an argument record and run
// by a `Tween` component on the animated object (one component per running
// animation, gone when it ends or is stopped). Two kinds:
//   * a path move: from the object's position when the move begins through
//     every point of `path` in order, straight segments, at an even speed
//     along the whole path (segment time in proportion to its length);
//   * an additive rotation: `amount` degrees about the object's own axes
//     (local) or the world axes, on top of its rotation when the rotation
//     begins; the angle grows with the eased time, so 1440 about z turns
//     four full times.
// Time is the scaled frame time; `delay` seconds pass first. The eased
// factor comes from `easeType` (see ParseEaseName). Reports: begin once when
// the delay is over, step on every frame that advances (the last one too),
// end once when the animation reaches its end; each is a method called by
// name (engine/core/message.h) on the report's target with its argument.
// Stop ends animations where they are, with no end report. Main thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/message.h"
#include "engine/math/easing.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

namespace kelvo {

class GameObject;

// "linear" and every engine ease name ("Linear", "InQuad", "OutBack", ...),
// letters in any case, with or without an "ease" in front ("easeOutQuad").
// An empty name is linear. False for anything else.
bool ParseEaseName(std::string_view name, Ease& out);

struct TweenReport {
  std::string method;         // the method called by name
  Handle<GameObject> target;  // who receives it
  MessageArg argument;        // what it receives
};

struct TweenArgs {
  std::string easeType = "linear";  // an unknown name warns and runs linear
  float time = 1.0f;                // seconds; 0 or less ends at the first frame
  float delay = 0.0f;               // seconds before it begins
  bool isLocal = false;             // local position / rotation instead of world
  std::vector<Vector3> path;        // path moves: the points after the start
  Vector3 amount;                   // additive rotations: degrees about x, y, z
  std::optional<TweenReport> onStart, onUpdate, onComplete;
};

class Tween : public Behaviour {
 public:
  enum class Kind { PathMove, RotateAdd };

  // Starts a path move of `object`. A path of no points is refused (false,
  // warning, no reports); a path of one point is a straight move to it.
  static Tween* MoveAlongPath(GameObject* object, TweenArgs args);
  // Starts an additive rotation of `object`.
  static Tween* RotateAdd(GameObject* object, TweenArgs args);
  // Ends every animation on `object` where it is, without end reports.
  // Returns how many were running.
  static int Stop(GameObject* object);
  // Running animations on `object`.
  static int Count(GameObject* object);

  Kind kind() const { return kind_; }
  const TweenArgs& args() const { return args_; }
  bool started() const { return started_; }
  float progress() const;  // 0 … 1 of its time

 protected:
  void Update() override;

 private:
  static Tween* Start(GameObject* object, Kind kind, TweenArgs args);
  void Begin();
  void Apply(float eased);
  void Report(const std::optional<TweenReport>& report) const;
  Vector3 PointAt(float distance) const;

  Kind kind_ = Kind::PathMove;
  TweenArgs args_;
  Ease ease_ = Ease::Linear;
  bool started_ = false;
  bool stopped_ = false;
  float delayLeft_ = 0.0f;
  float elapsed_ = 0.0f;
  Vector3 startPosition_;
  Quaternion startRotation_;
  std::vector<float> lengths_;  // cumulative length at the end of each segment
};

}  // namespace kelvo
