#include "ui/LargeList.h"

#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "toolkit/UICamera.h"
#include "toolkit/UILayout.h"
#include "toolkit/UIPanel.h"

using kelvo::gui::UIPanel;
using kelvo::gui::UIScrollView;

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
    if (self.alive()) self->Cull();
  });
  clipToken_ = panel->onClipMove.Add([self](UIPanel&) {
    if (self.alive() && self->cullContent) self->Cull();
  });
}

void UIGridForLargeList::Start() {
  SetUp();
  Reposition();
  setEnabled(false);  // laid out; no per-frame work from here on
}

void UIGridForLargeList::OnDestroy() {
  if (UIPanel* panel = panel_.get(); panel != nullptr && clipToken_ != 0) panel->onClipMove.Remove(clipToken_);
}

void UIGridForLargeList::Cull() {
  UIPanel* panel = panel_.get();
  if (!culls_ || panel == nullptr) return;
  std::array<kelvo::Vector3, 4> corners = panel->worldCorners();
  for (kelvo::Vector3& corner : corners) corner = mTrans->InverseTransformPoint(corner);
  const kelvo::Vector3 centre = (corners[0] + corners[2]) * 0.5f;
  const kelvo::Vector3 own = mTrans->localPosition();
  const kelvo::Vector2 clipOffset = panel->clipOffset();
  for (kelvo::Transform* child : GetChildList()) {
    kelvo::GameObject* row = child->gameObject();
    if (kelvo::gui::UICamera::IsPressed(row)) continue;  // a row being dragged stays
    const kelvo::Vector3 at = child->localPosition();
    bool inside = false;
    if (mHorizontal) {
      const float v = at.x - centre.x + (clipOffset.x - own.x);
      inside = corners[0].x - cellWidth < v && v < corners[2].x + cellWidth;
    } else {
      const float v = at.y - centre.y + (clipOffset.y - own.y);
      inside = corners[0].y - cellHeight < v && v < corners[2].y + cellHeight;
    }
    if (row->activeSelf() != inside) row->SetActive(inside);
  }
}

int UIGridForLargeList::activeRows() const {
  int count = 0;
  for (int i = 0; i < transform()->childCount(); ++i) count += transform()->GetChild(i)->gameObject()->activeSelf();
  return count;
}

void UIGridForLargeList::ReadFields(const kelvo::Fields& fields) {
  UIGrid::ReadFields(fields);
  fields.Read("cullContent", cullContent);
  if (!fields.Has("hideInactive")) hideInactive = false;
}

kelvo::gui::Bounds UIScrollViewForLargeList::bounds() const {
  if (!measured_) {
    bounds_ = kelvo::gui::CalculateRelativeWidgetBounds(transform(), transform(), true);
    measured_ = true;
  }
  return bounds_;
}
