#include "engine/physics2d/box_collider.h"

#include <algorithm>
#include <array>

#include "engine/core/fields.h"
#include "engine/core/transform.h"

namespace kelvo {
namespace {

std::vector<Handle<BoxCollider>>& colliders() {
  static std::vector<Handle<BoxCollider>> list;
  return list;
}

struct Bounds {
  float x0, y0, x1, y1;
};

Bounds WorldBounds(const BoxCollider& box) {
  const Vector3 c = box.center();
  const Vector3 h = box.size() * 0.5f;
  const std::array<Vector3, 4> corners{Vector3(c.x - h.x, c.y - h.y, 0), Vector3(c.x - h.x, c.y + h.y, 0),
                                       Vector3(c.x + h.x, c.y + h.y, 0), Vector3(c.x + h.x, c.y - h.y, 0)};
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
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

void BoxCollider::OnEnable() { colliders().push_back(handle<BoxCollider>()); }

void BoxCollider::OnDisable() {
  auto& list = colliders();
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
