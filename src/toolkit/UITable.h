#pragma once
// UITable: lays its children out in a grid of `columns` columns (0: one
// row), each column as wide as its widest cell and each row as tall as its
// tallest cell (cells measured by the widgets they hold), with `padding`
// on both sides of every cell; rows run down (or up). The table's pivot
// puts that point of the whole table at its origin.
//
// With ifAverageByArea the padding is computed so the cells spread evenly
// over averageArea before the layout. With rest = averageArea minus the
// sum of the column widths (x) and of the row heights (y): if
// averageArea.x > 0, padding.x = round(rest.x / (n + 1) / 2) with
// n = columns (the number of children when columns < 1), else 0; if
// averageArea.y > 0,
// padding.y = round(rest.y / m / 2) with m = children / columns + 1
// (integer division; 2 when columns < 1), else 0. Rounding is to the
// nearest integer, halves to even. Main thread.

#include "engine/core/component.h"
#include "engine/core/enum_names.h"
#include "engine/delegate/multicast.h"
#include "engine/math/vector2.h"
#include "toolkit/UIWidget.h"

namespace kelvo::gui {

class UITable : public Cloneable<UITable> {
 public:
  enum class Direction { Down, Up };
  enum class Sorting { None, Alphabetic };
  // The names templates and scripts use.
  static constexpr auto kDirectionNames = DescribeEnum<Direction>({{"Down", Direction::Down}, {"Up", Direction::Up}});
  static constexpr auto kSortingNames =
      DescribeEnum<Sorting>({{"None", Sorting::None}, {"Alphabetic", Sorting::Alphabetic}});

  UITable() = default;
  UITable(const UITable& other)
      : Cloneable<UITable>(other),
        columns(other.columns),
        direction(other.direction),
        sorting(other.sorting),
        pivot(other.pivot),
        hideInactive(other.hideInactive),
        padding(other.padding),
        ifAverageByArea(other.ifAverageByArea),
        averageArea(other.averageArea) {}

  int columns = 0;
  Direction direction = Direction::Down;
  Sorting sorting = Sorting::None;
  UIWidget::Pivot pivot = UIWidget::Pivot::TopLeft;
  bool hideInactive = true;
  Vector2 padding;
  bool ifAverageByArea = false;
  Vector2 averageArea;
  bool repositionNow = false;
  Multicast<> onReposition;

  std::vector<Transform*> GetChildList() const;
  void Reposition();

  void ReadFields(const Fields& fields) override;

 protected:
  void Start() override { Reposition(); }
  void LateUpdate() override {
    if (repositionNow) Reposition();
  }
};

}  // namespace kelvo::gui
