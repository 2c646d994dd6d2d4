/*
 * Moves numbers and objects on screen a little at each engine step. A number label is rewritten
 * from elapsed time, a flying object is steered in fixed steps towards an aim point that closes in
 * on its target, and a follower copies another object's position late in the frame. The components
 * keep handles to the objects they work on and look them up again at each step, so a destroyed
 * label, target or aim ends or skips the work. Callers start a count with ChangeNum and a flight
 * with Trace.
 */
#include "ui/MotionWidgets.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/assets/component_registry.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "engine/math/quaternion.h"
#include "engine/time/time.h"
#include "toolkit/UILabel.h"

namespace {

constexpr float kRadiansToDegrees = 180.0f / 3.14159265358979f;

float AngleBetween(const kelvo::Vector3& a, const kelvo::Vector3& b) {
  // A zero vector gives 0 degrees. The clamp matters because rounding can push the cosine just
  // past 1, where acos gives NaN.
  const float m = a.magnitude() * b.magnitude();
  if (m <= 0) return 0;
  return std::acos(std::clamp(kelvo::Vector3::Dot(a, b) / m, -1.0f, 1.0f)) * kRadiansToDegrees;
}

// Spherical interpolation of two unit directions (t in 0..1).
kelvo::Vector3 SlerpDirection(const kelvo::Vector3& from, const kelvo::Vector3& to, float t) {
  const float omega = std::acos(std::clamp(kelvo::Vector3::Dot(from, to), -1.0f, 1.0f));
  if (omega < 1e-5f) return to;
  const float s = std::sin(omega);
  // Nearly opposite directions make the sine almost 0, too small to divide by, so a plain blend is
  // used instead.
  if (s < 1e-5f) return (from * (1 - t) + to * t).normalized();
  return (from * (std::sin((1 - t) * omega) / s) + to * (std::sin(t * omega) / s)).normalized();
}

// Turns the transform so its forward direction becomes `direction`.
void FaceTowards(kelvo::Transform& transform, const kelvo::Vector3& direction) {
  const kelvo::Vector3 forward = transform.forward();
  const kelvo::Vector3 axis = kelvo::Vector3::Cross(forward, direction);
  const float angle = AngleBetween(forward, direction);
  if (angle < 1e-4f) return;
  // Opposite directions have no usable cross product; the transform's up axis then serves for the
  // 180 degree turn.
  const kelvo::Vector3 turnAxis = axis.magnitude() > 1e-6f ? axis.normalized() : transform.up();
  transform.setRotation(kelvo::Quaternion::AngleAxis(angle, turnAxis) * transform.rotation());
}

// The closest distance from `point` to the segment a..b.
float SegmentDistance(const kelvo::Vector3& a, const kelvo::Vector3& b, const kelvo::Vector3& point) {
  const kelvo::Vector3 ab = b - a;
  const float length = kelvo::Vector3::Dot(ab, ab);
  // With a = (0,0,0), b = (4,0,0) and point = (3,1,0), t is 12 / 16 = 0.75, the nearest point is
  // (3,0,0) and the distance 1. A segment of no length measures from a.
  const float t = length > 0 ? std::clamp(kelvo::Vector3::Dot(point - a, ab) / length, 0.0f, 1.0f) : 0.0f;
  return kelvo::Vector3::Distance(a + ab * t, point);
}

}  // namespace

// --- NumberLabelChange ------------------------------------------------------------

bool NumberLabelChange::ChangeNum(int num, float seconds) {
  if (seconds <= 0) return true;
  auto* label = GetComponent<kelvo::gui::UILabel>();
  if (label == nullptr) return true;
  const std::string& text = label->text();
  int value = 0;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  // from_chars takes a minus sign but no plus, so a leading plus is stepped over.
  if (begin != end && *begin == '+') ++begin;
  const auto [stop, error] = std::from_chars(begin, end, value);
  // stop must reach the end, so "12a" fails, as does a number too large for an int.
  if (text.empty() || error != std::errc() || stop != end) {
    kelvo::Log::Error("NumberLabelChange.ChangeNum: the label shows \"" + text.substr(0, 40) +
                      "\", which is not a whole number");
    return false;
  }
  numLabel = label->handle<kelvo::gui::UILabel>();
  // Counting starts from the number on display: a call at 37 on the way to 100, ChangeNum(0, 1),
  // counts down from 37.
  from = value;
  to = num;
  time = seconds;
  passedTime = 0;
  isChanging = true;
  return true;
}

