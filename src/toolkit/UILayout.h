#pragma once
// Layout helpers: the bounds of the widgets under an object, measured in
// another object's local space (design pixels); the children a grid or
// table places and the fields the two share.

#include <string>
#include <vector>

#include "engine/core/fields.h"
#include "engine/core/transform.h"
#include "engine/math/vector3.h"
#include "toolkit/UIWidget.h"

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

// The children of `parent` a layout places, in sibling order: inactive ones
// left out with hideInactive, sorted by name (stable) with sortByName.
std::vector<Transform*> LayoutChildren(const Transform* parent, bool hideInactive, bool sortByName);

// Reads the "sorting" (the layout's kSortingNames) and "pivot" fields a grid
// and a table share; an unknown name warns and leaves the value.
void ReadPivotField(const Fields& fields, UIWidget::Pivot& pivot);
template <class Layout>
void ReadSortingAndPivot(const Fields& fields, Layout& layout) {
  fields.ReadEnum("sorting", Layout::kSortingNames, layout.sorting);
  ReadPivotField(fields, layout.pivot);
}

}  // namespace kelvo::gui
