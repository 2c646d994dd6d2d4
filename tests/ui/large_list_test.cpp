// Containers, long lists and the row cascade.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/assets/instantiate.h"
#include "engine/input/input.h"
#include "engine/physics2d/box_collider.h"
#include "toolkit/UICamera.h"
#include "toolkit/UILabel.h"
#include "toolkit/UIToolkit.h"
#include "toolkit/UITweener.h"
#include "toolkit/ui_world.h"
#include "ui/LargeList.h"
#include "ui/ScrollViewAnimController.h"
#include "ui/UIContainer.h"

namespace {

using kelvo::GameObject;
using kelvo::Vector2;
using kelvo::Vector3;
namespace gui = kelvo::gui;

// Gives the name of the object a filled value refers to. A value of another kind, or a handle
// whose object is gone, gives "?", so a wrong entry fails a comparison with readable text instead
// of throwing from the variant.
std::string NameOf(const FilledTable::Value& value) {
  const auto* handle = std::get_if<kelvo::Handle<kelvo::Object>>(&value);
  return handle != nullptr && handle->alive() ? (*handle)->name() : "?";
}
// Steps into a nested table. A missing key or a value that is no table throws, which fails the
// test. The result is a reference into a table owned by the outer one, so the caller has to keep
// the outer table alive while using it.
const FilledTable& Sub(const FilledTable& table, const std::string& key) {
  return *std::get<std::shared_ptr<FilledTable>>(table.named.at(key));
}

// Fixture for filling script tables from a container. The component types are registered after the
// base world is up and before a test runs, because the templates name "UIContainer" and "UILabel"
// as text for Instantiate to look up.
class ContainerTest : public testing_support::UIWorld {
 protected:
  void SetUp() override {
    UIWorld::SetUp();
    kelvo::gui::RegisterToolkitComponents();
    RegisterListComponents();
  }
};

TEST_F(ContainerTest, FillsSinglesArraysAndTablesFromATemplate) {
  // A "ref" number points at the "id" of a child, so ref 2 is Item1 and ref 5 is Value. Blank
  // names occur in three places, each with its own rule: inside an Array, inside a Table and on a
  // single at the top level.
  const auto node = nlohmann::json::parse(R"({"name": "Card", "components": [{"type": "UIContainer", "items": [
      {"name": "title", "type": {"ref": 1}},
      {"name": "items", "mold": "Array", "client": [
        {"name": "", "type": {"ref": 2}}, {"name": "b", "type": {"ref": 3}}, {"name": "c", "type": {"ref": 4}}]},
      {"name": "info", "mold": "Table", "client": [
        {"name": "value", "type": {"ref": 5}}, {"name": "  ", "type": {"ref": 1}}]},
      {"name": " ", "type": {"ref": 1}}]}],
    "children": [{"name": "Title", "id": 1}, {"name": "Item1", "id": 2}, {"name": "Item2", "id": 3},
                 {"name": "Item3", "id": 4}, {"name": "Value", "id": 5}]})");
  GameObject* card = kelvo::Instantiate(node, panel_->transform());
  ASSERT_NE(card, nullptr);
  const UIContainer* container = card->GetComponent<UIContainer>();
  ASSERT_NE(container, nullptr);
  const FilledTable table = container->Fill();

  // The three names are title, items and info; the fourth entry, named by one space, leaves
  // nothing behind.
  EXPECT_EQ(table.named.size(), 3u) << "a single with a blank name is skipped";
  EXPECT_EQ(NameOf(table.named.at("title")), "Title");
  const FilledTable& items = Sub(table, "items");
  // Array entries are keyed by position counting from 1, so refs 2, 3 and 4 land on 1, 2 and 3.
  // Their own names play no part: the first is blank yet kept, and "b" and "c" do not show up
  // among the named entries.
  ASSERT_EQ(items.indexed.size(), 3u);
  EXPECT_EQ(NameOf(items.indexed.at(1)), "Item1");
  EXPECT_EQ(NameOf(items.indexed.at(3)), "Item3");
  EXPECT_TRUE(items.named.empty());
  const FilledTable& info = Sub(table, "info");
  // In a Table the name is the key, so the entry named by two spaces is dropped and only "value"
  // remains.
  EXPECT_EQ(info.named.size(), 1u);
  EXPECT_EQ(NameOf(info.named.at("value")), "Value");
}

