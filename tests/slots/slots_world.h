#pragma once
// A slot board built in code for the reel tests: a controller with a
// catalogue of cell templates (plain symbols "A".."E", the long-symbol part
// "L" of the three-row picture "LONG"), `colCount` reels of `rowCount` rows
// whose slots lie one pitch apart against the travel direction.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "slots/SlotsCell.h"
#include "slots/SlotsController.h"
#include "slots/SlotsReel.h"
#include "support/engine_world.h"

namespace slots_tests {

constexpr float kPitch = 100.0f;

struct BoardShape {
  int rows = 3;
  int cols = 5;
  SlotsDirection direction = SlotsDirection::UpToDown;
  bool longSymbols = false;
  int poolSize = 30;
};

std::shared_ptr<kelvo::ObjectTemplate> CellTemplate(const std::string& name, int occupyRowCount = 1,
                                                    const std::string& parent = "", int awayFromCentre = 0);

class SlotsTest : public testing_support::EngineTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A fresh engine world for the next case of a table.
  void ResetWorld();

  // Builds the board; every reel gets `strip` (or its own from `strips`).
  void MakeBoard(const BoardShape& shape);
  bool InitReels(const std::vector<std::vector<std::string>>& strips);
  void SpinAll();
  // The symbol names in slots 0 … rowCount − 1 of a reel.
  std::vector<std::string> Visible(int reel) const;
  // Every template's idle copies plus its copies on the board.
  std::map<std::string, int> CopiesPerSymbol() const;

  SlotsController* board = nullptr;
  std::vector<SlotsReel*> reels;
  std::vector<std::shared_ptr<kelvo::ObjectTemplate>> templates;
  BoardShape shape;
};

}  // namespace slots_tests
