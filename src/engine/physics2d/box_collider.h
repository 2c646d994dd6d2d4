#pragma once
// BoxCollider: a box on an object's local plane (centre and size, local
// units) that pointer rays and overlap queries hit. Only the 2D footprint
// counts (x and y); z is ignored. Physics2D::OverlapPoint lists the enabled
// colliders on active objects whose box contains a world point.
//
// Triggers: once Physics2D::Install ran (it fills the frame's "2D triggers"
// system), every frame start compares which
// trigger colliders overlap (world bounds) with the frame before and tells
// the TriggerReceiver components on both objects: OnTriggerEnter2D when a
// pair starts overlapping, OnTriggerExit2D when it stops (also when one of
// them is disabled or destroyed). Main thread.

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/vector3.h"

namespace kelvo {

class BoxCollider : public Cloneable<BoxCollider> {
 public:
  BoxCollider() = default;
  BoxCollider(const BoxCollider&) = default;

  const Vector3& center() const { return center_; }
  void setCenter(const Vector3& center) { center_ = center; }
  const Vector3& size() const { return size_; }
  void setSize(const Vector3& size) { size_ = size; }
  bool isTrigger() const { return isTrigger_; }
  void setIsTrigger(bool trigger) { isTrigger_ = trigger; }

  // Whether a world point lies inside the box (edges included).
  bool ContainsWorldPoint(const Vector3& world) const;
  // Whether the two boxes' world footprints overlap (axis-aligned bounds).
  bool Overlaps(const BoxCollider& other) const;

  static std::vector<BoxCollider*> all();
  void ReadFields(const Fields& fields) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  Vector3 center_;
  Vector3 size_{1, 1, 0};
  bool isTrigger_ = true;
};

// The same collider under the name that says it is flat: a game that asks
// for a "BoxCollider2D" gets one, and a look-up of "BoxCollider" finds it
// too.
class BoxCollider2D : public Cloneable<BoxCollider2D, BoxCollider> {};

// Implemented by components that want trigger notices.
class TriggerReceiver {
 public:
  virtual ~TriggerReceiver() = default;
  virtual void OnTriggerEnter2D(BoxCollider* other) {}
  virtual void OnTriggerExit2D(BoxCollider* other) {}
};

class Physics2D {
 public:
  // Hooks the trigger pass into the frame start (idempotent).
  static void Install();
  // One trigger pass now (the frame start calls it once installed).
  static void UpdateTriggers();
  // Forgets the overlaps seen so far (a fresh run).
  static void ResetTriggers();
  // Colliders containing `world` on layers in `layerMask`.
  static std::vector<BoxCollider*> OverlapPoint(const Vector3& world, std::uint32_t layerMask = 0xFFFFFFFFu);
};

}  // namespace kelvo
