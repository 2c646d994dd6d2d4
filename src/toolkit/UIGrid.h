#pragma once
// UIGrid: places its children in cells of cellWidth x cellHeight, in rows
// (Horizontal) or columns (Vertical), maxPerLine to a line (0: one line).
// The first child sits at the grid's origin for a top-left pivot; other
// pivots put that point of the whole grid at the origin. Children are taken
// in sibling order or sorted by name; inactive ones are skipped with
// hideInactive. Reposition runs at start and whenever repositionNow is set
// (checked every Update). Main thread.

#include <functional>

#include "engine/core/component.h"
#include "engine/core/enum_names.h"
#include "engine/delegate/multicast.h"
#include "toolkit/UIWidget.h"

namespace kelvo::gui {

class UIGrid : public Cloneable<UIGrid> {
 public:
  enum class Arrangement { Horizontal, Vertical };
  enum class Sorting { None, Alphabetic };
  // The names templates and scripts use.
  static constexpr auto kArrangementNames =
      DescribeEnum<Arrangement>({{"Horizontal", Arrangement::Horizontal}, {"Vertical", Arrangement::Vertical}});
  static constexpr auto kSortingNames =
      DescribeEnum<Sorting>({{"None", Sorting::None}, {"Alphabetic", Sorting::Alphabetic}});

  UIGrid() = default;
  UIGrid(const UIGrid& other)
      : Cloneable<UIGrid>(other),
        arrangement(other.arrangement),
        sorting(other.sorting),
        pivot(other.pivot),
        maxPerLine(other.maxPerLine),
        cellWidth(other.cellWidth),
        cellHeight(other.cellHeight),
        hideInactive(other.hideInactive) {}

  Arrangement arrangement = Arrangement::Horizontal;
  Sorting sorting = Sorting::None;
  UIWidget::Pivot pivot = UIWidget::Pivot::TopLeft;
  int maxPerLine = 0;
  float cellWidth = 200.0f;
  float cellHeight = 200.0f;
  bool hideInactive = true;
  bool repositionNow = false;
  Multicast<> onReposition;

  // The children that take part, in layout order.
  std::vector<Transform*> GetChildList() const;
  void Reposition();

  void ReadFields(const Fields& fields) override;

 protected:
  void Start() override { Reposition(); }
  void Update() override {
    if (repositionNow) Reposition();
  }
};

}  // namespace kelvo::gui
