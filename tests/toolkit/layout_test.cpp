#include <gtest/gtest.h>

#include "toolkit/UIGrid.h"
#include "toolkit/UITable.h"
#include "toolkit/ui_world.h"

namespace kelvo::gui {
namespace {

class LayoutTest : public testing_support::UIWorld {
 protected:
  // A child of `parent` holding one centred widget of the given size.
  Transform* Cell(Transform* parent, const char* name, int w, int h) {
    auto* widget = Add<UIWidget>(name, parent);
    widget->SetDimensions(w, h);
    return widget->transform();
  }
  static Vector2 At(Transform* t) { return t->localPosition().xy(); }
};

TEST_F(LayoutTest, GridFillsLinesAndWrapsAtMaxPerLine) {
  GameObject* holder = Child("grid");
  auto* grid = holder->AddComponent<UIGrid>();
  grid->cellWidth = 100;
  grid->cellHeight = 50;
  grid->maxPerLine = 2;
  std::vector<Transform*> cells;
  for (const char* name : {"d", "c", "b", "a", "e"}) cells.push_back(Cell(holder->transform(), name, 80, 40));
  cells[4]->gameObject()->SetActive(false);
  grid->Reposition();
  EXPECT_EQ(At(cells[0]), Vector2(0, 0));
  EXPECT_EQ(At(cells[1]), Vector2(100, 0));
  EXPECT_EQ(At(cells[2]), Vector2(0, -50));
  EXPECT_EQ(At(cells[3]), Vector2(100, -50));

  grid->sorting = UIGrid::Sorting::Alphabetic;
  grid->arrangement = UIGrid::Arrangement::Vertical;
  grid->Reposition();
  EXPECT_EQ(At(cells[3]), Vector2(0, 0));      // a
  EXPECT_EQ(At(cells[2]), Vector2(0, -50));    // b
  EXPECT_EQ(At(cells[1]), Vector2(100, 0));    // c
  EXPECT_EQ(At(cells[0]), Vector2(100, -50));  // d

  grid->pivot = UIWidget::Pivot::Center;  // the middle of the 2x2 block at the origin
  grid->Reposition();
  EXPECT_EQ(At(cells[3]), Vector2(-50, 25));
  EXPECT_EQ(At(cells[0]), Vector2(50, -25));

  int notices = 0;
  grid->onReposition.Add([&notices] { ++notices; });
  grid->repositionNow = true;
  StepFrames(1);
  EXPECT_EQ(notices, 1);
  EXPECT_FALSE(grid->repositionNow);
}

TEST_F(LayoutTest, TableSizesColumnsAndRowsByTheirLargestCells) {
  GameObject* holder = Child("table");
  auto* table = holder->AddComponent<UITable>();
  table->columns = 2;
  table->padding = {5, 10};
  Transform* a = Cell(holder->transform(), "a", 100, 40);
  Transform* b = Cell(holder->transform(), "b", 60, 80);
  Transform* c = Cell(holder->transform(), "c", 120, 20);
  table->Reposition();
  // Column widths 120 and 60, row heights 80 and 20; a cell's widgets start
  // at the column's left edge plus padding and hang from the row's top minus padding.
  EXPECT_TRUE(Vector2::Approximately(At(a), Vector2(5 + 50, -10 - 20), 1e-3f));
  EXPECT_TRUE(Vector2::Approximately(At(b), Vector2(5 + 120 + 10 + 30, -10 - 40), 1e-3f));
  EXPECT_TRUE(Vector2::Approximately(At(c), Vector2(5 + 60, -(10 + 80 + 20) - 10), 1e-3f));
}

// Spreading cells over an area: children x columns x area -> padding.
struct AverageCase {
  const char* name;
  int children, columns;
  int cellW, cellH;
  Vector2 area;
  Vector2 padding;
};

class TableAverage : public LayoutTest, public ::testing::WithParamInterface<AverageCase> {};

TEST_P(TableAverage, PaddingSpreadsTheCells) {
  const AverageCase& c = GetParam();
  GameObject* holder = Child("table");
  auto* table = holder->AddComponent<UITable>();
  table->columns = c.columns;
  table->ifAverageByArea = true;
  table->averageArea = c.area;
  table->padding = {99, 99};  // replaced
  for (int i = 0; i < c.children; ++i) Cell(holder->transform(), "cell", c.cellW, c.cellH);
  table->Reposition();
  EXPECT_EQ(table->padding, c.padding);
}

INSTANTIATE_TEST_SUITE_P(Cases, TableAverage,
                         ::testing::Values(
                             // 3 columns of 100-wide cells over 500: round((500 - 300) / 4 / 2) = 25.
                             AverageCase{"three_columns_over_500", 3, 3, 100, 50, {500, 0}, {25, 0}},
                             // 6 cells in 3 columns, 2 rows of 50 over 400: m = 6 / 3 + 1 = 3, round(300 / 3 / 2) = 50.
                             AverageCase{"rows_use_children_over_columns_plus_one", 6, 3, 100, 50, {0, 400}, {0, 50}},
                             // No columns: n = the 4 children, m = 2; one row of four 50x20 cells.
                             AverageCase{"no_columns", 4, 0, 50, 20, {450, 100}, {25, 20}},
                             // Halves round to even: (330 - 300) / 4 / 2 = 3.75 -> 4; (318 - 300) / 4 / 2 = 2.25 -> 2.
                             AverageCase{"rounding_up", 3, 3, 100, 50, {330, 0}, {4, 0}},
                             AverageCase{"rounding_down", 3, 3, 100, 50, {318, 0}, {2, 0}},
                             AverageCase{"half_to_even", 1, 1, 100, 50, {110, 0}, {2, 0}},  // 10 / 2 / 2 = 2.5 -> 2
                             AverageCase{"zero_area_leaves_both_axes", 3, 3, 100, 50, {0, -5}, {0, 0}}),
                         [](const ::testing::TestParamInfo<AverageCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(LayoutTest, WidgetKeepsItsTablesAreaInStepWithItsSize) {
  auto* widget = Add<UIWidget>("area");
  widget->SetDimensions(300, 100);
  auto* table = widget->gameObject()->AddComponent<UITable>();
  table->columns = 3;
  table->ifAverageByArea = true;
  for (int i = 0; i < 3; ++i) Cell(widget->transform(), "cell", 60, 40);
  widget->autoResizeAverageArea = true;
  widget->SetDimensions(500, 100);
  EXPECT_EQ(table->averageArea, Vector2(500, 100));
  EXPECT_EQ(table->padding.x, std::nearbyint((500.0f - 180.0f) / 4 / 2));  // repositioned at once
  widget->autoResizeAverageArea = false;
  widget->SetDimensions(700, 100);
  EXPECT_EQ(table->averageArea, Vector2(500, 100));
  // Off, or on an inactive object, nothing happens.
  widget->autoResizeAverageArea = true;
  widget->gameObject()->SetActive(false);
  widget->SetDimensions(900, 100);
  EXPECT_EQ(table->averageArea, Vector2(500, 100));
}

}  // namespace
}  // namespace kelvo::gui
