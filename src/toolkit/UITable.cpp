/*
 * Measures every child's widgets, sizes columns and rows from the largest cell in each, then moves
 * the children into place and shifts the whole grid to its pivot. Reposition does all of this in
 * one pass; Start runs it once and LateUpdate runs it again when repositionNow is set. Child i
 * goes to column i % perRow and row i / perRow, so the order from GetChildList decides the layout.
 */
#include "toolkit/UITable.h"

#include <algorithm>
#include <cmath>

#include "engine/core/fields.h"
#include "engine/core/transform.h"
#include "toolkit/UILayout.h"

namespace kelvo::gui {
namespace {

// Nearest integer, halves to even.
float RoundToInt(float value) { return std::nearbyint(value); }

}  // namespace

std::vector<Transform*> UITable::GetChildList() const {
  return LayoutChildren(transform(), hideInactive, sorting == Sorting::Alphabetic);
}

void UITable::Reposition() {
  // Cleared first, so a request made by an onReposition listener survives until the next
  // LateUpdate.
  repositionNow = false;
  const std::vector<Transform*> children = GetChildList();
  const int count = static_cast<int>(children.size());
  // With columns at 0 all children share one row; the minimum of 1 keeps the divisions below valid
  // when there are none. Rows round up: 5 children in 2 columns give (5 + 1) / 2 = 3.
  const int perRow = columns > 0 ? columns : std::max(1, count);
  const int rows = count == 0 ? 0 : (count + perRow - 1) / perRow;
  std::vector<Bounds> cells(children.size());
  std::vector<float> colWidth(perRow, 0.0f), rowHeight(rows, 0.0f);
  for (int i = 0; i < count; ++i) {
    cells[i] = CalculateRelativeWidgetBounds(children[i], children[i], !hideInactive);
    const Vector3 size = cells[i].empty ? Vector3() : cells[i].size();
    colWidth[i % perRow] = std::max(colWidth[i % perRow], size.x);
    rowHeight[i / perRow] = std::max(rowHeight[i / perRow], size.y);
  }
  // Overwrites the padding field, so it must run before the table size and positions are computed
  // from it. Column widths 100 and 60 in an area 200 wide leave 40; 40 / 3 / 2 rounds to 7.
  if (ifAverageByArea) {
    float sumWidth = 0.0f, sumHeight = 0.0f;
    for (float w : colWidth) sumWidth += w;
    for (float h : rowHeight) sumHeight += h;
    const float restX = averageArea.x - sumWidth;
    const float restY = averageArea.y - sumHeight;
    const int n = columns >= 1 ? columns : count;
    const int m = columns >= 1 ? count / columns + 1 : 2;
    padding.x = averageArea.x > 0.0f ? RoundToInt(restX / static_cast<float>(n + 1) / 2.0f) : 0.0f;
    padding.y = averageArea.y > 0.0f ? RoundToInt(restY / static_cast<float>(m) / 2.0f) : 0.0f;
  }
  // Place each cell: its widgets' lower-left at the column's left edge plus
  // padding, its top at the row's top minus padding.
  float tableWidth = 0.0f, tableHeight = 0.0f;
  for (float w : colWidth) tableWidth += w + 2 * padding.x;
  for (float h : rowHeight) tableHeight += h + 2 * padding.y;
  for (int i = 0; i < count; ++i) {
    const int col = i % perRow, row = i / perRow;
    float x = padding.x;
    for (int c = 0; c < col; ++c) x += colWidth[c] + 2 * padding.x;
    float y = padding.y;
    for (int r = 0; r < row; ++r) y += rowHeight[r] + 2 * padding.y;
    const Bounds& b = cells[i];
    const Vector3 old = children[i]->localPosition();
    const float minX = b.empty ? 0.0f : b.min.x;
    const float maxY = b.empty ? 0.0f : b.max.y;
    const float minY = b.empty ? 0.0f : b.min.y;
    const float px = x - minX;
    // Down puts the widgets' top at -y: with y = 5 and maxY = 20 the child goes to -25. Up puts
    // their bottom at y instead.
    const float py = direction == Direction::Down ? -y - maxY : y - minY;
    children[i]->setLocalPosition(Vector3(px, py, old.z));
  }
  if (pivot != UIWidget::Pivot::TopLeft && count > 0) {
    const Vector2 po = UIWidget::PivotOffsetOf(pivot);
    const float fx = tableWidth * po.x;
    // A downward table spans 0 to -tableHeight, so the offset is counted from its top: height 200
    // and po.y 0.5 give -100, which raises the children by 100.
    const float fy = direction == Direction::Down ? -tableHeight * (1.0f - po.y) : tableHeight * po.y;
    for (Transform* child : children) {
      const Vector3 p = child->localPosition();
      child->setLocalPosition(Vector3(p.x - fx, p.y - fy, p.z));
    }
  }
  onReposition();
}

void UITable::ReadFields(const Fields& fields) {
  fields.Read("columns", columns);
  fields.ReadEnum("direction", kDirectionNames, direction);
  ReadSortingAndPivot(fields, *this);
  fields.Read("hideInactive", hideInactive);
  fields.Read("padding", padding);
  fields.Read("ifAverageByArea", ifAverageByArea);
  fields.Read("averageArea", averageArea);
}

}  // namespace kelvo::gui