// An entry can name a component of the referenced object, so a script gets
// the label itself; a type the object lacks leaves the entry out.
TEST_F(ContainerTest, ReferencesNameAComponentOfTheObject) {
  // Four entries point at the same child. They differ only in "component": a type it has, none at
  // all, a type it lacks, and a number where a type name belongs.
  const auto node = nlohmann::json::parse(R"({"name": "Card", "components": [{"type": "UIContainer", "items": [
      {"name": "title", "type": {"ref": 1, "component": "UILabel"}},
      {"name": "titleObject", "type": {"ref": 1}},
      {"name": "missing", "type": {"ref": 1, "component": "UISprite"}},
      {"name": "badName", "type": {"ref": 1, "component": 7}}]}],
    "children": [{"name": "Title", "id": 1, "components": [{"type": "UILabel", "text": "Ace"}]}]})");
  GameObject* card = kelvo::Instantiate(node, panel_->transform());
  ASSERT_NE(card, nullptr);
  const FilledTable table = card->GetComponent<UIContainer>()->Fill();

  const auto& title = std::get<kelvo::Handle<kelvo::Object>>(table.named.at("title"));
  auto* label = dynamic_cast<gui::UILabel*>(title.get());
  ASSERT_NE(label, nullptr) << "the entry is the label, not its object";
  EXPECT_EQ(label->text(), "Ace");
  EXPECT_NE(dynamic_cast<GameObject*>(std::get<kelvo::Handle<kelvo::Object>>(table.named.at("titleObject")).get()),
            nullptr);
  // Both outcomes count as empty here: no key in the table, or a key whose handle is not alive. An
  // entry holding any other kind of value would throw in std::get.
  for (const char* empty : {"missing", "badName"}) {
    const auto found = table.named.find(empty);
    const bool alive = found != table.named.end() && std::get<kelvo::Handle<kelvo::Object>>(found->second).alive();
    EXPECT_FALSE(alive) << empty;
  }
}

// A sub-group in an array uses up a position but is stored under its name, so the singles around
// it keep the numbers of their places in the list.
TEST_F(ContainerTest, AnArrayWithSubGroupsLeavesGaps) {
  // This container is not attached to an object; Fill works from the items assigned below.
  UIContainer container;
  ContainerItem list;
  list.name = "rows";
  list.mold = Mold::Array;
  ContainerItem2 single;
  GameObject* first = Child("First");
  single.type = first->handle<kelvo::Object>();
  ContainerItem2 group;
  group.name = "group";
  group.mold = Mold::Table;
  // The same single stands at places 1 and 3 with the group at 2, so the expected result is
  // indexes 1 and 3, a gap at 2, and "group" among the named entries.
  list.client = {single, group, single};
  container.items = {list};
  const FilledTable table = container.Fill();
  const FilledTable& rows = Sub(table, "rows");
  EXPECT_EQ(rows.indexed.count(1), 1u);
  EXPECT_EQ(rows.indexed.count(2), 0u);
  EXPECT_EQ(rows.indexed.count(3), 1u);
  EXPECT_EQ(rows.named.count("group"), 1u);
}

// A vertical list of rows 60 high in a view 600 high.
class LargeListTest : public testing_support::UIWorld {
 protected:
  // With these sizes 600 / 60 = 10 whole rows fit in the view, the number the limits in CheckStop
  // build on.
  static constexpr float kRow = 60.0f;
  static constexpr float kView = 600.0f;

