/*
 * Switches the rows of a grid on and off so that those near the panel's clip area are active.
 * SetUp finds the panel and scroll view and subscribes to two events: a reposition retakes the row
 * list and culls, while a clip move culls only when cullContent is set. TakeLayout notes whether
 * the rows run in index order. If they do, Cull finds the visible run by binary search and updates
 * the difference from the previous run; otherwise it tests each row. The scroll view below caches
 * its content bounds.
 */
#include "ui/LargeList.h"

#include <algorithm>

#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "toolkit/UICamera.h"
#include "toolkit/UILayout.h"
#include "toolkit/UIPanel.h"

using kelvo::gui::UIPanel;
using kelvo::gui::UIScrollView;

// Copies the settings alone; the subscriptions, handles and row list are left out, so a clone sets
// itself up against its own panel.
UIGridForLargeList::UIGridForLargeList(const UIGridForLargeList& other)
    : UIGrid(other), cullContent(other.cullContent) {}

void UIGridForLargeList::SetUp() {
  if (setUp_) return;
  setUp_ = true;
  mTrans = transform();
  UIPanel* panel = GetComponentInParent<UIPanel>();
  UIScrollView* scroll = panel != nullptr ? panel->GetComponent<UIScrollView>() : nullptr;
  if (panel == nullptr || scroll == nullptr) return;
  panel_ = panel->handle<UIPanel>();
  mScroll = scroll->handle<UIScrollView>();
  culls_ = scroll->movement != UIScrollView::Movement::Unrestricted;
  mHorizontal = scroll->movement == UIScrollView::Movement::Horizontal;
  if (!culls_) return;
  kelvo::Handle<UIGridForLargeList> self = handle<UIGridForLargeList>();
  repositionToken_ = onReposition.Add([self] {
    if (!self.alive()) return;
    self->TakeLayout();
    self->Cull();
  });
  clipToken_ = panel->onClipMove.Add([self](UIPanel&) {
    if (self.alive() && self->cullContent) self->Cull();
  });
}

void UIGridForLargeList::Start() {
  // Comes before Reposition so that the listener is already in place when the first layout runs.
  SetUp();
  Reposition();
  setEnabled(false);  // laid out; no per-frame work from here on
}

void UIGridForLargeList::OnDestroy() {
  // The clip event belongs to the panel, which may outlive this grid, so its listener has to be
  // removed here.
  if (UIPanel* panel = panel_.get(); panel != nullptr && clipToken_ != 0) panel->onClipMove.Remove(clipToken_);
}

float UIGridForLargeList::Coordinate(const kelvo::Transform* row) const {
  const kelvo::Vector3 at = row->localPosition();
  return mHorizontal ? at.x : at.y;
}

void UIGridForLargeList::TakeLayout() {
  rows_.clear();
  for (kelvo::Transform* child : GetChildList()) rows_.push_back(child->handle<kelvo::Transform>());
  // Cells run right (x rising) or down (y falling) with the index.
  ordered_ = true;
  // Equal neighbours still count as ordered, because cells on one line of a multi-column grid
  // share the coordinate: -100, -100, -200 is in order.
  for (std::size_t i = 1; i < rows_.size() && ordered_; ++i) {
    const float before = Coordinate(rows_[i - 1].get()), now = Coordinate(rows_[i].get());
    ordered_ = mHorizontal ? now >= before : now <= before;
  }
  // first_ and last_ are indices into the old list and mean nothing for the new one, so the next
  // ordered Cull sets every row.
  culledOnce_ = false;
}

void UIGridForLargeList::SetRow(std::size_t index, bool on) {
  kelvo::Transform* row = rows_[index].get();
  if (row == nullptr) return;
  kelvo::GameObject* object = row->gameObject();
  if (object->activeSelf() == on) return;
  if (kelvo::gui::UICamera::IsPressed(object)) {  // a row being dragged stays; looked at again next time
    keptOn_.push_back(index);
    return;
  }
  object->SetActive(on);
}

