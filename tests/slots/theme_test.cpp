// The multiplier theme's cells and the pay-line segment, against
// hand-computed labels and angles; and cells made from template assets
// whose references point into their own copy.

#include <gtest/gtest.h>

#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "engine/physics2d/box_collider.h"
#include "slots/LineItem.h"
#include "slots/SlotsData.h"
#include "slots/Theme10_Pointer.h"
#include "slots/Theme2SlotsCell.h"
#include "slots_world.h"
#include "support/log_capture.h"
#include "toolkit/UIToolkit.h"

namespace slots_tests {
namespace {

// The cell's bg and winValeLabel refer to child nodes by "id", not by "name", so the ids here must
// match the "ref" strings. Each copy made from the template has to resolve them to its own
// children.
std::shared_ptr<kelvo::ObjectTemplate> MultiplierCell(const std::string& name) {
  nlohmann::json node = {
      {"name", name},
      {"components", {{{"type", "Theme2SlotsCell"}, {"bg", {{"ref", "bg"}}}, {"winValeLabel", {{"ref", "label"}}}}}},
      {"children",
       {{{"name", "Bg"}, {"id", "bg"}, {"components", {{{"type", "UITexture"}}}}},
        {{"name", "Label"}, {"id", "label"}, {"components", {{{"type", "UILabel"}}}}}}}};
  return std::make_shared<kelvo::ObjectTemplate>(name, node, "test:" + name);
}

class ThemeTest : public SlotsTest {
 protected:
  void SetUp() override {
    SlotsTest::SetUp();
    // The templates name UITexture and UILabel, so these types are registered before a board makes
    // copies.
    kelvo::gui::RegisterToolkitComponents();
  }
  // A one-reel board of multiplier symbols "2", "5" and "40", cells 540 wide.
  void MakeMultiplierBoard() {
    kelvo::GameObject* root = kelvo::GameObject::Create("Board");
    board = root->AddComponent<SlotsController>();
    board->rowCount = 3;
    board->colCount = 1;
    // Both sizes end in .5 to test rounding: 540.5 and 240.5 go to their even neighbours, 540 and
    // 240.
    board->symbolWidth = 540.5f;
    board->symbolSizePlusMargin = 240.5f;
    // CopiesFromATemplateAssetReferToTheirOwnParts counts on these six idle copies of each symbol.
    board->instanceSymbolCount = 6;
    for (const char* name : {"2", "5", "40"}) board->usingSymbols.push_back({name, MultiplierCell(name)});
    ASSERT_TRUE(board->BuildCatalogue());
    SlotsReel* reel = kelvo::GameObject::Create("Reel", root->transform())->AddComponent<SlotsReel>();
    reel->controller = board->handle<SlotsController>();
    for (int slot = 0; slot <= 3; ++slot)
      reel->symbolPos.push_back(kelvo::Vector3(0, static_cast<float>(slot) * 240, 0));
    reels.push_back(reel);
  }
  std::string LabelOf(int slot) const {
    // The cast gives null both for an empty slot and for a cell of another type, and either case
    // reads "(no cell)".
    auto* cell = dynamic_cast<Theme2SlotsCell*>(reels[0]->slotsCells[static_cast<std::size_t>(slot)].get());
    return cell != nullptr ? cell->winValeLabel->text() : "(no cell)";
  }
};

TEST_F(ThemeTest, CellsLabelStakeTimesMultiplierAndFollowNewSymbols) {
  MakeMultiplierBoard();
  SlotsData::bet = 2500.0f;
  ASSERT_TRUE(reels[0]->InitData({"2", "5", "40", "2", "5", "40", "2"}, 0));
  StepFrames(1);  // the cells' first activation work runs in Start
  auto* first = dynamic_cast<Theme2SlotsCell*>(reels[0]->slotsCells[0].get());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->defaultWidth, 540) << "the board's symbol width, to the nearest (halves to even)";
  EXPECT_EQ(first->defaultHeight, 240) << "240.5 rounds to even";
  EXPECT_EQ(first->bg->width(), 540);
  // A 540-wide cell allows 4 digits: 2500 × 40 = 100000 → "100K"; × 5 → "12K"; × 2 → "5,000".
  const std::map<std::string, std::string> expected = {{"2", "5,000"}, {"5", "12K"}, {"40", "100K"}};
  // Covers the three rows and the extra slot. The expected label is looked up by the cell's own
  // name, so the check does not depend on which strip entry landed in which slot.
  for (int slot = 0; slot < 4; ++slot) {
    const std::string name = reels[0]->slotsCells[static_cast<std::size_t>(slot)]->symbolName;
    EXPECT_EQ(LabelOf(slot), expected.at(name)) << "slot " << slot;
  }
  // A new stake shows once the reel makes its next symbol: every cell on the reel refreshes.
  SlotsData::bet = 10.0f;
  // The names land in slot order, so with a stake of 10 slot 0 shows 2 × 10 = 20, slot 2 shows 5 ×
  // 10 = 50 and slot 3 shows 40 × 10 = 400.
  ASSERT_TRUE(reels[0]->ResetBoard({"2", "2", "5", "40"}));
  StepFrames(1);
  // Calls the reel's handler list by hand. Only slot 3's object is passed, yet slots 0 and 2 must
  // show the new stake too, which proves that cells refresh for a symbol other than themselves.
  reels[0]->instanceSymbolCallBack(reels[0]->slotsCells[3]->gameObject());
  EXPECT_EQ(LabelOf(0), "20");
  EXPECT_EQ(LabelOf(2), "50");
  EXPECT_EQ(LabelOf(3), "400");
}

TEST_F(ThemeTest, ANameThatIsNoNumberKeepsTheLabelAndADestroyedCellLeavesItsReel) {
  MakeMultiplierBoard();
  ASSERT_TRUE(reels[0]->InitData({"2", "5", "40", "2", "5", "40", "2"}, 0));
  StepFrames(1);
  auto* cell = dynamic_cast<Theme2SlotsCell*>(reels[0]->slotsCells[1].get());
  const std::string before = cell->winValeLabel->text();
  // Must exist before InitData runs, or the message about the bad name would not be captured.
  testing_support::LogCapture log;
  cell->symbolName = "x7";
  cell->InitData(nullptr);
  EXPECT_TRUE(log.Contains("is not an unsigned whole number"));
  EXPECT_EQ(cell->winValeLabel->text(), before);

  // Counted before the cell goes. The drop by exactly one shows that a cell holds one handler and
  // that the other cells keep theirs.
  const std::size_t handlers = reels[0]->instanceSymbolCallBack.size();
  kelvo::Object::Destroy(cell->gameObject());
  StepFrames(1);
  EXPECT_EQ(reels[0]->instanceSymbolCallBack.size(), handlers - 1) << "the destroyed cell left the list";
  reels[0]->instanceSymbolCallBack(reels[0]->slotsCells[0]->gameObject());  // nothing dangles
}

TEST_F(ThemeTest, PayLineSegmentsTurnToTheirDirection) {
  kelvo::GameObject* segment = kelvo::GameObject::Create("Segment");
  LineItem* item = segment->AddComponent<LineItem>();
  auto* texture = kelvo::GameObject::Create("Line", segment->transform())->AddComponent<kelvo::gui::UITexture>();
  item->line = texture->handle<kelvo::gui::UITexture>();
  struct Case {
    kelvo::Vector3 from, to;
    float worldScale;
    float angle;
    int width;
  };
  // The angle is the direction from `from` to `to`, and the width is the distance divided by
  // worldScale, as a whole number. (100, 100) is 141.42 long and gives 141; (10, 10) to (10, -40)
  // is 50 long, and 50 / 0.5 = 100; (-30, 40) is also 50 long, and 50 / 2 = 25, at 126.87 degrees.
  const Case cases[] = {{{0, 0, 0}, {100, 0, 0}, 1, 0, 100},
                        {{0, 0, 0}, {-100, 0, 0}, 1, -180, 100},
                        {{0, 0, 0}, {100, 100, 0}, 1, 45, 141},
                        {{10, 10, 0}, {10, -40, 0}, 0.5f, -90, 100},
                        {{0, 0, 0}, {-30, 40, 0}, 2, 126.87f, 25}};
  for (const Case& c : cases) {
    // All cases redraw the same item, so each call has to replace the rotation, width, depth and
    // colour of the one before rather than add to them.
    item->DrawLine(c.from, c.to, kelvo::Color(1, 0, 0, 0.5f), c.worldScale, 7);
    float z = segment->transform()->localEulerAngles().z;
    // Brings angles read as 0 to 360 into the table's signed form, so 270 becomes -90. Exactly 180
    // is not above the limit and stays positive, which is why the check below compares the -180
    // case with 180.
    if (z > 180.0f) z -= 360.0f;
    EXPECT_NEAR(z, c.angle == -180 ? 180.0f : c.angle, 0.01f) << c.to.x << ", " << c.to.y;
    EXPECT_EQ(texture->width(), c.width);
    EXPECT_EQ(texture->depth(), 7);
    EXPECT_EQ(texture->color(), kelvo::Color(1, 0, 0, 0.5f));
  }
}

TEST_F(ThemeTest, CopiesFromATemplateAssetReferToTheirOwnParts) {
  MakeMultiplierBoard();
  GameObjectPool* pool = board->ObjectPool.get();
  const auto symbol = board->FindSymbol("5");
  EXPECT_EQ(pool->IdleCount(symbol), 6u);
  kelvo::GameObject* a = pool->Spawn(symbol, reels[0]->transform());
  kelvo::GameObject* b = pool->Spawn(symbol, reels[0]->transform());
  auto* cellA = a->GetComponent<Theme2SlotsCell>();
  auto* cellB = b->GetComponent<Theme2SlotsCell>();
  // The label's parent must be the copy's own root. A reference left pointing into the template or
  // into another copy would show a different parent here.
  EXPECT_EQ(cellA->winValeLabel->gameObject()->transform()->parent(), a->transform());
  EXPECT_EQ(cellB->winValeLabel->gameObject()->transform()->parent(), b->transform());
  EXPECT_NE(cellA->winValeLabel.get(), cellB->winValeLabel.get());
  pool->Unspawn(a);
  pool->Unspawn(b);
  // Two copies left the pool and two came back: 6 - 2 + 2 = 6.
  EXPECT_EQ(pool->IdleCount(symbol), 6u);
}

TEST_F(ThemeTest, TheWheelPointerSwingsAgainstThePegAndBack) {
  kelvo::GameObject* wheel = kelvo::GameObject::Create("Wheel");
  kelvo::GameObject* pointerObject = kelvo::GameObject::Create("Pointer");
  auto* pointer = pointerObject->AddComponent<Theme10_Pointer>();
  pointer->wheel = wheel->transform()->handle<kelvo::Transform>();
  pointer->multi = 2.0f;
  // In this test the two colliders differ only in their object's name: "Zhuzi" presses the
  // pointer, "Rim" does not.
  auto* peg = kelvo::GameObject::Create("Zhuzi")->AddComponent<kelvo::BoxCollider>();
  auto* other = kelvo::GameObject::Create("Rim")->AddComponent<kelvo::BoxCollider>();
  wheel->transform()->setLocalEulerAngles(kelvo::Vector3(0, 0, 30));

  pointer->OnTriggerEnter2D(other);
  EXPECT_FALSE(pointer->enterCollision) << "only a peg presses the pointer";
  pointer->OnTriggerEnter2D(peg);
  ASSERT_TRUE(pointer->enterCollision);
  // Entering stores the wheel's rotation, and the pointer's swing is measured from that angle.
  EXPECT_NEAR(pointer->wheelRotation.z, 30.0f, 1e-3f);
  wheel->transform()->setLocalEulerAngles(kelvo::Vector3(0, 0, 40));  // the wheel turned 10 degrees on
  StepFrames(1);
  // The wheel moved 40 - 30 = 10 degrees, times multi 2 gives 20, and the pointer turns the
  // opposite way. DeltaAngle makes the check independent of whether the angle reads as -20 or 340.
  EXPECT_NEAR(kelvo::Mathf::DeltaAngle(0, pointerObject->transform()->localEulerAngles().z), -20.0f, 1e-2f);

  pointer->OnTriggerExit2D(peg);
  EXPECT_FALSE(pointer->enterCollision);
  EXPECT_TRUE(pointer->exitCollision);
  // Three steps of 0.02 make 0.06 s, which is inside the 0.1 s return, so the pointer must be on
  // its way. Turning the long way, from 340 down to 0, would read below -20 or above 0. Ten more
  // steps bring the total to 0.26 s, well past the end.
  StepFrames(3, 0.02);
  const float midway = kelvo::Mathf::DeltaAngle(0, pointerObject->transform()->localEulerAngles().z);
  EXPECT_LT(midway, 0.0f) << "back the short way";
  EXPECT_GT(midway, -20.0f);
  StepFrames(10, 0.02);
  EXPECT_NEAR(kelvo::Mathf::DeltaAngle(0, pointerObject->transform()->localEulerAngles().z), 0.0f, 1e-2f)
      << "back to no rotation after 0.1 s";
}

}  // namespace
}  // namespace slots_tests
