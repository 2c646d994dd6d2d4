#pragma once
// Layout helpers: the bounds of the widgets under an object, measured in
// another object's local space (design pixels).

#include "engine/core/transform.h"
#include "engine/math/vector3.h"

namespace kelvo::gui {

struct Bounds {
  Vector3 min;
  Vector3 max;
  bool empty = true;
  Vector3 size() const { return max - min; }
  Vector3 center() const { return (min + max) * 0.5f; }
  void Encapsulate(const Vector3& point);
};

// Corners of every enabled widget on `content` and below it, in the local
// space of `relativeTo`; empty when there is none. Inactive objects count
// only with includeInactive.
Bounds CalculateRelativeWidgetBounds(const Transform* relativeTo, const Transform* content,
                                     bool includeInactive = false);

}  // namespace kelvo::gui