void NumberLabelChange::StopChange() { isChanging = false; }

void NumberLabelChange::Update() {
  if (!isChanging || finished_) return;
  kelvo::gui::UILabel* label = numLabel.get();
  if (label == nullptr) return;
  passedTime += kelvo::Time::deltaTime();
  if (passedTime > time) {
    // Written from the int itself, so the final text carries no rounding from the float steps
    // below.
    label->setText(std::to_string(to));
    isChanging = false;
    finished_ = true;
    Destroy(this);
    return;
  }
  const float f = static_cast<float>(from), g = static_cast<float>(to);
  // From 10 to 20 in 2 seconds, after 0.5 seconds this is 10 + 10 * 0.25 = 12.5, shown as 12.
  const float shown = std::floor(f + (g - f) * (passedTime / time));
  label->setText(std::to_string(static_cast<long long>(shown)));
}

// --- TargetTrace ------------------------------------------------------------------

TargetTrace::TargetTrace(const TargetTrace& other)
    : Cloneable(other),
      startSpeed(other.startSpeed),
      aSpeed(other.aSpeed),
      minNotifyDis(other.minNotifyDis),
      minDestroyDis(other.minDestroyDis),
      minAngleFactor(other.minAngleFactor),
      heightFactor(other.heightFactor) {}

void TargetTrace::Awake() {
  kelvo::GameObject* marker = kelvo::GameObject::Create("targetGO");
  mTargetGO = marker->handle<kelvo::GameObject>();
}

void TargetTrace::OnDestroy() {
  if (mTargetGO.alive()) Destroy(mTargetGO.get());
}

void TargetTrace::Trace(kelvo::Transform* _startTF, kelvo::Transform* _animTF, bool isAutoDestroy) {
  if (_startTF == nullptr || _animTF == nullptr) {
    kelvo::Log::Error("TargetTrace.Trace: the start and the target transform are both needed");
    return;
  }
  startTF = _startTF->handle<kelvo::Transform>();
  animTF = _animTF->handle<kelvo::Transform>();
  mIsAutoDestroy = isAutoDestroy;
  mStartSpeed = startSpeed / 10;
  mPointDis = kelvo::Vector3::Distance(_startTF->position(), _animTF->position());
  transform()->setPosition(_startTF->position());
  transform()->setLocalEulerAngles(kelvo::Vector3(0, 180, 0));
  // Picks the side the curve swings out to: for a target below y = 0 the aim point lies above it
  // (1), otherwise below it (-1).
  mDirect = _animTF->position().y < 0 ? 1 : -1;
  mIsCallBack = false;
  a = aSpeed;
  flying_ = true;
  gameObject()->SetActive(true);
}

