/*
 * Moves the content of a clipped panel in answer to presses, drags, wheel turns and its own
 * momentum, and brings it back when it leaves the view. A press stops the motion, drags move the
 * content and build up momentum, and after the release LateUpdate lets it coast until it is slow
 * enough to stop and be corrected. Corrections and centring run on a single spring component on
 * the panel's object, which the next press disables. The scroll view's moves and the spring's both
 * go through MovePanel, so position and clip offset change together.
 */
#include "toolkit/UIScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/core/fields.h"
#include "engine/core/transform.h"
#include "engine/time/time.h"
#include "toolkit/UIMath.h"
#include "toolkit/UIPanel.h"
#include "toolkit/UISlider.h"

namespace kelvo::gui {
namespace {

constexpr float kStoppedMomentum = 0.01f;  // design pixels per 60th of a second
constexpr float kSpringDone = 0.05f;       // design pixels

// On one axis: how far to move content [min, max] into view [viewMin, viewMax].
float Constrain(float min, float max, float viewMin, float viewMax) {
  if (max - min > viewMax - viewMin) {  // larger: it must cover the view
    // Content 0..500 in a view of -100..100 leaves a gap at the low side; the result is -100,
    // which puts the content at -100..400.
    if (min > viewMin) return viewMin - min;
    if (max < viewMax) return viewMax - max;
    return 0.0f;
  }
  if (min < viewMin) return viewMin - min;  // smaller: it must stay inside
  if (max > viewMax) return viewMax - max;
  return 0.0f;
}

// Moves a panel's object and keeps its clip region where it was.
void MovePanel(GameObject* object, const Vector3& offset) {
  Transform* t = object->transform();
  t->setLocalPosition(t->localPosition() + offset);
  // An object without a panel moves all the same; there is just no clip offset to shift back.
  if (UIPanel* panel = object->GetComponent<UIPanel>()) {
    const Vector2 clip = panel->clipOffset();
    panel->setClipOffset(Vector2(clip.x - offset.x, clip.y - offset.y));
  }
}

}  // namespace

UIPanel* UIScrollView::panel() const { return GetComponent<UIPanel>(); }

Bounds UIScrollView::bounds() const { return CalculateRelativeWidgetBounds(transform(), transform()); }

Vector3 UIScrollView::ApplyMovement(Vector3 offset) const {
  if (movement == Movement::Horizontal) offset.y = 0.0f;
  if (movement == Movement::Vertical) offset.x = 0.0f;
  // A drag converted through world space can carry some depth; dropping it keeps the panel on its
  // plane.
  offset.z = 0.0f;
  return offset;
}

Vector3 UIScrollView::ConstrainOffset() const {
  const UIPanel* p = panel();
  const Bounds b = bounds();
  // Without a panel, content or clip region the answer is zero, which callers read as within
  // bounds.
  if (p == nullptr || b.empty || !p->hasRegion()) return {};
  // The region holds its centre in x and y and its size in z and w. The soft border is taken off
  // each side: a width of 400 with a softness of 10 leaves a half width of 190.
  const Vector4 region = p->finalClipRegion();
  const Vector2 soft = p->clipSoftness();
  const float halfW = std::max(0.0f, region.z / 2.0f - soft.x);
  const float halfH = std::max(0.0f, region.w / 2.0f - soft.y);
  return ApplyMovement(Vector3(Constrain(b.min.x, b.max.x, region.x - halfW, region.x + halfW),
                               Constrain(b.min.y, b.max.y, region.y - halfH, region.y + halfH), 0.0f));
}

bool UIScrollView::shouldMove() const {
  const UIPanel* p = panel();
  const Bounds b = bounds();
  // What cannot be measured counts as movable, so disableDragIfFits blocks a drag only when the
  // content is known to fit.
  if (p == nullptr || b.empty || !p->hasRegion()) return true;
  const Vector4 region = p->finalClipRegion();
  const Vector2 soft = p->clipSoftness();
  // The small margin keeps content that just fills the view from counting as larger through
  // rounding.
  const bool wide = b.size().x > region.z - 2 * soft.x + 0.001f;
  const bool tall = b.size().y > region.w - 2 * soft.y + 0.001f;
  if (movement == Movement::Horizontal) return wide;
  if (movement == Movement::Vertical) return tall;
  return wide || tall;
}

// Applies the offset as given: limiting it to the movement axes and to the bounds is left to the
// callers.
void UIScrollView::MoveRelative(const Vector3& offset) {
  MovePanel(gameObject(), offset);
  // A spring moves the panel without coming through here, so it raises no onContentGoToEnd, and
  // edge_ keeps its value until the next move of this kind.
  if (restrictWithinPanel) NoticeEdge();
}

// For content larger than the view, the correcting offset points away from the middle, towards the
// edge that came into view: a left edge pulled inwards needs a negative x, a top edge a positive
// y. Unrestricted movement reports only the axis with the larger offset, and y on a tie.
int UIScrollView::EdgeOf(const Vector3& constrain) const {
  if (constrain.sqrMagnitude() < 1e-6f) return 0;
  if (movement == Movement::Horizontal ||
      (movement == Movement::Unrestricted && std::abs(constrain.x) > std::abs(constrain.y)))
    return constrain.x < 0.0f ? kStartEdge : kEndEdge;
  return constrain.y > 0.0f ? kStartEdge : kEndEdge;
}

void UIScrollView::NoticeEdge() {
  const int edge = EdgeOf(ConstrainOffset());
  // Raised on a change to another edge only, so a drag that stays beyond one edge reports it once.
  // Coming back within bounds stores 0, after which the same edge can be reported again.
  if (edge != 0 && edge != edge_) onContentGoToEnd(edge);
  edge_ = edge;
}

bool UIScrollView::RestrictWithinBounds(bool instant) {
  const Vector3 offset = ConstrainOffset();
  if (offset.sqrMagnitude() < 1e-6f) return false;
  if (instant || dragEffect == DragEffect::None) {
    MoveRelative(offset);
    // Momentum left over would push the content out again in the next LateUpdate.
    momentum_ = Vector3();
  } else {
    SpringPanel::Begin(gameObject(), transform()->localPosition() + offset, 13.0f);
    onSpringDirection(EdgeOf(offset));
  }
  // With a spring, true means that the return has begun, not that the content is back already.
  return true;
}

Vector3 UIScrollView::LocalDelta(Vector2 screenDelta) const {
  Camera* camera = UICamera::currentCamera();
  UICamera::MouseOrTouch* touch = UICamera::currentTouch();
  // localPosition is measured in the parent's space, so the pointer's start and end points are
  // both converted into that space and subtracted. An object without a parent uses its own
  // transform, and without a camera the screen pixels are taken as they are.
  const Transform* space = transform()->parent() != nullptr ? transform()->parent() : transform();
  if (camera == nullptr) return Vector3(screenDelta.x, screenDelta.y, 0.0f);
  const Vector2 to = touch != nullptr ? touch->pos : Vector2(0, 0);
  const Vector2 from = to - screenDelta;
  const Vector3 a = space->InverseTransformPoint(camera->ScreenToWorldPoint(Vector3(from.x, from.y, 0)));
  const Vector3 b = space->InverseTransformPoint(camera->ScreenToWorldPoint(Vector3(to.x, to.y, 0)));
  return b - a;
}

void UIScrollView::Press(bool pressed) {
  if (!isActiveAndEnabled()) return;
  if (pressed) {
    pressed_ = true;
    dragStarted_ = false;
    momentum_ = Vector3();
    // A running spring would pull the content towards its old target against the pointer. It is
    // disabled, not removed, and SpringPanel::Begin enables it again.
    if (SpringPanel* spring = GetComponent<SpringPanel>()) spring->setEnabled(false);
    return;
  }
  const bool wasDragging = dragStarted_;
  pressed_ = false;
  dragStarted_ = false;
  // A release at rest is corrected now. With momentum left, the correction waits until LateUpdate
  // has brought the content to a stop.
  if (restrictWithinPanel && (dragEffect == DragEffect::None || momentum_.sqrMagnitude() < 1e-6f)) {
    RestrictWithinBounds(dragEffect == DragEffect::None);
  }
  moving_ = momentum_.sqrMagnitude() > 1e-6f;
  // Has to come after the steps above: UICenterOnChild answers by stopping the momentum and
  // retargeting the spring, and a later RestrictWithinBounds could replace that target.
  if (wasDragging) onDragFinished();
}

void UIScrollView::Drag(Vector2 screenDelta) {
  if (!isActiveAndEnabled() || !pressed_) return;
  if (disableDragIfFits && !shouldMove()) return;
  // The start is announced by the first drag and not by the press, so a plain tap raises neither
  // onDragStarted nor onDragFinished.
  if (!dragStarted_) {
    dragStarted_ = true;
    onDragStarted();
  }
  Vector3 offset = ApplyMovement(LocalDelta(screenDelta));
  // Past the bounds with a spring, the content follows at half the pace.
  if (restrictWithinPanel && dragEffect == DragEffect::MomentumAndSpring && ConstrainOffset().sqrMagnitude() > 1e-6f) {
    offset = offset * 0.5f;
  }
  MoveRelative(offset);
  if (dragEffect != DragEffect::None) {
    // With the default momentumAmount of 35, a step of 10 adds 10 * 0.35 * 0.67, about 2.3. Steps
    // add up for as long as the press lasts, because LateUpdate dampens only after the release.
    momentum_ = Vector3::Lerp(momentum_, momentum_ + offset * (0.01f * momentumAmount), 0.67f);
  }
  if (restrictWithinPanel && dragEffect == DragEffect::None) RestrictWithinBounds(true);
}

void UIScrollView::Scroll(float delta) {
  if (!isActiveAndEnabled() || delta == 0.0f) return;
  if (disableDragIfFits && !shouldMove()) return;
  const float step = delta * 20.0f;  // design pixels per notch
  // A delta of 1 moves horizontal content 20 to the right. The other movements, Unrestricted
  // included, move it 20 down.
  Vector3 offset = movement == Movement::Horizontal ? Vector3(step, 0, 0) : Vector3(0, -step, 0);
  MoveRelative(ApplyMovement(offset));
  if (restrictWithinPanel) RestrictWithinBounds(true);
}

void UIScrollView::LateUpdate() {
  if (pressed_ || !moving_) return;
  const float dt = static_cast<float>(Time::unscaledDeltaTime());
  // Momentum is counted per 60th of a second, so a momentum of 5 moves the content by 10 in a
  // frame of 1/30 second.
  MoveRelative(momentum_ * (dt * 60.0f));
  momentum_ = UIMath::SpringDampen(momentum_, dampenStrength, dt);
  onMomentumMove();
  const bool outside = restrictWithinPanel && ConstrainOffset().sqrMagnitude() > 1e-6f;
  // Outside the bounds with a spring effect, coasting ends below 1 already, so the spring takes
  // over without waiting for the last slow stretch.
  if (momentum_.magnitude() < kStoppedMomentum ||
      (outside && dragEffect == DragEffect::MomentumAndSpring && momentum_.magnitude() < 1.0f)) {
    momentum_ = Vector3();
    moving_ = false;
    if (restrictWithinPanel) RestrictWithinBounds(false);
    onStoppedMoving();
  }
}

void UIScrollView::ReadFields(const Fields& fields) {
  fields.ReadEnum("movement", kMovementNames, movement);
  fields.ReadEnum("dragEffect", kDragEffectNames, dragEffect);
  fields.Read("restrictWithinPanel", restrictWithinPanel);
  fields.Read("disableDragIfFits", disableDragIfFits);
  fields.Read("momentumAmount", momentumAmount);
  fields.Read("dampenStrength", dampenStrength);
}

UIScrollView* UIDragScrollView::scrollView() const {
  if (UIScrollView* given = scrollView_.get()) return given;
  // The view found here is not stored, so a change of parent takes effect with the next event.
  return GetComponentInParent<UIScrollView>();
}

void UIDragScrollView::setScrollView(UIScrollView* view) {
  scrollView_ = view != nullptr ? view->handle<UIScrollView>() : Handle<UIScrollView>();
}

void UIDragScrollView::OnPress(bool pressed) {
  // The view gets the press even if a slider on this object takes the drag afterwards. In that
  // case no Drag reaches the view, and its release raises no onDragFinished.
  if (UIScrollView* view = scrollView(); view != nullptr && isActiveAndEnabled()) view->Press(pressed);
}

void UIDragScrollView::OnDrag(Vector2 delta) {
  if (!isActiveAndEnabled()) return;
  // A slider that takes this gesture keeps it.
  if (UISlider* slider = GetComponent<UISlider>();
      slider != nullptr && slider->isActiveAndEnabled() && slider->DragVaild(delta)) {
    return;
  }
  if (UIScrollView* view = scrollView()) view->Drag(delta);
}

void UIDragScrollView::OnScroll(float delta) {
  if (UIScrollView* view = scrollView(); view != nullptr && isActiveAndEnabled()) view->Scroll(delta);
}

void UIDragScrollView::ReadFields(const Fields& fields) {
  if (GameObject* view = fields.Ref("scrollView")) {
    // A referenced object without a scroll view leaves the handle as it was.
    if (UIScrollView* component = view->GetComponent<UIScrollView>()) scrollView_ = component->handle<UIScrollView>();
  }
}

void UICenterOnChild::Start() {
  UIScrollView* view = GetComponentInParent<UIScrollView>();
  if (view == nullptr) {
    Log::Warning("UICenterOnChild \"" + gameObject()->name() + "\": no scroll view above it; nothing to centre in");
    return;
  }
  scrollView_ = view->handle<UIScrollView>();
  Handle<UICenterOnChild> self = handle<UICenterOnChild>();
  // The listener holds a handle instead of a bare pointer, because the view can outlive this
  // component.
  token_ = view->onDragFinished.Add([self] {
    if (self.alive() && self->isActiveAndEnabled()) self->Recenter();
  });
}

void UICenterOnChild::OnDestroy() {
  if (UIScrollView* view = scrollView_.get(); view != nullptr && token_ != 0) view->onDragFinished.Remove(token_);
  if (SpringPanel* spring = spring_.get(); spring != nullptr && springToken_ != 0)
    spring->onFinished.Remove(springToken_);
}

void UICenterOnChild::Recenter() {
  UIScrollView* view = scrollView_.get() != nullptr ? scrollView_.get() : GetComponentInParent<UIScrollView>();
  UIPanel* p = view != nullptr ? view->panel() : nullptr;
  if (p == nullptr) return;
  const Rect clip = p->worldClipRect();
  const Vector3 middle(clip.center().x, clip.center().y, 0.0f);
  Transform* nearest = nullptr;
  float best = 0.0f;
  for (int i = 0; i < transform()->childCount(); ++i) {
    Transform* child = transform()->GetChild(i);
    if (!child->gameObject()->activeInHierarchy()) continue;
    Vector3 at = child->position();
    // The middle has z = 0 as well, so depth has no say in which child is nearest.
    at.z = 0.0f;
    const float distance = Vector3::Distance(at, middle);
    // The strict comparison lets the earlier child win a tie.
    if (nearest == nullptr || distance < best) {
      nearest = child;
      best = distance;
    }
  }
  if (nearest != nullptr) CenterOn(nearest);
}

void UICenterOnChild::CenterOn(Transform* target) {
  UIScrollView* view = scrollView_.get() != nullptr ? scrollView_.get() : GetComponentInParent<UIScrollView>();
  UIPanel* p = view != nullptr ? view->panel() : nullptr;
  if (p == nullptr || target == nullptr) return;
  const Vector4 region = p->finalClipRegion();
  const Vector3 local = p->transform()->InverseTransformPoint(target->position());
  // How far the target lies from the middle of the clip region, in the panel's space. A target at
  // x = 300 with the region centred on 100 gives 200, and the spring's goal is the present
  // position minus 200.
  Vector3 offset(local.x - region.x, local.y - region.y, 0.0f);
  if (view->movement == UIScrollView::Movement::Horizontal) offset.y = 0.0f;
  if (view->movement == UIScrollView::Movement::Vertical) offset.x = 0.0f;
  // Momentum still running would move the panel against the spring.
  view->StopMomentum();
  SpringPanel* spring = SpringPanel::Begin(p->gameObject(), p->transform()->localPosition() - offset, springStrength);
  // Begin reuses the object's spring, so repeated centring normally finds its listener in place.
  // Only a different spring needs a new one, and the old spring then loses its own.
  if (spring != nullptr && spring != spring_.get()) {
    if (SpringPanel* old = spring_.get(); old != nullptr && springToken_ != 0) old->onFinished.Remove(springToken_);
    spring_ = spring->handle<SpringPanel>();
    Handle<UICenterOnChild> self = handle<UICenterOnChild>();
    springToken_ = spring->onFinished.Add([self] {
      // Returns to bounds use this same spring; once a centring has arrived, the flag keeps their
      // finish from being reported as another.
      if (!self.alive() || !self->centering_) return;
      // Cleared before the notice, so a listener that starts another centring does not lose its
      // flag.
      self->centering_ = false;
      self->onFinished();
    });
  }
  centering_ = spring != nullptr;
  centered_ = target->gameObject()->handle<GameObject>();
  onCenter(target->gameObject());
}

void UICenterOnChild::ReadFields(const Fields& fields) { fields.Read("springStrength", springStrength); }

SpringPanel* SpringPanel::Begin(GameObject* object, const Vector3& position, float strength) {
  if (object == nullptr) return nullptr;
  // One spring per object: a second call redirects the running one and keeps its listeners, where
  // two springs would pull against each other.
  SpringPanel* spring = object->GetComponent<SpringPanel>();
  if (spring == nullptr) spring = object->AddComponent<SpringPanel>();
  spring->target = position;
  spring->strength = strength;
  spring->setEnabled(true);
  return spring;
}

void SpringPanel::Update() {
  const float dt = static_cast<float>(Time::unscaledDeltaTime());
  const Vector3 before = transform()->localPosition();
  Vector3 after = UIMath::SpringLerp(before, target, strength, dt);
  const bool done = Vector3::Distance(after, target) < kSpringDone;
  // Landing exactly on the target leaves no remainder of up to 0.05 behind.
  if (done) after = target;
  MovePanel(gameObject(), after - before);
  if (done) {
    // Disabled before the notice, so a listener that calls Begin again does not have its new
    // spring switched off.
    setEnabled(false);
    onFinished();
  }
}

}  // namespace kelvo::gui