  // Sets up camera, clipped view, grid and rows, then runs one frame so that the grid lays the
  // rows out. With 0 rows a test can add its own to the empty grid afterwards.
  void Build(int rows) {
    gui::UICamera::ResetState();
    camera_->gameObject()->AddComponent<gui::UICamera>();
    GameObject* view = Child("View");
    viewPanel_ = view->AddComponent<gui::UIPanel>();
    viewPanel_->setClipping(gui::UIPanel::Clipping::SoftClip);
    viewPanel_->setBaseClipRegion(gui::Vector4(0, 0, 400, kView));
    scroll_ = view->AddComponent<UIScrollViewForLargeList>();
    scroll_->movement = gui::UIScrollView::Movement::Vertical;
    // The clip region is centred on 0 and so reaches up to y = 300. The grid sits at 300 - 30 =
    // 270, which puts the centre of row 0 half a row below the top edge and the row itself flush
    // with it.
    GameObject* gridObject = Child("Grid", view->transform(), Vector3(0, kView / 2 - kRow / 2, 0));
    grid_ = gridObject->AddComponent<UIGridForLargeList>();
    grid_->maxPerLine = 1;
    grid_->cellHeight = kRow;
    for (int i = 0; i < rows; ++i) {
      auto* row = Add<gui::UIWidget>(("Row " + std::to_string(i)).c_str(), gridObject->transform());
      row->SetDimensions(380, 56);
      // The collider lets the mouse hit the row; the press test depends on it.
      row->gameObject()->AddComponent<kelvo::BoxCollider>();
    }
    StepFrames(1);
  }
  // Scrolls the content so that `top` (in rows from the first) is at the
  // view's top edge.
  void ScrollTo(float top) {
    // Moves by the difference from the present offset, so stops can be given as absolute rows. The
    // clip offset goes negative as the list scrolls down, hence the sign change: from row 30
    // (offset -1800) to row 31 the content moves up by 1860 - 1800 = 60.
    const float wanted = top * kRow;
    const float now = viewPanel_->clipOffset().y * -1.0f;
    scroll_->MoveRelative(Vector3(0, wanted - now, 0));
  }
  // Checks each row at one stop. At top 733.5 the bounds are 733 and 743: rows 733 to 742 must be
  // on, rows below 731 or above 745 must be off, and the few between may be either. A failed
  // ASSERT leaves only this helper, not the test that called it.
  void CheckStop(int rows, float top) {
    const int firstVisible = static_cast<int>(top);
    const int lastVisible = static_cast<int>(top + kView / kRow);
    int active = 0;
    for (int i = 0; i < rows; ++i) {
      // Culling must leave child order and layout alone: child i is still "Row i" at y = -60 * i,
      // whether it is on or off.
      kelvo::Transform* row = grid_->transform()->GetChild(i);
      ASSERT_EQ(row->gameObject()->name(), "Row " + std::to_string(i));
      ASSERT_FLOAT_EQ(row->localPosition().y, -kRow * static_cast<float>(i)) << "row " << i;
      const bool on = row->gameObject()->activeSelf();
      active += on;
      if (i >= firstVisible && i < lastVisible) {
        ASSERT_TRUE(on) << "row " << i << " is in view at top " << top;
      }
      if (i < firstVisible - 2 || i > lastVisible + 2) {
        ASSERT_FALSE(on) << "row " << i << " is far out of view at top " << top;
      }
    }
    // Ten rows fill the view and four more are allowed at the edges, so 14 at most, however long
    // the list is.
    EXPECT_LE(active, static_cast<int>(kView / kRow) + 4) << "at top " << top;
    EXPECT_EQ(active, grid_->activeRows());
  }

  gui::UIPanel* viewPanel_ = nullptr;
  UIScrollViewForLargeList* scroll_ = nullptr;
  UIGridForLargeList* grid_ = nullptr;
};

TEST_F(LargeListTest, TenThousandRowsScrolledEndToEndKeepFewRowsActive) {
  constexpr int kRows = 10000;
  Build(kRows);
  EXPECT_FALSE(grid_->enabled()) << "laid out, the grid does no per-frame work";
  const auto measured = scroll_->bounds();
  // The centres of the first and last row are 9999 * 60 apart and a row is 56 high, so the content
  // measures 599996. Measuring active rows alone would give a small fraction of that.
  EXPECT_NEAR(measured.size().y, kRow * (kRows - 1) + 56, 0.5f) << "culled rows still count";
  // The half in the step makes every second stop cut through rows instead of meeting their edges.
  // The last stop of this loop falls short of the end, so row 9990, the lowest possible top, is
  // checked separately below.
  for (float top = 0; top <= kRows - kView / kRow; top += 733.5f) {
    ScrollTo(top);
    CheckStop(kRows, top);
  }
  ScrollTo(kRows - kView / kRow);
  CheckStop(kRows, kRows - kView / kRow);
  EXPECT_NEAR(scroll_->bounds().size().y, measured.size().y, 0.01f) << "the measure is kept";
}

