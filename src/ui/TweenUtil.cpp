/*
 * Starts animations by two routes. Toolkit tweens go through Launch, which finds or adds the
 * tweener, fills it in and restarts it; the shorthands only work out start and end values before
 * reaching it. Library tweens get an argument record built by MoveArgs, with the shared point list
 * as their path, and may name report methods on the moved object. Those names are registered
 * during static initialization, and iTweenEvent unpacks the reported object and calls its actions.
 */
#include "ui/TweenUtil.h"

#include <any>

#include "engine/assets/component_registry.h"
#include "engine/core/transform.h"
#include "toolkit/UITweener.h"

std::vector<kelvo::Vector3> TweenUtil::path;

namespace {

// The pointer form of any_cast gives null on a type mismatch instead of throwing. The argument
// must hold exactly a Handle<GameObject>, which is what ReportTo packs; anything else reaches the
// actions as a null object.
kelvo::GameObject* ReportedObject(const kelvo::MessageArg& arg) {
  if (const auto* object = std::any_cast<kelvo::Handle<kelvo::GameObject>>(&arg)) return object->get();
  return nullptr;
}

// Gets or adds the tweener, sets its first value and delay, then plays it.
template <class T, class V>
T* Launch(kelvo::GameObject* go, const V& from, const V& to, float duration, float delay) {
  // Callers that don't read the object themselves rely on this check for null.
  if (go == nullptr || go->isDestroying()) return nullptr;
  // An existing tweener of the same type is reused, so a second launch takes over the running
  // animation instead of competing with it. Tweeners of different types can run side by side.
  T* tween = go->GetComponent<T>();
  if (tween == nullptr) tween = go->AddComponent<T>();
  tween->from = from;
  tween->to = to;
  tween->duration = duration;
  tween->delay = delay;
  // Needed for a reused tweener that was switched off, for example by CleanAllTween.
  tween->setEnabled(true);
  tween->ResetToBeginning();  // applies `from` at once
  tween->PlayForward();
  return tween;
}

kelvo::Vector3 Flat(float x, float y) { return kelvo::Vector3(x, y, 0); }

// Initializing this constant runs the registrations at static initialization, so no explicit setup
// call is needed for iTweenEvent.
const bool kRegistered = [] {
  kelvo::ComponentRegistry::Register<iTweenEvent>("iTweenEvent");
  iTweenEvent::RegisterMessages();
  return true;
}();

// Builds one optional report. The object serves both as the receiver and as the argument, so a
// handler learns which object moved. An unwanted report or a null object gives no report at all.
std::optional<kelvo::TweenReport> ReportTo(kelvo::GameObject* object, bool wanted, const char* method) {
  if (!wanted || object == nullptr) return std::nullopt;
  const kelvo::Handle<kelvo::GameObject> target = object->handle<kelvo::GameObject>();
  return kelvo::TweenReport{method, target, kelvo::MessageArg(target)};
}

}  // namespace

void iTweenEvent::RegisterMessages() {
  static bool registered = false;
  // The flag makes repeated calls harmless: the three names are registered once.
  if (registered) return;
  registered = true;
  kelvo::MessageMethods::Register<iTweenEvent>("OnStart", &iTweenEvent::StartMessage);
  kelvo::MessageMethods::Register<iTweenEvent>("OnUpdate", &iTweenEvent::UpdateMessage);
  kelvo::MessageMethods::Register<iTweenEvent>("OnComplete", &iTweenEvent::CompleteMessage);
}

void iTweenEvent::StartMessage(const kelvo::MessageArg& arg) { OnStart(ReportedObject(arg)); }
void iTweenEvent::UpdateMessage(const kelvo::MessageArg& arg) { OnUpdate(ReportedObject(arg)); }
void iTweenEvent::CompleteMessage(const kelvo::MessageArg& arg) { OnComplete(ReportedObject(arg)); }

void TweenUtil::BeginTweenPosition(GameObject* go, const Vector3& from, const Vector3& to, bool isWorld, float duration,
                                   float delay) {
  if (go == nullptr) return;
  auto* tween = go->GetComponent<kelvo::gui::TweenPosition>();
  if (tween == nullptr) tween = go->AddComponent<kelvo::gui::TweenPosition>();
  // The space must be chosen before Launch, because its reset applies `from` at once and would
  // otherwise place the object using the previous launch's space. Launch then finds this same
  // component.
  tween->worldSpace = isWorld;
  Launch<kelvo::gui::TweenPosition>(go, from, to, duration, delay);
}

void TweenUtil::BeginTweenScale(GameObject* go, const Vector3& from, const Vector3& to, float duration, float delay) {
  Launch<kelvo::gui::TweenScale>(go, from, to, duration, delay);
}

