#pragma once
// SlotsCell: one symbol instance on a reel (the component on each cell
// template). Cells come from the board's object pool and go back to it when
// they leave the board. A cell that is a long-symbol part refers to the long
// picture it belongs to; a long picture is a cell too (occupyRowCount > 1).
// Main thread.

#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "toolkit/UISprite.h"

class SlotsReel;

class SlotsCell : public kelvo::Behaviour {
 public:
  kelvo::Handle<SlotsReel> slotReel;
  bool isResult = false;
  bool isShow = false;
  int occupyRowCount = 1;
  int row = 0;  // slot index + 1 (1 = the slot the strip leaves from)
  int col = 0;
  kelvo::Handle<kelvo::gui::UISprite> sprite;
  std::string symbolName;
  kelvo::Handle<SlotsCell> longPicCell;
  int remainShowCnt = 0;
  int awayLongCenterCnt = 0;  // offset from the centre of its long picture, in half pitches
  std::string parentSymbolName;

  void ResetInfo() { isResult = false; }
  // col + colCount × (rowCount − row): the top visible row is line 0,
  // counted left to right, top to bottom. -1 without a reel or board.
  int GetLogicPos() const;
  void SetSymbolDepth(int val);

  void ReadFields(const kelvo::Fields& fields) override;
};
