#pragma once
// Small motion components of the screens.
// * NumberLabelChange: the label of its object counts from the number it
//   shows to a new one over a time (scaled), then shows it exactly and the
//   component removes itself; StopChange keeps the number shown.
// * TargetTrace: flies its object from a start to a target on a homing
//   curve in physics steps; onFinish(1) when it comes near, onFinish(0) when
//   it arrives (also when a step passes the target, or when the start or
//   the target object is gone), then it is deactivated (destroyed when
//   asked). Script listeners of "OnTraceAnimFinish" join onFinish.
// * TestFollow: keeps its object on another one (aim), optionally offset in
//   the aim's parent's axes; an aim without a parent takes the offset in
//   world axes.
// Main thread.

#include <string>

#include "engine/core/component.h"
#include "engine/delegate/multicast.h"
#include "engine/math/vector3.h"

namespace kelvo::gui {
class UILabel;
}

class NumberLabelChange : public kelvo::Cloneable<NumberLabelChange> {
 public:
  // False (with an error line) when the label's text is not a whole number;
  // ignored when time <= 0 or there is no label.
  bool ChangeNum(int num, float time);
  void StopChange();
  // Counting ended and the component is going away this frame.
  bool finished() const { return finished_; }

  kelvo::Handle<kelvo::gui::UILabel> numLabel;
  bool isChanging = false;
  float time = 0;
  float passedTime = 0;
  int from = 0;
  int to = 0;

 protected:
  void Update() override;

 private:
  bool finished_ = false;
};

class TargetTrace : public kelvo::Cloneable<TargetTrace> {
 public:
  TargetTrace() = default;
  TargetTrace(const TargetTrace& other);

  void Trace(kelvo::Transform* _startTF, kelvo::Transform* _animTF, bool isAutoDestroy);

  float startSpeed = 5;
  float aSpeed = 1.02f;
  float minNotifyDis = 0.12f;
  float minDestroyDis = 0.1f;
  float minAngleFactor = 0.005f;
  float heightFactor = 0.3f;
  kelvo::Multicast<int> onFinish;

  kelvo::Handle<kelvo::Transform> startTF;
  kelvo::Handle<kelvo::Transform> animTF;
  float mPointDis = 0;
  float mStartSpeed = 0;
  kelvo::Handle<kelvo::GameObject> mTargetGO;
  kelvo::Vector3 mTargetPos;
  int mDirect = 1;
  bool mIsCallBack = false;
  bool mIsAutoDestroy = false;
  kelvo::Vector3 mDisVec;
  kelvo::Vector3 mTarget;
  float mShadowDis = 0;
  float t = 0;
  float a = 1.02f;

  void ReadFields(const kelvo::Fields& fields) override;

 protected:
  void Awake() override;
  void FixedUpdate() override;
  void OnDestroy() override;

 private:
  void Finish();
  bool flying_ = false;
};

class TestFollow : public kelvo::Cloneable<TestFollow> {
 public:
  kelvo::Transform* aim() const { return m_aim.get(); }
  void setAim(kelvo::Transform* aim);
  const kelvo::Vector3& offset() const { return m_offset; }
  void setOffset(const kelvo::Vector3& offset) { m_offset = offset; }

  kelvo::Handle<kelvo::Transform> m_aim;
  kelvo::Vector3 m_offset;

  void ReadFields(const kelvo::Fields& fields) override;

 protected:
  void LateUpdate() override;

 private:
  void Follow();
};

void RegisterMotionWidgets();