void TweenUtil::BeginTweenAlpha(GameObject* go, float from, float to, float duration, float delay) {
  Launch<kelvo::gui::TweenAlpha>(go, from, to, duration, delay);
}

void TweenUtil::BeginTweenRotation(GameObject* go, const kelvo::Quaternion& from, const kelvo::Quaternion& to,
                                   float duration, float delay) {
  // The tweener is given Euler angles, so both quaternions are converted first and the animation
  // runs between those two angle sets.
  Launch<kelvo::gui::TweenRotation>(go, from.eulerAngles(), to.eulerAngles(), duration, delay);
}

void TweenUtil::BeginTweenFill(GameObject* go, float from, float to, float duration, float delay) {
  Launch<kelvo::gui::TweenFill>(go, from, to, duration, delay);
}

void TweenUtil::BeginTweenColor(GameObject* go, const kelvo::Color& from, const kelvo::Color& to, float duration,
                                float delay) {
  Launch<kelvo::gui::TweenColor>(go, from, to, duration, delay);
}

void TweenUtil::BeginTweenWidth(GameObject* go, int from, int to, float duration, float delay) {
  Launch<kelvo::gui::TweenWidth>(go, from, to, duration, delay);
}

void TweenUtil::BeginTweenHeight(GameObject* go, int from, int to, float duration, float delay) {
  Launch<kelvo::gui::TweenHeight>(go, from, to, duration, delay);
}

void TweenUtil::PositionWorld(GameObject* go, float x1, float y1, float x2, float y2, float duration, float delay) {
  if (go == nullptr) return;
  // Places the object at the start point directly, before the tweener takes over. Both end points
  // have z = 0, so any earlier depth is lost.
  go->transform()->setPosition(Flat(x1, y1));
  BeginTweenPosition(go, Flat(x1, y1), Flat(x2, y2), true, duration, delay);
}

void TweenUtil::PositionLocal(GameObject* go, float x1, float y1, float x2, float y2, float duration, float delay) {
  if (go == nullptr) return;
  go->transform()->setLocalPosition(Flat(x1, y1));
  BeginTweenPosition(go, Flat(x1, y1), Flat(x2, y2), false, duration, delay);
}

void TweenUtil::PositionWorldTo(GameObject* go, float x, float y, float duration, float delay) {
  if (go == nullptr) return;
  // Starts from wherever the object is now, including its z, while the end point has z = 0: from
  // (5, 5, 3) to x 10, y 0 it ends at (10, 0, 0).
  BeginTweenPosition(go, go->transform()->position(), Flat(x, y), true, duration, delay);
}

void TweenUtil::PositionLocalTo(GameObject* go, float x, float y, float duration, float delay) {
  if (go == nullptr) return;
  BeginTweenPosition(go, go->transform()->localPosition(), Flat(x, y), false, duration, delay);
}

void TweenUtil::PositionWorldToObject(GameObject* go, GameObject* to, float duration, float delay) {
  if (go == nullptr || to == nullptr) return;
  // The target's position is read once, here; if it moves later, the animation still ends at the
  // old point.
  BeginTweenPosition(go, go->transform()->position(), to->transform()->position(), true, duration, delay);
}

void TweenUtil::PositionLocalToObject(GameObject* go, GameObject* to, float duration, float delay) {
  if (go == nullptr || to == nullptr) return;
  // Both values are local, so the object lands on the target only where their parents' spaces
  // agree.
  BeginTweenPosition(go, go->transform()->localPosition(), to->transform()->localPosition(), false, duration, delay);
}

void TweenUtil::ScaleToOne(GameObject* go, float duration, float delay) {
  // Starting at the current scale lets a launch during another scale animation continue without a
  // jump.
  if (go != nullptr) BeginTweenScale(go, go->transform()->localScale(), Vector3(1, 1, 1), duration, delay);
}

void TweenUtil::ScaleToZero(GameObject* go, float duration, float delay) {
  if (go != nullptr) BeginTweenScale(go, go->transform()->localScale(), Vector3(0, 0, 0), duration, delay);
}

void TweenUtil::Scale(GameObject* go, float x1, float y1, float x2, float y2, float duration, float delay) {
  // No null check is needed here since nothing is read from the object before Launch. Both scales
  // have z = 0.
  BeginTweenScale(go, Flat(x1, y1), Flat(x2, y2), duration, delay);
}

void TweenUtil::ScaleTo(GameObject* go, float x, float y, float duration, float delay) {
  if (go != nullptr) BeginTweenScale(go, go->transform()->localScale(), Flat(x, y), duration, delay);
}