void TargetTrace::FixedUpdate() {
  if (!flying_) return;
  kelvo::Transform* start = startTF.get();
  kelvo::Transform* target = animTF.get();
  if (start == nullptr || target == nullptr) {
    Finish();
    return;
  }
  kelvo::Transform* self = transform();
  const kelvo::Vector3 here = self->position();
  const kelvo::Vector3 goal = target->position();
  mDisVec = kelvo::Vector3(here.x, here.y, start->position().z);
  mShadowDis = kelvo::Vector3::Distance(mDisVec, goal);
  // The aim point stands off from the target in proportion to the distance left, which bends the
  // path. For a goal at (0,2,0), mDirect -1 and heightFactor 0.3, a distance of 10 aims at
  // (0,-4,-3) and a distance of 1 at (0,1.4,-0.3).
  mTargetPos = kelvo::Vector3(goal.x, goal.y + mShadowDis * static_cast<float>(mDirect) * heightFactor * 2,
                              -mShadowDis * heightFactor);
  if (mTargetGO.alive()) mTargetGO->transform()->setPosition(mTargetPos);
  mTarget = (mTargetPos - here).normalized();
  const kelvo::Vector3 forward = self->forward();
  if (AngleBetween(forward, mTarget) != 0) {
    // The share of the launch distance already covered sets how hard the object turns. With
    // mPointDis 10, mShadowDis 9 and a 1.02, t is 0.1 * 1.02 * 3 = 0.306; at mShadowDis 6 it is
    // 1.224, clamped to 1, so the object faces the aim point at once. minAngleFactor keeps some
    // turning at launch, when the share is 0.
    const float closing = mPointDis > 0 ? (mPointDis - mShadowDis) / mPointDis : 1.0f;
    t = std::max(minAngleFactor, closing) * a * 3;
    FaceTowards(*self, SlerpDirection(forward, mTarget, std::clamp(t, 0.0f, 1.0f)));
  }
  // Speed grows per physics step, not per second: a startSpeed of 5 begins at 0.5, and with a at
  // 1.02 it is about 1.35 after 50 steps.
  mStartSpeed *= a;
  const kelvo::Vector3 next = here + self->forward() * (mStartSpeed * kelvo::Time::fixedDeltaTime());
  self->setPosition(next);
  const float d = kelvo::Vector3::Distance(goal, next);
  // A fast step may jump over the target: passing within the arrival
  // distance counts as arriving.
  const bool passed = SegmentDistance(here, next, goal) <= minDestroyDis;
  kelvo::Handle<TargetTrace> alive = handle<TargetTrace>();
  if ((d <= minNotifyDis || passed) && !mIsCallBack) {
    mIsCallBack = true;
    onFinish(1);
    // A listener may have destroyed this component or ended the flight, so both are checked before
    // members are used again.
    if (!alive.alive() || !flying_) return;
  }
  if (d <= minDestroyDis || passed) Finish();
}

void TargetTrace::Finish() {
  flying_ = false;
  kelvo::Handle<TargetTrace> alive = handle<TargetTrace>();
  onFinish(0);
  // onFinish(0) may destroy the component too; the local handle tells, without touching members
  // that are gone.
  if (!alive.alive()) return;
  gameObject()->SetActive(false);
  if (mIsAutoDestroy) Destroy(gameObject());
}

void TargetTrace::ReadFields(const kelvo::Fields& fields) {
  fields.Read("startSpeed", startSpeed);
  fields.Read("aSpeed", aSpeed);
  fields.Read("minNotifyDis", minNotifyDis);
  fields.Read("minDestroyDis", minDestroyDis);
  fields.Read("minAngleFactor", minAngleFactor);
  fields.Read("heightFactor", heightFactor);
}

// --- TestFollow -------------------------------------------------------------------

void TestFollow::setAim(kelvo::Transform* aim) {
  m_aim = aim != nullptr ? aim->handle<kelvo::Transform>() : kelvo::Handle<kelvo::Transform>();
  if (aim != nullptr) transform()->setPosition(aim->position());
}

void TestFollow::Follow() {
  kelvo::Transform* aim = m_aim.get();
  if (aim == nullptr) return;
  if (m_offset == kelvo::Vector3()) {
    transform()->setPosition(aim->position());
    return;
  }
  // The offset is added before the parent's transform, so the parent's rotation and scale act on
  // it: under a parent scaled by 2, an offset of (1,0,0) moves the object 2 world units.
  const kelvo::Vector3 local = aim->localPosition() + m_offset;
  kelvo::Transform* parent = aim->parent();
  // Without a parent the aim's local space is the world.
  transform()->setPosition(parent != nullptr ? parent->TransformPoint(local) : local);
}

void TestFollow::LateUpdate() { Follow(); }

void TestFollow::ReadFields(const kelvo::Fields& fields) {
  if (kelvo::GameObject* aim = fields.Ref("aim")) m_aim = aim->transform()->handle<kelvo::Transform>();
  fields.Read("offset", m_offset);
}

void RegisterMotionWidgets() {
  // TargetTrace stands for all three names, so a repeated call registers nothing twice.
  if (kelvo::ComponentRegistry::IsRegistered("TargetTrace")) return;
  kelvo::ComponentRegistry::Register<NumberLabelChange>("NumberLabelChange");
  kelvo::ComponentRegistry::Register<TargetTrace>("TargetTrace");
  kelvo::ComponentRegistry::Register<TestFollow>("TestFollow");
}
