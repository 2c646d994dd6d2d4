#pragma once
// ScreenCornerAnchor: keeps its object at a corner (or edge middle) of the
// screen, `offset` design pixels inwards, whatever the screen's aspect: the
// UI root fits the design rectangle into the screen, so on a screen of
// another shape the design rectangle's corner is not the screen's. Placed
// every late update from the enclosing UIRoot's visible area; without a UI
// root above it, it does nothing. Pair it with a widget pivot on the same
// corner so the widget grows inwards. Main thread.
//
// Template fields: "corner" (a pivot name: "BottomRight", "TopLeft", ...),
// "offset" ([x, y], inwards from the corner).

#include "engine/core/component.h"
#include "engine/math/vector2.h"
#include "toolkit/UIWidget.h"

class ScreenCornerAnchor : public kelvo::Cloneable<ScreenCornerAnchor> {
 public:
  ScreenCornerAnchor() = default;
  ScreenCornerAnchor(const ScreenCornerAnchor&) = default;

  kelvo::gui::UIWidget::Pivot corner = kelvo::gui::UIWidget::Pivot::BottomRight;
  kelvo::Vector2 offset{0, 0};

  // Moves the object now (also done every late update).
  void Place();
  void ReadFields(const kelvo::Fields& fields) override;

 protected:
  void Start() override { Place(); }
  void LateUpdate() override { Place(); }
};
