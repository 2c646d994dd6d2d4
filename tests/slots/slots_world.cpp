/*
 * Builds a slot board in code, fills its reels from strips and reads back what they hold. SetUp
 * registers the components and seeds the random generator; MakeBoard must follow, because it
 * creates the controller, catalogue and reels that InitReels, SpinAll, Visible and CopiesPerSymbol
 * work on. The raw pointers in board and reels point into the engine world, so ResetWorld drops
 * them before it tears that world down, and MakeBoard has to run again afterwards.
 */
#include "slots_world.h"

#include "engine/core/transform.h"
#include "engine/random/random.h"
#include "slots/SlotsData.h"

namespace slots_tests {

std::shared_ptr<kelvo::ObjectTemplate> CellTemplate(const std::string& name, int occupyRowCount,
                                                    const std::string& parent, int awayFromCentre) {
  nlohmann::json cell = {{"type", "SlotsCell"}, {"occupyRowCount", occupyRowCount}};
  // Without a parent both long-symbol keys stay out of the JSON. MakeBoard gives "L" the parent
  // "LONG" with a distance of 2, while "LONG" itself has no parent and takes 3 rows.
  if (!parent.empty()) {
    cell["parentSymbolName"] = parent;
    cell["awayLongCenterCnt"] = awayFromCentre;
  }
  nlohmann::json node = {{"name", name}, {"components", {cell}}};
  return std::make_shared<kelvo::ObjectTemplate>(name, node, "test:" + name);
}

void SlotsTest::SetUp() {
  EngineTest::SetUp();
  RegisterSlotsComponents();
  SlotsData::speedLevel = 1.0f;
  SlotsData::bet = 0.0f;
  kelvo::Random::InitState(17);
}

void SlotsTest::TearDown() {
  SlotsData::speedLevel = 1.0f;
  EngineTest::TearDown();
}

// Calls EngineTest's versions, not the overrides above, so the bet is left as the last case set
// it.
void SlotsTest::ResetWorld() {
  board = nullptr;
  reels.clear();
  templates.clear();
  EngineTest::TearDown();
  EngineTest::SetUp();
  SlotsData::speedLevel = 1.0f;
}

void SlotsTest::MakeBoard(const BoardShape& wanted) {
  shape = wanted;
  kelvo::GameObject* root = kelvo::GameObject::Create("Board");
  board = root->AddComponent<SlotsController>();
  board->rowCount = shape.rows;
  board->colCount = shape.cols;
  board->symbolSizePlusMargin = kPitch;
  board->symbolWidth = kPitch;
  board->dampingHeight = 20.0f;
  board->slotsDirection = shape.direction;
  board->spinType = AxisOf(shape.direction);
  board->instanceSymbolCount = shape.poolSize;
  for (const char* name : {"A", "B", "C", "D", "E"}) board->usingSymbols.push_back({name, CellTemplate(name)});
  if (shape.longSymbols) {
    board->usingSymbols.push_back({"L", CellTemplate("L", 1, "LONG", 2)});
    board->usingSymbols.push_back({"LONG", CellTemplate("LONG", 3)});
    board->longSymbolConfigs.push_back({"L", 1});
    board->usingReplaceSymbols = {"D", "E"};
  }
  for (const UsingSymbol& symbol : board->usingSymbols) templates.push_back(symbol.obj);
  // Needs the full symbol list from above. A failed ASSERT returns from MakeBoard only, so the
  // caller would go on with no reels.
  ASSERT_TRUE(board->BuildCatalogue());
  const kelvo::Vector3 back = TravelVector(shape.direction) * -1.0f;
  for (int c = 0; c < shape.cols; ++c) {
    kelvo::GameObject* column = kelvo::GameObject::Create("Reel" + std::to_string(c), root->transform());
    column->transform()->setLocalPosition(kelvo::Vector3(static_cast<float>(c) * 1000.0f, 0, 0));
    SlotsReel* reel = column->AddComponent<SlotsReel>();
    reel->controller = board->handle<SlotsController>();
    // One slot more than there are rows: with 3 rows the slots lie 0, 100, 200 and 300 units back,
    // and Visible reads only the first three.
    for (int slot = 0; slot <= shape.rows; ++slot)
      reel->symbolPos.push_back(back * (static_cast<float>(slot) * kPitch));
    reels.push_back(reel);
  }
  board->SetReel(reels);
}

bool SlotsTest::InitReels(const std::vector<std::vector<std::string>>& strips) {
  bool all = true;
  for (std::size_t c = 0; c < reels.size(); ++c) {
    // InitData stands left of && so that a failed reel does not keep later ones from being filled.
    // The modulo lets one strip serve all reels; strips must not be empty.
    all = reels[c]->InitData(strips[c % strips.size()], static_cast<int>(c)) && all;
  }
  return all;
}

void SlotsTest::SpinAll() {
  for (SlotsReel* reel : reels) board->StartReelSpin(reel);
}

std::vector<std::string> SlotsTest::Visible(int reel) const {
  std::vector<std::string> names;
  for (int slot = 0; slot < shape.rows; ++slot) {
    SlotsCell* cell = reels[static_cast<std::size_t>(reel)]->slotsCells[static_cast<std::size_t>(slot)].get();
    names.push_back(cell != nullptr ? cell->symbolName : "(none)");
  }
  return names;
}

// A copy taken from the pool moves from the idle count to a reel's count, so a symbol's sum stays
// the same unless a copy is lost or made. Live cells count under their current symbolName.
std::map<std::string, int> SlotsTest::CopiesPerSymbol() const {
  std::map<std::string, int> copies;
  for (const UsingSymbol& symbol : board->usingSymbols) {
    copies[symbol.symbolName] = static_cast<int>(board->ObjectPool->IdleCount(symbol.obj));
  }
  for (SlotsReel* reel : reels) {
    for (const auto& cell : reel->slotsCells) {
      if (cell.alive()) ++copies[cell->symbolName];
    }
    for (const auto& picture : reel->longPicCellList) {
      if (picture.alive()) ++copies[picture->symbolName];
    }
  }
  return copies;
}

}  // namespace slots_tests