void UIGridForLargeList::Cull() {
  UIPanel* panel = panel_.get();
  if (!culls_ || panel == nullptr) return;
  std::array<kelvo::Vector3, 4> corners = panel->worldCorners();
  for (kelvo::Vector3& corner : corners) corner = mTrans->InverseTransformPoint(corner);
  const kelvo::Vector3 centre = (corners[0] + corners[2]) * 0.5f;
  const kelvo::Vector3 own = mTrans->localPosition();
  const kelvo::Vector2 clipOffset = panel->clipOffset();
  // A row is on when low < v < high with v = its coordinate + shift.
  const float shift = mHorizontal ? -centre.x + (clipOffset.x - own.x) : -centre.y + (clipOffset.y - own.y);
  const float cell = mHorizontal ? cellWidth : cellHeight;
  // The view is widened by one cell at each end, so a row is on before it scrolls into sight. With
  // corners at y -200 and 200, cell 100 and shift 0, the limits are -300 and 300: a row at -250 is
  // on, one at -300 is off.
  const float low = (mHorizontal ? corners[0].x : corners[0].y) - cell;
  const float high = (mHorizontal ? corners[2].x : corners[2].y) + cell;
  const auto inside = [&](const kelvo::Transform* row) {
    const float v = Coordinate(row) + shift;
    return low < v && v < high;
  };
  // A row added or removed since the last layout: take the rows again.
  if (rows_.size() != static_cast<std::size_t>(transform()->childCount())) TakeLayout();
  std::vector<std::size_t> kept;
  // Taken out first because SetRow appends to keptOn_ during this pass; looping over the live list
  // while it grows would invalidate the iteration.
  kept.swap(keptOn_);
  if (!ordered_) {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i].alive()) SetRow(i, inside(rows_[i].get()));
    }
    return;
  }
  // Rows in order: the ones inside form one run [first, last).
  const auto before = [&](const kelvo::Transform* row) {  // lies before the view along the index
    const float v = Coordinate(row) + shift;
    return mHorizontal ? v <= low : v >= high;
  };
  std::size_t first = 0, last = rows_.size();
  {
    // The first search finds where the rows before the view end, the second where the run inside
    // ends. For a vertical list with v = 500, 400, 300, 200 and so on down, and limits -300 and
    // 300, first is 3 and last is 8.
    std::size_t lo = 0, hi = rows_.size();
    while (lo < hi) {
      const std::size_t mid = (lo + hi) / 2;
      if (rows_[mid].alive() && before(rows_[mid].get()))
        lo = mid + 1;
      else
        hi = mid;
    }
    first = lo;
    hi = rows_.size();
    while (lo < hi) {
      const std::size_t mid = (lo + hi) / 2;
      if (rows_[mid].alive() && inside(rows_[mid].get()))
        lo = mid + 1;
      else
        hi = mid;
    }
    last = lo;
  }
  if (!culledOnce_) {
    for (std::size_t i = 0; i < rows_.size(); ++i) SetRow(i, i >= first && i < last);
  } else {
    // Only rows that left the old run are switched off: going from [3, 8) to [5, 10) turns off 3
    // and 4. The bound guards against a list that has become shorter.
    for (std::size_t i = first_; i < std::min(last_, rows_.size()); ++i) {
      if (i < first || i >= last) SetRow(i, false);
    }
    // Rows spared earlier because they were pressed may lie outside both runs, so they are settled
    // separately.
    for (std::size_t i : kept) {
      if (i < rows_.size()) SetRow(i, i >= first && i < last);
    }
    for (std::size_t i = first; i < last; ++i) SetRow(i, true);
  }
  culledOnce_ = true;
  first_ = first;
  last_ = last;
}

int UIGridForLargeList::activeRows() const {
  int count = 0;
  for (int i = 0; i < transform()->childCount(); ++i) count += transform()->GetChild(i)->gameObject()->activeSelf();
  return count;
}

void UIGridForLargeList::ReadFields(const kelvo::Fields& fields) {
  UIGrid::ReadFields(fields);
  fields.Read("cullContent", cullContent);
  // Rows switched off by Cull must still count as rows of the layout, so the field is false unless
  // the template sets it.
  if (!fields.Has("hideInactive")) hideInactive = false;
}

kelvo::gui::Bounds UIScrollViewForLargeList::bounds() const {
  // Measured on first request and reused while measured_ stays true, so a later change of content
  // does not alter the result by itself.
  if (!measured_) {
    bounds_ = kelvo::gui::CalculateRelativeWidgetBounds(transform(), transform(), true);
    measured_ = true;
  }
  return bounds_;
}
