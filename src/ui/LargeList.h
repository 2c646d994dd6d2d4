#pragma once
// Long lists: a grid that switches off the rows outside the visible area of
// the scroll view above it (UIGridForLargeList), and a scroll view that
// measures its content once, switched-off rows included, so culling never
// shrinks the scrollable area (UIScrollViewForLargeList). With both, a list
// of ten thousand rows keeps only the rows near the view active. Main
// thread only.
//
// Culling follows each row's position against the view; rows laid out in
// order along the scroll axis (the usual case) are searched by halves and
// only the rows whose state changes are touched, so a frame costs the same
// for ten thousand rows as for a hundred. Any other order is scanned row by
// row.

#include <cstddef>
#include <vector>

#include "engine/core/component.h"
#include "toolkit/UIGrid.h"
#include "toolkit/UIScrollView.h"

namespace kelvo::gui {
class UIPanel;
}

class UIGridForLargeList : public kelvo::gui::UIGrid {
 public:
  UIGridForLargeList() { hideInactive = false; }  // culled rows keep their cells
  UIGridForLargeList(const UIGridForLargeList& other);
  std::unique_ptr<kelvo::Component> Clone() const override { return std::make_unique<UIGridForLargeList>(*this); }

  bool cullContent = true;

  // Switches every row on or off by where it lies against the view (rows
  // being pressed stay as they are).
  void Cull();
  int activeRows() const;

  void ReadFields(const kelvo::Fields& fields) override;

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void SetUp();
  void TakeLayout();  // the rows in layout order and whether they run monotonically
  float Coordinate(const kelvo::Transform* row) const;
  void SetRow(std::size_t index, bool on);

  kelvo::Transform* mTrans = nullptr;
  kelvo::Handle<kelvo::gui::UIScrollView> mScroll;
  kelvo::Handle<kelvo::gui::UIPanel> panel_;
  bool mHorizontal = false;
  bool culls_ = false;  // the view moves along one axis
  bool setUp_ = false;
  std::uint64_t repositionToken_ = 0, clipToken_ = 0;
  std::vector<kelvo::Handle<kelvo::Transform>> rows_;
  bool ordered_ = false;     // coordinates fall (or rise) with the index
  bool culledOnce_ = false;  // the last cull left exactly [first_, last_) on
  std::size_t first_ = 0, last_ = 0;
  std::vector<std::size_t> keptOn_;  // rows left on because they were pressed
};

class UIScrollViewForLargeList : public kelvo::gui::UIScrollView {
 public:
  UIScrollViewForLargeList() = default;
  UIScrollViewForLargeList(const UIScrollViewForLargeList& other) : UIScrollView(other) {}
  std::unique_ptr<kelvo::Component> Clone() const override { return std::make_unique<UIScrollViewForLargeList>(*this); }

  kelvo::gui::Bounds bounds() const override;
  // Measures again at the next question (after the rows changed).
  void InvalidateBounds() { measured_ = false; }

 private:
  mutable kelvo::gui::Bounds bounds_;
  mutable bool measured_ = false;
};
