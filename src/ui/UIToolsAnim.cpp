// UITools: the operations on skeletal animations, particles and counting
// labels.
#include "engine/anim/skeleton_animation.h"
#include "engine/render/particle_system.h"
#include "ui/MotionWidgets.h"
#include "ui/UITools.h"

namespace {

kelvo::SkeletonAnimation* SkeletonOf(kelvo::Object* obj) {
  kelvo::GameObject* object = UITools::GetGameObject(obj);
  return object != nullptr ? object->GetComponent<kelvo::SkeletonAnimation>() : nullptr;
}

}  // namespace

std::shared_ptr<kelvo::TrackEntry> UITools::PlaySpineAnim(kelvo::Object* obj, int trackIndex,
                                                          const std::string& animationName, bool loop) {
  kelvo::SkeletonAnimation* skeleton = SkeletonOf(obj);
  return skeleton != nullptr ? skeleton->SetAnimation(trackIndex, animationName, loop) : nullptr;
}

std::shared_ptr<kelvo::TrackEntry> UITools::AddSpineAnim(kelvo::Object* obj, int trackIndex,
                                                         const std::string& animName, bool loop, float delay) {
  kelvo::SkeletonAnimation* skeleton = SkeletonOf(obj);
  return skeleton != nullptr ? skeleton->AddAnimation(trackIndex, animName, loop, delay) : nullptr;
}

void UITools::StopSpineAnim(kelvo::Object* obj, int trackIndex, float mixDuration) {
  kelvo::SkeletonAnimation* skeleton = SkeletonOf(obj);
  if (skeleton != nullptr && skeleton->state() != nullptr)
    skeleton->state()->SetEmptyAnimation(trackIndex, mixDuration);
}

float UITools::SpineAnimTime(const std::shared_ptr<kelvo::TrackEntry>& entry) {
  return entry ? entry->animationEnd() : 0.0f;
}

std::string UITools::GetSpineAnimName(kelvo::Object* obj) {
  kelvo::SkeletonAnimation* skeleton = SkeletonOf(obj);
  return skeleton != nullptr ? skeleton->currentAnimationName() : std::string();
}

void UITools::SetParticleStartColor(kelvo::ParticleSystem* ps, const kelvo::Color& color) {
  if (ps != nullptr) ps->main.startColor = color;
}

void UITools::NumLabelChange(kelvo::Object* obj, int num, float time) {
  kelvo::GameObject* object = GetGameObject(obj);
  if (object == nullptr) return;
  NumberLabelChange* counter = nullptr;
  for (NumberLabelChange* candidate : object->GetComponents<NumberLabelChange>()) {
    if (!candidate->finished()) {
      counter = candidate;
      break;
    }
  }
  // One that finished is removed at the end of this frame: a fresh one takes
  // the new count.
  if (counter == nullptr) counter = object->AddComponent<NumberLabelChange>();
  counter->ChangeNum(num, time);
}
