#pragma once
// UIRect: what widgets and panels share: an alpha that children inherit and
// four corners in local and world space. `finalAlpha` is the product of this
// rect's own alpha and the final alpha of the nearest UIRect above it (so a
// panel at 0.5 with a widget at 0.5 draws the widget at 0.25). Main thread.

#include <array>

#include "engine/core/component.h"
#include "engine/math/vector3.h"
#include "engine/math/vector4.h"

namespace kelvo::gui {

// Four floats: a clip region (centre x, centre y, width, height) or a
// rectangle's edges (left, bottom, right, top). The engine's own type, so
// shader parameters and clip regions pass between the two unchanged.
using Vector4 = kelvo::Vector4;

class UIRect : public Behaviour {
 public:
  // This rect's own alpha (a widget's colour alpha, a panel's alpha).
  virtual float alpha() const = 0;
  virtual void setAlpha(float value) = 0;
  // Own alpha times every UIRect above it.
  virtual float finalAlpha() const;

  // The nearest enabled UIRect on an ancestor object (not this object), or null.
  UIRect* parentRect() const;

  // Corners bottom-left, top-left, top-right, bottom-right.
  virtual std::array<Vector3, 4> localCorners() const = 0;
  std::array<Vector3, 4> worldCorners() const;

 protected:
  UIRect() = default;
  UIRect(const UIRect&) = default;
};

}  // namespace kelvo::gui
