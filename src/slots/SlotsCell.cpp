/*
 * Computes a cell's board index from its reel's controller, passes a depth on to its sprite and
 * loads its template data. Row, column, result flag and the reel and long-picture handles are not
 * read from the fields.
 */
#include "slots/SlotsCell.h"

#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "slots/SlotsController.h"
#include "slots/SlotsReel.h"

int SlotsCell::GetLogicPos() const {
  SlotsReel* reel = slotReel.get();
  SlotsController* board = reel != nullptr ? reel->controller.get() : nullptr;
  if (board == nullptr) return -1;
  // Rows count upwards from the bottom while the index counts downwards. With 5 columns and 3
  // rows, column 2 gives 2 + 5 * (3 - 3) = 2 in row 3 and 2 + 5 * (3 - 1) = 12 in row 1.
  return col + board->colCount * (board->rowCount - row);
}

void SlotsCell::SetSymbolDepth(int val) {
  if (kelvo::gui::UISprite* image = sprite.get()) image->setDepth(val);
}

void SlotsCell::ReadFields(const kelvo::Fields& fields) {
  fields.Read("isShow", isShow);
  fields.Read("occupyRowCount", occupyRowCount);
  fields.Read("symbolName", symbolName);
  fields.Read("remainShowCnt", remainShowCnt);
  fields.Read("awayLongCenterCnt", awayLongCenterCnt);
  fields.Read("parentSymbolName", parentSymbolName);
  if (kelvo::GameObject* image = fields.Ref("sprite")) {
    if (auto* found = image->GetComponent<kelvo::gui::UISprite>()) sprite = found->handle<kelvo::gui::UISprite>();
  }
}