TEST_F(LargeListTest, ARowBeingPressedIsNeverSwitchedOff) {
  Build(50);
  // Press the first row (its centre is the view's top row).
  kelvo::Input::QueueMouseMove(Vector2(640, 360 + kView / 2 - kRow / 2));
  // The move gets a frame of its own, so the pointer is already over the row when the button goes
  // down.
  StepFrames(1);
  kelvo::Input::QueueMouseButton(0, true);
  StepFrames(1);
  GameObject* pressed = grid_->transform()->GetChild(0)->gameObject();
  ASSERT_TRUE(gui::UICamera::IsPressed(pressed));
  // Rows 30 to 39 are now in view. Row 1 is as good as equally far away as row 0 and is off, so
  // the press alone is what keeps row 0 on.
  ScrollTo(30);
  EXPECT_TRUE(pressed->activeSelf());
  EXPECT_FALSE(grid_->transform()->GetChild(1)->gameObject()->activeSelf());
  kelvo::Input::QueueMouseButton(0, false);
  StepFrames(1);
  // The list is scrolled one row further before the check, so the test asks for culling on the
  // next move, not at the moment of release.
  ScrollTo(31);
  EXPECT_FALSE(pressed->activeSelf()) << "released, it is culled like the others";
}

TEST_F(LargeListTest, FreshRowsCascadeInOneAfterAnother) {
  Build(0);
  for (int i = 0; i < 8; ++i) {
    auto* row = Add<gui::UIWidget>(("Row " + std::to_string(i)).c_str(), grid_->transform());
    row->SetDimensions(380, 56);
  }
  // The new rows are laid out before the controller is added, because the slides must end at the
  // places the grid gives them.
  grid_->Reposition();
  auto* controller = grid_->gameObject()->AddComponent<ScrollViewAnimController>();
  StepFrames(1);
  ASSERT_TRUE(controller->started());
  GameObject* fifth = grid_->transform()->GetChild(4)->gameObject();
  auto* slide = fifth->GetComponent<gui::TweenPosition>();
  auto* fade = fifth->GetComponent<gui::TweenAlpha>();
  ASSERT_NE(slide, nullptr);
  ASSERT_NE(fade, nullptr);
  // The fifth row waits 0.25 s and slides for 0.3 s, so it comes to rest 0.55 s after the cascade
  // begins.
  EXPECT_FLOAT_EQ(slide->delay, 0.25f);
  EXPECT_FLOAT_EQ(slide->duration, 0.3f);
  const Vector3 place(0, -4 * kRow, 0);
  EXPECT_EQ(slide->to, place);
  // Rows come in from 500 units to the right of their place at unchanged height; row 4 ends at y =
  // -240.
  EXPECT_EQ(slide->from, place + Vector3(500, 0, 0));
  EXPECT_FLOAT_EQ(fade->from, 0.01f);
  EXPECT_NEAR(fifth->transform()->localPosition().x, 500.0f, 0.01f) << "the first value is taken at once";
  StepFrames(20, 0.02);  // 0.4 s: 0.15 s into its slide
  // Halfway through the 0.3 s slide, x is about half of 500. The wide tolerance leaves room for
  // the frame spent before and for the curve of the tween.
  EXPECT_NEAR(fifth->transform()->localPosition().x, 250.0f, 40.0f);
  StepFrames(20, 0.02);
  EXPECT_NEAR(fifth->transform()->localPosition().x, 0.0f, 0.01f);
  StepFrames(2);
  EXPECT_FALSE(controller->enabled()) << "played once, the controller rests";

  // A switched-off row finishes at once; Reset makes the next fill cascade.
  controller->Reset();
  // One frame after Reset the row is back near x = 500, so the cascade has begun again on the same
  // rows.
  StepFrames(1);
  EXPECT_GT(fifth->transform()->localPosition().x, 499.0f);
  // Without this jump to the end, a row culled in the middle of its slide could come back out of
  // line.
  fifth->SetActive(false);
  EXPECT_NEAR(fifth->transform()->localPosition().x, 0.0f, 0.01f);
}

}  // namespace
