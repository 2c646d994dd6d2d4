#pragma once
// UIScrollView: drags the content of a clipping panel. It sits on the
// panel's object; moving the content moves the panel's object and shifts
// its clip offset back by the same amount, so the clip region stays on
// screen while the widgets move (panels raise onClipMove). Widgets with a
// UIDragScrollView pass their presses, drags and wheel turns here.
// * Movement is limited to its axes (Horizontal, Vertical, Unrestricted).
// * Momentum (dragEffect Momentum or MomentumAndSpring): after the release
//   the content goes on moving and slows down (dampenStrength per second).
// * Bounds (restrictWithinPanel): content bigger than the view must cover
//   it, smaller content must stay inside it; when a drag or the momentum
//   ends outside, the content springs back (SpringPanel; at once with
//   dragEffect None).
// * Notices beside the drag ones: onMomentumMove after every step the
//   momentum moves the content; onContentGoToEnd when a move brings an edge
//   of the content into the view (it was covering the view before), and
//   onSpringDirection when a spring starts to bring the content back, both
//   with the edge's direction: 1 the start (top or left edge), -1 the end.
// Main thread.

#include "engine/core/component.h"
#include "engine/core/enum_names.h"
#include "engine/delegate/multicast.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "toolkit/UICamera.h"
#include "toolkit/UILayout.h"

namespace kelvo::gui {

class UIPanel;
class SpringPanel;

class UIScrollView : public Cloneable<UIScrollView> {
 public:
  enum class Movement { Horizontal, Vertical, Unrestricted };
  enum class DragEffect { None, Momentum, MomentumAndSpring };
  // The names templates and scripts use.
  static constexpr auto kMovementNames = DescribeEnum<Movement>({{"Horizontal", Movement::Horizontal},
                                                                 {"Vertical", Movement::Vertical},
                                                                 {"Unrestricted", Movement::Unrestricted}});
  static constexpr auto kDragEffectNames =
      DescribeEnum<DragEffect>({{"None", DragEffect::None},
                                {"Momentum", DragEffect::Momentum},
                                {"MomentumAndSpring", DragEffect::MomentumAndSpring}});

  UIScrollView() = default;
  UIScrollView(const UIScrollView& other)
      : Cloneable<UIScrollView>(other),
        movement(other.movement),
        dragEffect(other.dragEffect),
        restrictWithinPanel(other.restrictWithinPanel),
        disableDragIfFits(other.disableDragIfFits),
        momentumAmount(other.momentumAmount),
        dampenStrength(other.dampenStrength) {}

  Movement movement = Movement::Horizontal;
  DragEffect dragEffect = DragEffect::MomentumAndSpring;
  bool restrictWithinPanel = true;
  bool disableDragIfFits = false;
  float momentumAmount = 35.0f;
  float dampenStrength = 9.0f;
  Multicast<> onDragStarted, onDragFinished, onStoppedMoving;
  Multicast<> onMomentumMove;
  Multicast<int> onSpringDirection, onContentGoToEnd;
  static constexpr int kStartEdge = 1;
  static constexpr int kEndEdge = -1;

  UIPanel* panel() const;
  // The content's widgets in the panel's local space (virtual: a long list
  // measures its content once).
  virtual Bounds bounds() const;
  bool isDragging() const { return pressed_ && dragStarted_; }
  const Vector3& currentMomentum() const { return momentum_; }
  void StopMomentum() {
    momentum_ = Vector3();
    moving_ = false;
  }
  // Whether the content is larger than the view along a movement axis.
  bool shouldMove() const;

  // Input (from UIDragScrollView or code): press state, a pointer drag in
  // screen pixels, a wheel turn.
  void Press(bool pressed);
  void Drag(Vector2 screenDelta);
  void Scroll(float delta);

  // Moves the content by a local offset (design pixels).
  void MoveRelative(const Vector3& offset);
  // The offset that brings the content back within the view (zero inside).
  Vector3 ConstrainOffset() const;
  // Brings the content back: at once or by a spring. False when already in.
  bool RestrictWithinBounds(bool instant);
  void ReadFields(const Fields& fields) override;

 protected:
  void LateUpdate() override;

 private:
  Vector3 LocalDelta(Vector2 screenDelta) const;
  Vector3 ApplyMovement(Vector3 offset) const;
  // The edge the constraining offset points back from (0: within bounds).
  int EdgeOf(const Vector3& constrain) const;
  void NoticeEdge();

  bool pressed_ = false;
  bool dragStarted_ = false;
  bool moving_ = false;
  Vector3 momentum_;
  int edge_ = 0;  // the edge last seen in the view
};

// Passes presses, drags and wheel turns on its object to a scroll view (the
// one given, else the nearest above it). A drag that a slider on the same
// object accepts (its gesture is valid) stays with the slider.
class UIDragScrollView : public Cloneable<UIDragScrollView>, public UIEventReceiver {
 public:
  UIDragScrollView() = default;
  UIDragScrollView(const UIDragScrollView& other) : Cloneable<UIDragScrollView>(other), UIEventReceiver(other) {}

  UIScrollView* scrollView() const;
  void setScrollView(UIScrollView* view);

  void OnPress(bool pressed) override;
  void OnDrag(Vector2 delta) override;
  void OnScroll(float delta) override;
  void ReadFields(const Fields& fields) override;

 private:
  Handle<UIScrollView> scrollView_;
};

// Centres the child of its object (a grid or table inside a scroll view)
// that is nearest to the middle of the view, with a spring, whenever a drag
// of the view ends; CenterOn centres a given child. onCenter names the child;
// onFinished follows when the centring spring has arrived.
class UICenterOnChild : public Cloneable<UICenterOnChild> {
 public:
  UICenterOnChild() = default;
  UICenterOnChild(const UICenterOnChild& other)
      : Cloneable<UICenterOnChild>(other), springStrength(other.springStrength) {}

  float springStrength = 8.0f;
  Multicast<GameObject*> onCenter;
  Multicast<> onFinished;
  GameObject* centeredObject() const { return centered_.get(); }

  void Recenter();
  void CenterOn(Transform* target);
  void ReadFields(const Fields& fields) override;

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  Handle<UIScrollView> scrollView_;
  Handle<GameObject> centered_;
  Multicast<>::Token token_ = 0;
  Handle<SpringPanel> spring_;
  Multicast<>::Token springToken_ = 0;
  bool centering_ = false;  // a CenterOn spring has not arrived yet
};

// Moves a panel's object to a target local position with a spring, keeping
// its clip region in place (like a scroll view's own moves).
class SpringPanel : public Cloneable<SpringPanel> {
 public:
  SpringPanel() = default;
  SpringPanel(const SpringPanel&) = default;

  Vector3 target;
  float strength = 10.0f;
  Multicast<> onFinished;

  // Starts (or retargets) the spring on `object`; returns it.
  static SpringPanel* Begin(GameObject* object, const Vector3& position, float strength);

 protected:
  void Update() override;
};

}  // namespace kelvo::gui