void TweenUtil::ScaleToObject(GameObject* go, GameObject* to, float duration, float delay) {
  if (go != nullptr && to != nullptr) {
    // Copies the target's local scale as it stands now; scaling by the parents is not taken into
    // account.
    BeginTweenScale(go, go->transform()->localScale(), to->transform()->localScale(), duration, delay);
  }
}

void TweenUtil::Rotation(GameObject* go, float x1, float y1, float z1, float x2, float y2, float z2, float duration,
                         float delay) {
  Launch<kelvo::gui::TweenRotation>(go, Vector3(x1, y1, z1), Vector3(x2, y2, z2), duration, delay);
}

void TweenUtil::RotatioTo(GameObject* go, float x2, float y2, float z2, float duration) {
  if (go != nullptr) {
    // Reads the current local angles as the start and always launches without a delay.
    Launch<kelvo::gui::TweenRotation>(go, go->transform()->localEulerAngles(), Vector3(x2, y2, z2), duration, 0.0f);
  }
}

// Builds both angle sets from scratch, so the object's present angles on the other two axes are
// not kept; RotationAxisTo keeps them. Any axis value other than 0 or 1 selects z.
void TweenUtil::RotationAxis(GameObject* go, int axis, float from, float to, float duration, float delay) {
  Vector3 a;
  Vector3 b;
  (axis == 0 ? a.x : axis == 1 ? a.y : a.z) = from;
  (axis == 0 ? b.x : axis == 1 ? b.y : b.z) = to;
  Launch<kelvo::gui::TweenRotation>(go, a, b, duration, delay);
}

void TweenUtil::RotationAxisTo(GameObject* go, int axis, float to, float duration, float delay) {
  if (go == nullptr) return;
  const Vector3 from = go->transform()->localEulerAngles();
  // Copying the start keeps the other two axes still: at (10, 20, 30), axis 1 to 90 gives the
  // target (10, 90, 30).
  Vector3 target = from;
  (axis == 0 ? target.x : axis == 1 ? target.y : target.z) = to;
  Launch<kelvo::gui::TweenRotation>(go, from, target, duration, delay);
}

void TweenUtil::CleanAllTween(GameObject* go) {
  if (go == nullptr) return;
  // The tweeners are switched off but stay on the object where they stopped, ready for the next
  // Launch to reuse. Tweens of the engine library are not reached; iTweenStop is for those.
  for (kelvo::gui::UITweener* tween : go->GetComponents<kelvo::gui::UITweener>()) tween->setEnabled(false);
}

kelvo::TweenArgs TweenUtil::MoveArgs(GameObject* moveObject, float duration, float delayTime, bool isLocal,
                                     const std::string& easeType, bool onStart, bool onUpdate, bool onComplete) {
  kelvo::TweenArgs args;
  args.easeType = easeType.empty() ? "linear" : easeType;
  args.time = duration;
  args.delay = delayTime;
  // The shared list is not emptied by this. Points gathered for the next move are appended to the
  // old ones unless ClearITweenPathPoint is called first.
  args.path = path;
  args.isLocal = isLocal;
  args.onStart = ReportTo(moveObject, onStart, "OnStart");
  args.onUpdate = ReportTo(moveObject, onUpdate, "OnUpdate");
  args.onComplete = ReportTo(moveObject, onComplete, "OnComplete");
  return args;
}

kelvo::TweenArgs TweenUtil::RotateAddArgs(GameObject* moveObject, float duration, float delayTime, bool isLocal,
                                          const Vector3& amount, const std::string& easeType, bool onStart,
                                          bool onUpdate, bool onComplete) {
  kelvo::TweenArgs args = MoveArgs(moveObject, duration, delayTime, isLocal, easeType, onStart, onUpdate, onComplete);
  // MoveArgs put the gathered points in the record; a rotation must not carry a leftover path from
  // an earlier move.
  args.path.clear();
  args.amount = amount;
  return args;
}

void TweenUtil::AddITweenMove(GameObject* moveObject, float duration, float delayTime, bool isLocal,
                              const std::string& easeType, bool onStart, bool onUpdate, bool onComplete) {
  kelvo::Tween::MoveAlongPath(
      moveObject, MoveArgs(moveObject, duration, delayTime, isLocal, easeType, onStart, onUpdate, onComplete));
}

void TweenUtil::AddITweenRotateAdd(GameObject* moveObject, float duration, float delayTime, bool isLocal,
                                   const Vector3& amount, const std::string& easeType, bool onStart, bool onUpdate,
                                   bool onComplete) {
  kelvo::Tween::RotateAdd(moveObject, RotateAddArgs(moveObject, duration, delayTime, isLocal, amount, easeType, onStart,
                                                    onUpdate, onComplete));
}
