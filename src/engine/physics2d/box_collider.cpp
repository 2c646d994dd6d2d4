/*
 * Answers point and overlap queries for box colliders and sends trigger notices. Enabling and
 * disabling maintain a shared list of handles; BoxCollider::all filters it, and both OverlapPoint
 * and the trigger pass start from that result. The pass compares the pairs overlapping now with
 * those kept from the pass before, and sends exits before enters. Points are tested in the box's
 * local space, but two boxes are compared by world-aligned bounds, so rotated boxes can overlap
 * here without touching.
 */
#include "engine/physics2d/box_collider.h"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include "engine/core/fields.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"

namespace kelvo {
namespace {

// A function-local static is built on first use, so the list is ready whatever the initialisation
// order of other globals.
std::vector<Handle<BoxCollider>>& colliders() {
  static std::vector<Handle<BoxCollider>> list;
  return list;
}

struct Bounds {
  float x0, y0, x1, y1;
};

// All four corners are needed because under rotation any of them can be the extreme one. A unit
// square turned by 45 degrees gets bounds about 1.41 wide.
Bounds WorldBounds(const BoxCollider& box) {
  const Vector3 c = box.center();
  const Vector3 h = box.size() * 0.5f;
  const std::array<Vector3, 4> corners{Vector3(c.x - h.x, c.y - h.y, 0), Vector3(c.x - h.x, c.y + h.y, 0),
                                       Vector3(c.x + h.x, c.y + h.y, 0), Vector3(c.x + h.x, c.y - h.y, 0)};
  // Starts inside out, so the first corner replaces all four values.
  Bounds b{1e30f, 1e30f, -1e30f, -1e30f};
  for (const Vector3& corner : corners) {
    const Vector3 w = box.transform()->TransformPoint(corner);
    b.x0 = std::min(b.x0, w.x);
    b.y0 = std::min(b.y0, w.y);
    b.x1 = std::max(b.x1, w.x);
    b.y1 = std::max(b.y1, w.y);
  }
  return b;
}

}  // namespace

bool BoxCollider::ContainsWorldPoint(const Vector3& world) const {
  const Vector3 local = transform()->InverseTransformPoint(world);
  const Vector3 h = size_ * 0.5f;
  return local.x >= center_.x - h.x && local.x <= center_.x + h.x && local.y >= center_.y - h.y &&
         local.y <= center_.y + h.y;
}

bool BoxCollider::Overlaps(const BoxCollider& other) const {
  const Bounds a = WorldBounds(*this);
  const Bounds b = WorldBounds(other);
  // Strict comparisons: boxes that only share an edge do not overlap, whereas ContainsWorldPoint
  // counts edges as inside.
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

void BoxCollider::OnEnable() { colliders().push_back(handle<BoxCollider>()); }

void BoxCollider::OnDisable() {
  auto& list = colliders();
  // Also sweeps out handles whose collider is gone, testing alive() before get().
  list.erase(std::remove_if(list.begin(), list.end(),
                            [this](const Handle<BoxCollider>& h) { return !h.alive() || h.get() == this; }),
             list.end());
}

std::vector<BoxCollider*> BoxCollider::all() {
  std::vector<BoxCollider*> out;
  for (const auto& collider : colliders()) {
    if (collider.alive() && collider->isActiveAndEnabled()) out.push_back(collider.get());
  }
  return out;
}

std::vector<BoxCollider*> Physics2D::OverlapPoint(const Vector3& world, std::uint32_t layerMask) {
  std::vector<BoxCollider*> out;
  for (BoxCollider* collider : BoxCollider::all()) {
    const int layer = collider->gameObject()->layer();
    // The range check must come first, since shifting by a negative or too large count is
    // undefined. Layer 3 tests mask bit 8.
    if (layer < 0 || layer > 31 || (layerMask & (1u << layer)) == 0) continue;
    if (collider->ContainsWorldPoint(world)) out.push_back(collider);
  }
  return out;
}

void BoxCollider::ReadFields(const Fields& fields) {
  fields.Read("center", center_);
  fields.Read("size", size_);
  fields.Read("isTrigger", isTrigger_);
}

}  // namespace kelvo

namespace kelvo {
namespace {

using Pair = std::pair<Handle<BoxCollider>, Handle<BoxCollider>>;

struct TriggerState {
  std::vector<Pair> touching;
};

TriggerState& triggers() {
  static TriggerState state;
  return state;
}

// Receivers are collected as handles before any is called, because a callback may change the
// component list or destroy a later receiver. On exit `other` can be null, when the partner has
// been destroyed.
void Tell(BoxCollider* self, BoxCollider* other, bool enter) {
  if (self == nullptr) return;
  std::vector<Handle<Component>> receivers;
  for (const auto& component : self->gameObject()->components()) {
    if (dynamic_cast<TriggerReceiver*>(component.get()) != nullptr) receivers.push_back(component->handle<Component>());
  }
  for (const auto& receiver : receivers) {
    auto* r = dynamic_cast<TriggerReceiver*>(receiver.get());
    if (r == nullptr) continue;
    if (enter)
      r->OnTriggerEnter2D(other);
    else
      r->OnTriggerExit2D(other);
  }
}

// Order within a pair is ignored: a collider that is disabled and enabled again moves to the end
// of the list, which can swap the two.
bool Contains(const std::vector<Pair>& pairs, const BoxCollider* a, const BoxCollider* b) {
  for (const Pair& p : pairs) {
    if ((p.first.get() == a && p.second.get() == b) || (p.first.get() == b && p.second.get() == a)) return true;
  }
  return false;
}

}  // namespace

void Physics2D::Install() { Player::SetFrameSystem(FrameSystem::Physics2D, &Physics2D::UpdateTriggers); }

// Sends no exit notices; pairs that still overlap are reported as entering again by the next pass.
void Physics2D::ResetTriggers() { triggers().touching.clear(); }

void Physics2D::UpdateTriggers() {
  std::vector<BoxCollider*> live;
  for (BoxCollider* collider : BoxCollider::all()) {
    if (collider->isTrigger()) live.push_back(collider);
  }
  std::vector<Pair> now;
  for (std::size_t i = 0; i < live.size(); ++i) {
    // Starting at i + 1 visits each pair once and never pairs a collider with itself: 100 triggers
    // make 4950 pairs. Colliders on the same object are skipped.
    for (std::size_t j = i + 1; j < live.size(); ++j) {
      if (live[i]->gameObject() != live[j]->gameObject() && live[i]->Overlaps(*live[j])) {
        now.emplace_back(live[i]->handle<BoxCollider>(), live[j]->handle<BoxCollider>());
      }
    }
  }
  // The stored state is replaced before any callback runs, and the loops below use local lists, so
  // a callback that resets the triggers does not disturb them.
  const std::vector<Pair> before = std::move(triggers().touching);
  triggers().touching = now;
  for (const Pair& p : before) {
    BoxCollider* a = p.first.get();
    BoxCollider* b = p.second.get();
    const bool stillLive = a != nullptr && b != nullptr && a->isActiveAndEnabled() && b->isActiveAndEnabled();
    // A pair also ends when either collider stops being a trigger, because `now` is built from
    // triggers only.
    if (stillLive && Contains(now, a, b)) continue;
    Tell(a, b, false);
    Tell(b, a, false);
  }
  for (const Pair& p : now) {
    if (Contains(before, p.first.get(), p.second.get())) continue;
    Tell(p.first.get(), p.second.get(), true);
    Tell(p.second.get(), p.first.get(), true);
  }
}

}  // namespace kelvo
