/*
 * Gathers what layouts need to know about a hierarchy: the box around its widgets and the ordered
 * list of children to place.
 */
#include "toolkit/UILayout.h"

#include <algorithm>

#include "toolkit/UIWidget.h"

namespace kelvo::gui {

void Bounds::Encapsulate(const Vector3& point) {
  // The first point sets both corners, so the initial min and max never stretch the box.
  if (empty) {
    min = max = point;
    empty = false;
    return;
  }
  min = Vector3(std::min(min.x, point.x), std::min(min.y, point.y), std::min(min.z, point.z));
  max = Vector3(std::max(max.x, point.x), std::max(max.y, point.y), std::max(max.z, point.z));
}

Bounds CalculateRelativeWidgetBounds(const Transform* relativeTo, const Transform* content, bool includeInactive) {
  Bounds bounds;
  if (relativeTo == nullptr || content == nullptr) return bounds;
  for (const UIWidget* widget : content->gameObject()->GetComponentsInChildren<UIWidget>(includeInactive)) {
    if (!widget->enabled()) continue;
    // Corners are converted before they are merged, so the box is aligned to relativeTo's axes
    // even when a widget is rotated against them.
    for (const Vector3& corner : widget->worldCorners()) bounds.Encapsulate(relativeTo->InverseTransformPoint(corner));
  }
  return bounds;
}

std::vector<Transform*> LayoutChildren(const Transform* parent, bool hideInactive, bool sortByName) {
  std::vector<Transform*> children;
  for (int i = 0; i < parent->childCount(); ++i) {
    Transform* child = parent->GetChild(i);
    // Tests the child's own flag, so a child that is inactive just because of its parent is still
    // placed.
    if (hideInactive && !child->gameObject()->activeSelf()) continue;
    children.push_back(child);
  }
  if (sortByName) {
    std::stable_sort(children.begin(), children.end(),
                     [](Transform* a, Transform* b) { return a->gameObject()->name() < b->gameObject()->name(); });
  }
  return children;
}

void ReadPivotField(const Fields& fields, UIWidget::Pivot& pivot) {
  fields.ReadEnum("pivot", UIWidget::kPivotNames, pivot);
}

}  // namespace kelvo::gui
