#pragma once
// TweenUtil: one-call animations for scripts. Most calls launch one of the
// widget toolkit's tweeners on an object (added when it has none; its value
// set to `from` and its delay set first); two calls hand an argument record
// to the engine's tween library (a path move along the points gathered with
// AddITweenPathPoint, and an additive rotation), which can report its
// beginning, every step and its end back to the object: an `iTweenEvent`
// component there turns those reports into its three actions. Main thread.

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/message.h"
#include "engine/delegate/multicast.h"
#include "engine/math/color.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"
#include "engine/tween/tween.h"

// Receives the tween library's reports by their method names "OnStart",
// "OnUpdate" and "OnComplete" and calls the matching action.
class iTweenEvent : public kelvo::Behaviour {
 public:
  kelvo::Multicast<kelvo::GameObject*> iTweenOnStart;
  kelvo::Multicast<kelvo::GameObject*> iTweenOnUpdate;
  kelvo::Multicast<kelvo::GameObject*> iTweenOnComplete;

  void OnStart(kelvo::GameObject* go) { iTweenOnStart(go); }
  void OnUpdate(kelvo::GameObject* go) { iTweenOnUpdate(go); }
  void OnComplete(kelvo::GameObject* go) { iTweenOnComplete(go); }

  // Publishes the three methods by name (idempotent; TweenUtil does it).
  static void RegisterMessages();

 private:
  void StartMessage(const kelvo::MessageArg& arg);
  void UpdateMessage(const kelvo::MessageArg& arg);
  void CompleteMessage(const kelvo::MessageArg& arg);
};

class TweenUtil {
 public:
  using GameObject = kelvo::GameObject;
  using Vector3 = kelvo::Vector3;

  static std::vector<Vector3> path;

  // The toolkit's tweeners, each from `from` to `to` over `duration` after `delay`.
  static void BeginTweenPosition(GameObject* go, const Vector3& from, const Vector3& to, bool isWorld, float duration,
                                 float delay);
  static void BeginTweenScale(GameObject* go, const Vector3& from, const Vector3& to, float duration, float delay);
  static void BeginTweenAlpha(GameObject* go, float from, float to, float duration, float delay);
  static void BeginTweenRotation(GameObject* go, const kelvo::Quaternion& from, const kelvo::Quaternion& to,
                                 float duration, float delay);
  static void BeginTweenFill(GameObject* go, float from, float to, float duration, float delay);
  static void BeginTweenColor(GameObject* go, const kelvo::Color& from, const kelvo::Color& to, float duration,
                              float delay);
  static void BeginTweenWidth(GameObject* go, int from, int to, float duration, float delay);
  static void BeginTweenHeight(GameObject* go, int from, int to, float duration, float delay);

  // Shorthands: positions and scales from two numbers get z = 0.
  static void PositionWorld(GameObject* go, float x1, float y1, float x2, float y2, float duration, float delay = 0);
  static void PositionLocal(GameObject* go, float x1, float y1, float x2, float y2, float duration, float delay = 0);
  static void PositionWorldTo(GameObject* go, float x, float y, float duration, float delay = 0);
  static void PositionLocalTo(GameObject* go, float x, float y, float duration, float delay = 0);
  static void PositionWorldToObject(GameObject* go, GameObject* to, float duration, float delay);
  static void PositionLocalToObject(GameObject* go, GameObject* to, float duration, float delay);
  static void ScaleToOne(GameObject* go, float duration, float delay = 0);
  static void ScaleToZero(GameObject* go, float duration, float delay = 0);
  static void Scale(GameObject* go, float x1, float y1, float x2, float y2, float duration, float delay = 0);
  static void ScaleTo(GameObject* go, float x, float y, float duration, float delay = 0);
  static void ScaleToObject(GameObject* go, GameObject* to, float duration, float delay);
  static void Rotation(GameObject* go, float x1, float y1, float z1, float x2, float y2, float z2, float duration,
                       float delay = 0);
  static void RotatioTo(GameObject* go, float x2, float y2, float z2, float duration);
  // axis 0 = x, 1 = y, 2 = z.
  static void RotationAxis(GameObject* go, int axis, float from, float to, float duration, float delay);
  static void RotationAxisTo(GameObject* go, int axis, float to, float duration, float delay);
  static void CleanAllTween(GameObject* go);

  // The tween library.
  static void AddITweenPathPoint(const Vector3& point) { path.push_back(point); }
  static void ClearITweenPathPoint() { path.clear(); }
  // The argument records the two calls hand over ("linear" for an empty ease name).
  static kelvo::TweenArgs MoveArgs(GameObject* moveObject, float duration, float delayTime, bool isLocal,
                                   const std::string& easeType, bool onStart, bool onUpdate, bool onComplete);
  static kelvo::TweenArgs RotateAddArgs(GameObject* moveObject, float duration, float delayTime, bool isLocal,
                                        const Vector3& amount, const std::string& easeType, bool onStart, bool onUpdate,
                                        bool onComplete);
  static void AddITweenMove(GameObject* moveObject, float duration, float delayTime, bool isLocal,
                            const std::string& easeType, bool onStart, bool onUpdate, bool onComplete);
  static void AddITweenRotateAdd(GameObject* moveObject, float duration, float delayTime, bool isLocal,
                                 const Vector3& amount, const std::string& easeType, bool onStart, bool onUpdate,
                                 bool onComplete);
  static void iTweenStop(GameObject* target) { kelvo::Tween::Stop(target); }
};
