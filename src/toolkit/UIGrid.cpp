/*
 * Places the children in two passes: the first gives each child a cell counted from the top-left,
 * the second shifts them all so that the pivot's point lands on the origin. Each child keeps its z
 * through both. Listeners are told last, once positions are final, and also when there are no
 * children.
 */
#include "toolkit/UIGrid.h"

#include <algorithm>

#include "engine/core/fields.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "toolkit/UILayout.h"

namespace kelvo::gui {

std::vector<Transform*> UIGrid::GetChildList() const {
  return LayoutChildren(transform(), hideInactive, sorting == Sorting::Alphabetic);
}

void UIGrid::Reposition() {
  // Cleared first, so a request made by an onReposition listener survives until the next Update.
  repositionNow = false;
  const std::vector<Transform*> children = GetChildList();
  int x = 0, y = 0, maxX = 0, maxY = 0;
  for (Transform* child : children) {
    const Vector3 old = child->localPosition();
    const Vector3 position = arrangement == Arrangement::Horizontal ? Vector3(cellWidth * x, -cellHeight * y, old.z)
                                                                    : Vector3(cellWidth * y, -cellHeight * x, old.z);
    child->setLocalPosition(position);
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
    if (++x >= maxPerLine && maxPerLine > 0) {
      x = 0;
      ++y;
    }
  }
  if (pivot != UIWidget::Pivot::TopLeft && !children.empty()) {
    // Where the pivot's point of the whole grid lies, relative to the first cell.
    const Vector2 po = UIWidget::PivotOffsetOf(pivot);
    // Distance between the first and last cells, not the full extent: three columns of 200 give
    // 400, and a po.x of 0.5 then moves them to -200, 0 and 200.
    const float width = (arrangement == Arrangement::Horizontal ? maxX : maxY) * cellWidth;
    const float height = (arrangement == Arrangement::Horizontal ? maxY : maxX) * cellHeight;
    const float fx = Mathf::Lerp(0.0f, width, po.x);
    const float fy = Mathf::Lerp(-height, 0.0f, po.y);
    for (Transform* child : children) {
      Vector3 p = child->localPosition();
      child->setLocalPosition(Vector3(p.x - fx, p.y - fy, p.z));
    }
  }
  onReposition();
}

void UIGrid::ReadFields(const Fields& fields) {
  fields.ReadEnum("arrangement", kArrangementNames, arrangement);
  ReadSortingAndPivot(fields, *this);
  fields.Read("maxPerLine", maxPerLine);
  fields.Read("cellWidth", cellWidth);
  fields.Read("cellHeight", cellHeight);
  fields.Read("hideInactive", hideInactive);
}

}  // namespace kelvo::gui
