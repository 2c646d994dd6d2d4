#pragma once
// Long lists: a grid that switches off the rows outside the visible area of
// the scroll view above it (UIGridForLargeList), and a scroll view that
// measures its content once, switched-off rows included, so culling never
// shrinks the scrollable area (UIScrollViewForLargeList). With both, a list
// of ten thousand rows keeps only the rows near the view active. Main
// thread only.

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

  kelvo::Transform* mTrans = nullptr;
  kelvo::Handle<kelvo::gui::UIScrollView> mScroll;
  kelvo::Handle<kelvo::gui::UIPanel> panel_;
  bool mHorizontal = false;
  bool culls_ = false;  // the view moves along one axis
  bool setUp_ = false;
  std::uint64_t repositionToken_ = 0, clipToken_ = 0;
};

class UIScrollViewForLargeList : public kelvo::gui::UIScrollView {
 public:
  UIScrollViewForLargeList() = default;
  UIScrollViewForLargeList(const UIScrollViewForLargeList& other) : UIScrollView(other) {}
  std::unique_ptr<kelvo::Component> Clone() const override {
    return std::make_unique<UIScrollViewForLargeList>(*this);
  }

  kelvo::gui::Bounds bounds() const override;
  // Measures again at the next question (after the rows changed).
  void InvalidateBounds() { measured_ = false; }

 private:
  mutable kelvo::gui::Bounds bounds_;
  mutable bool measured_ = false;
};
