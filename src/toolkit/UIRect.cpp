/*
 * Walks up the hierarchy for the nearest enabled rect, multiplies alphas along that chain and
 * carries local corners into world space. Disabled rects are passed over, so their alpha does not
 * count.
 */
#include "toolkit/UIRect.h"

#include "engine/core/transform.h"

namespace kelvo::gui {

UIRect* UIRect::parentRect() const {
  // Walked without a list of the components: every drawn widget asks this every frame.
  for (Transform* t = transform()->parent(); t != nullptr; t = t->parent()) {
    for (const auto& component : t->gameObject()->components()) {
      auto* rect = dynamic_cast<UIRect*>(component.get());
      if (rect != nullptr && rect->enabled()) return rect;
    }
  }
  return nullptr;
}

float UIRect::finalAlpha() const {
  float result = alpha();
  // Each step restarts from the rect just found, so of several on one object only the first
  // enabled one contributes.
  for (const UIRect* above = parentRect(); above != nullptr; above = above->parentRect()) {
    result *= above->alpha();
  }
  return result;
}

std::array<Vector3, 4> UIRect::worldCorners() const {
  std::array<Vector3, 4> corners = localCorners();
  const Matrix4x4 toWorld = transform()->localToWorldMatrix();
  for (Vector3& corner : corners) corner = toWorld.MultiplyPoint3x4(corner);
  return corners;
}

}  // namespace kelvo::gui
