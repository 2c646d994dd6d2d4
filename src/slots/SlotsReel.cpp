/*
 * Runs one reel: a column of rowCount + 1 pooled cells that slides along the travel direction and
 * is set back by one pitch each time it has moved that far, while a new cell enters at the hidden
 * slot. InitData must come first, then Spin, then StopSpin; Update does the moving in between and
 * afterwards. A stop passes through fillers, the results and one last filler, then an overshoot
 * and an ease back to rest, after which the controller is told. Long symbols add a picture that
 * spans several cells and moves along with them. Notices are queued while the board changes and
 * delivered once it is consistent again.
 */
#include "slots/SlotsReel.h"

#include <algorithm>
#include <cmath>

#include "base/Logger.h"
#include "engine/core/fields.h"
#include "engine/core/transform.h"
#include "engine/random/random.h"
#include "engine/time/time.h"
#include "res/GameObjectPool.h"
#include "slots/SlotsCell.h"
#include "slots/SlotsController.h"

namespace {

// AdvanceAndShift takes off only one pitch per call. Its offset starts below one pitch, so a step
// under a pitch leaves the remainder below a pitch again, even after a long frame.
constexpr float kMaxStepOfPitch = 0.95f;  // one frame never passes a whole pitch

}  // namespace

GameObjectPool* SlotsReel::Pool() const {
  SlotsController* board = controller.get();
  return board != nullptr ? board->ObjectPool.get() : nullptr;
}

kelvo::Vector3 SlotsReel::Travel() const {
  SlotsController* board = controller.get();
  return TravelVector(board != nullptr ? board->slotsDirection : SlotsDirection::UpToDown);
}

// Signed distance in the travel direction: for UpToDown a local y of -300 gives 300. This lets the
// exit and overshoot tests work for all four directions.
float SlotsReel::Along(const kelvo::Vector3& v) const { return kelvo::Vector3::Dot(v, Travel()); }

int SlotsReel::CellCount() const {
  int count = 0;
  for (const auto& cell : slotsCells) count += cell.alive() ? 1 : 0;
  for (const auto& picture : longPicCellList) count += picture.alive() ? 1 : 0;
  return count;
}

bool SlotsReel::KnownNames(const std::vector<std::string>& names, std::size_t count, const char* what) const {
  SlotsController* board = controller.get();
  // Looks at the first `count` names only. The caller must have checked the controller, and calls
  // this before changing anything, so that a refusal leaves the reel as it was.
  for (std::size_t i = 0; i < count && i < names.size(); ++i) {
    if (!board->FindSymbol(names[i])) {
      Logger::Error(std::string("SlotsReel.") + what + ": 不存在该symbolName:" + QuotedName(names[i]) + " (reel " +
                    std::to_string(col) + ", entry " + std::to_string(i) + ")");
      return false;
    }
  }
  return true;
}

SlotsCell* SlotsReel::SpawnCell(const std::string& name) {
  SlotsController* board = controller.get();
  GameObjectPool* pool = Pool();
  GameObjectPool::Template symbol = board != nullptr ? board->FindSymbol(name) : nullptr;
  if (!symbol || pool == nullptr) {
    Logger::Error("SlotsReel: 不存在key：" + QuotedName(name));
    return nullptr;
  }
  // The cell becomes a child of the reel, so moving the reel's transform moves all its cells.
  kelvo::GameObject* object = pool->Spawn(symbol, transform());
  if (object == nullptr) return nullptr;
  auto* cell = object->GetComponent<SlotsCell>();
  if (cell == nullptr) {
    Logger::Error("SlotsReel: the template of " + QuotedName(name) + " has no SlotsCell");
    // The object is already taken from the pool at this point and has to go back before the
    // failure is returned.
    pool->Unspawn(object);
    return nullptr;
  }
  // A pooled cell can still hold values from its previous use, so the link, the name and the
  // result flag are set anew. The row follows in PlaceCell.
  cell->slotReel = handle<SlotsReel>();
  cell->symbolName = name;
  cell->col = col;
  cell->longPicCell = nullptr;
  cell->isResult = false;
  return cell;
}

// The long picture of a part, placed at `at`; null (log line) when its
// template is missing.
SlotsCell* SlotsReel::SpawnLongPicture(const SlotsCell& part, const kelvo::Vector3& at) {
  SlotsCell* picture = SpawnCell(part.parentSymbolName);
  if (picture == nullptr) return nullptr;
  picture->transform()->setLocalScale(kelvo::Vector3(1, 1, 1));
  picture->transform()->setLocalPosition(at);
  return picture;
}

void SlotsReel::Announce(ObjectAction& list, SlotsCell* cell) {
  if (cell != nullptr) Announce(list, cell->gameObject());
}

void SlotsReel::Announce(ObjectAction& list, kelvo::GameObject* object) {
  if (object == nullptr || list.empty()) return;
  // Holds the object by handle, so one destroyed before delivery is skipped. The list is held by
  // address, which stays good because the lists are members of the reel.
  pending_.push_back({&list, object->handle<kelvo::GameObject>()});
}

void SlotsReel::FlushAnnouncements() {
  // A handler may raise or even start another shift: take the list first.
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    // This is a copy because a handler that announces something can make pending_ grow and move
    // its elements.
    const Announcement entry = pending_[i];
    kelvo::GameObject* object = entry.object.get();
    if (object == nullptr) continue;
    try {
      (*entry.list)(object);
    } catch (const std::exception& error) {
      // The exception ends here, so the notices that follow are still delivered and the reel's own
      // work continues.
      Logger::Error("SlotsReel " + std::to_string(col) + ": a callback raised: " + error.what());
    }
  }
  pending_.clear();
}

void SlotsReel::PlaceCell(SlotsCell& cell, int slot) {
  cell.slotReel = handle<SlotsReel>();
  // Rows count from 1 at the exit side: slot 0 is row 1, and with three rows the hidden slot 3 is
  // row 4.
  cell.row = slot + 1;
  cell.col = col;
  cell.transform()->setLocalScale(kelvo::Vector3(1, 1, 1));
  cell.transform()->setLocalPosition(symbolPos[static_cast<std::size_t>(slot)]);
}

// Long parts in slot order form groups of their picture's occupyRowCount;
// a normal symbol closes an open group.
void SlotsReel::GroupLongPart(SlotsCell& cell, int slot, bool linkEveryPart, kelvo::Handle<SlotsCell>& group,
                              int& groupParts) {
  SlotsController* board = controller.get();
  // A part without a picture name cannot open a group, so it is handled like a normal symbol.
  if (!board->IsLongSymbolPart(cell.symbolName) || cell.parentSymbolName.empty()) {
    group = nullptr;
    groupParts = 0;
    return;
  }
  SlotsCell* open = group.get();
  // A full group also starts a new picture: with occupyRowCount 3, a fourth part in a row opens
  // the second one.
  if (open == nullptr || groupParts >= open->occupyRowCount) {
    // awayLongCenterCnt counts half pitches back against the travel. With UpToDown, a pitch of 100
    // and a count of 2, the picture's centre lies 100 above the cell; an odd count puts it between
    // two cells.
    const kelvo::Vector3 at =
        symbolPos[static_cast<std::size_t>(slot)] -
        Travel() * (board->symbolSizePlusMargin * static_cast<float>(cell.awayLongCenterCnt) / 2.0f);
    open = SpawnLongPicture(cell, at);
    if (open == nullptr) return;
    longPicCellList.push_back(open->handle<SlotsCell>());
    group = open->handle<SlotsCell>();
    groupParts = 0;
    cell.longPicCell = group;
  } else if (linkEveryPart) {
    cell.longPicCell = group;
  }
  ++groupParts;
}

bool SlotsReel::InitData(const std::vector<std::string>& strip, int column) {
  SlotsController* board = controller.get();
  if (board == nullptr) {
    Logger::Error("SlotsReel.InitData: reel " + std::to_string(column) + " has no controller");
    return false;
  }
  const int rows = board->rowCount;
  if (symbolPos.size() < static_cast<std::size_t>(rows + 1)) {
    Logger::Error("SlotsReel.InitData: reel " + std::to_string(column) + " has " + std::to_string(symbolPos.size()) +
                  " slot positions; it needs rowCount + 1 = " + std::to_string(rows + 1));
    return false;
  }
  // The cells take rowCount + 1 entries and one more must remain as the next to enter; a shorter
  // strip would leave the random start below an empty range.
  if (strip.size() < static_cast<std::size_t>(rows + 2)) {
    Logger::Error("SlotsReel.InitData: the strip of reel " + std::to_string(column) + " has " +
                  std::to_string(strip.size()) +
                  " symbols; it needs at least rowCount + 2 = " + std::to_string(rows + 2));
    return false;
  }
  if (!KnownNames(strip, strip.size(), "InitData")) return false;
  // The current position is taken as the resting place that every stop returns to, so this must be
  // called while the reel is at rest. dampingTo is the far end of the overshoot.
  defaultPos = transform()->localPosition();
  dampingTo = defaultPos + Travel() * board->dampingHeight;
  showReel = strip;
  longPicCell = nullptr;
  col = column;
  // A repeated call takes over the strip, the column number and the resting place but keeps the
  // existing cells.
  if (isFirstInit) return true;

  pending_.reserve(16);
  longPicCellList.clear();
  longPicCellList.reserve(static_cast<std::size_t>(rows) + 4);
  slotsCells.assign(static_cast<std::size_t>(rows + 1), nullptr);
  // The strip is read backwards from a random start. With 3 rows and 10 symbols the start is 4 to
  // 9; a start of 7 fills slots 0 to 3 with entries 7, 6, 5 and 4, and showImgIdx becomes 3, the
  // next to enter.
  const int start = kelvo::Random::Range(rows + 1, static_cast<int>(strip.size()));
  kelvo::Handle<SlotsCell> group;
  int groupParts = 0;
  for (int slot = 0; slot <= rows; ++slot) {
    SlotsCell* cell = SpawnCell(showReel[static_cast<std::size_t>(start - slot)]);
    if (cell == nullptr) break;
    slotsCells[static_cast<std::size_t>(slot)] = cell->handle<SlotsCell>();
    PlaceCell(*cell, slot);
    GroupLongPart(*cell, slot, true, group, groupParts);
    // The hidden slot is left out of the init notice, though its new cell is still announced as an
    // instance.
    if (slot < rows) Announce(initCallBack, cell);
    Announce(instanceSymbolCallBack, cell);
  }
  showImgIdx = start - rows - 1;
  isFirstInit = true;
  FlushAnnouncements();
  return true;
}

void SlotsReel::GiveBackLongPictures() {
  GameObjectPool* pool = Pool();
  if (pool == nullptr) return;
  if (SlotsCell* open = longPicCell.get()) pool->Unspawn(open->gameObject());
  for (const auto& picture : longPicCellList) {
    if (SlotsCell* cell = picture.get()) pool->Unspawn(cell->gameObject());
  }
  longPicCellList.clear();
  longPicCell = nullptr;
  // Together with the cleared longPicCell this ends a half-entered picture, so the next long part
  // to enter starts a picture of its own.
  SpinCount = 0;
}

bool SlotsReel::ResetBoard(const std::vector<std::string>& symbolReel) {
  SlotsController* board = controller.get();
  if (board == nullptr || !isFirstInit) {
    Logger::Error("SlotsReel.ResetBoard: reel " + std::to_string(col) + " has no cells yet (call InitData first)");
    return false;
  }
  const int rows = board->rowCount;
  if (symbolReel.size() < static_cast<std::size_t>(rows + 1)) {
    Logger::Error("SlotsReel.ResetBoard: reel " + std::to_string(col) + " got " + std::to_string(symbolReel.size()) +
                  " symbols; it needs rowCount + 1 = " + std::to_string(rows + 1));
    return false;
  }
  // The check comes before any cell is given back, so an unknown name leaves the old board
  // standing.
  if (!KnownNames(symbolReel, static_cast<std::size_t>(rows + 1), "ResetBoard")) return false;
  GiveBackLongPictures();
  GameObjectPool* pool = Pool();
  kelvo::Handle<SlotsCell> group;
  int groupParts = 0;
  for (int slot = 0; slot <= rows; ++slot) {
    if (SlotsCell* old = slotsCells[static_cast<std::size_t>(slot)].get()) {
      old->longPicCell = nullptr;
      pool->Unspawn(old->gameObject());
    }
    slotsCells[static_cast<std::size_t>(slot)] = nullptr;
    // Here index 0 is slot 0, the exit side, and the last entry used fills the hidden slot.
    // showImgIdx is not touched, so the next spin goes on from the same place in the strip.
    SlotsCell* cell = SpawnCell(symbolReel[static_cast<std::size_t>(slot)]);
    if (cell == nullptr) continue;
    slotsCells[static_cast<std::size_t>(slot)] = cell->handle<SlotsCell>();
    PlaceCell(*cell, slot);
    GroupLongPart(*cell, slot, false, group, groupParts);
    Announce(instanceSymbolCallBack, cell);
    Announce(resetBoardCallBack, cell);
  }
  FlushAnnouncements();
  return true;
}

bool SlotsReel::SetShowReel(const std::vector<std::string>& strip) {
  SlotsController* board = controller.get();
  if (board == nullptr) {
    Logger::Error("SlotsReel.SetShowReel: reel " + std::to_string(col) + " has no controller");
    return false;
  }
  // A reel with cells goes on reading at showImgIdx, which therefore has to exist in the new
  // strip: with 3 rows and showImgIdx 7 the strip needs 8 symbols, not just 5.
  if (strip.size() < static_cast<std::size_t>(board->rowCount + 2) ||
      (isFirstInit && showImgIdx >= static_cast<int>(strip.size()))) {
    Logger::Error("SlotsReel.SetShowReel: the new strip of reel " + std::to_string(col) + " has " +
                  std::to_string(strip.size()) + " symbols; it needs at least " +
                  std::to_string(std::max(board->rowCount + 2, showImgIdx + 1)) + " (the old strip stays)");
    return false;
  }
  if (!KnownNames(strip, strip.size(), "SetShowReel")) return false;
  showReel = strip;
  editLastIdx = -1;  // the edited entry belonged to the old strip
  return true;
}

void SlotsReel::Spin() {
  if (SlotsController* board = controller.get(); board == nullptr || board->symbolSizePlusMargin <= 0.0f) {
    Logger::Error("SlotsReel.Spin: reel " + std::to_string(col) +
                  (board == nullptr ? " has no controller" : ": the board's symbolSizePlusMargin is not above 0") +
                  "; it cannot move");
  }
  spinLastTime = 0;
  dampingLastTime = 0;
  inDamping = false;
  readyStopCount = 0;
  // -2 means that the results have not been reached. AdvanceAndShift raises it to -1 when the
  // fillers are used up, and by one with each shift after that.
  stopOffset = -2;
  inSpin = true;
  inStop = false;
  moveOffset = 0;
  // Puts back the strip entry that the previous stop overwrote to pre-show a long part.
  if (editLastIdx != -1) {
    if (editLastIdx < static_cast<int>(showReel.size()))
      showReel[static_cast<std::size_t>(editLastIdx)] = editShowReelSymbolName;
    editLastIdx = -1;
  }
}

bool SlotsReel::StopSpin(const std::vector<std::string>& stopResults) {
  SlotsController* board = controller.get();
  const auto reel = [this] { return "SlotsReel.StopSpin: reel " + std::to_string(col); };  // only for refusals
  if (board == nullptr || !inSpin || !isFirstInit) {
    Logger::Error(reel() + " is not spinning; the stop is refused");
    return false;
  }
  if (inStop) {
    Logger::Warning(reel() + " is stopping already; the second stop is refused");
    return false;
  }
  const int rows = board->rowCount;
  if (stopResults.size() < static_cast<std::size_t>(rows)) {
    Logger::Error(reel() + " got " + std::to_string(stopResults.size()) +
                  " results; it needs rowCount = " + std::to_string(rows));
    return false;
  }
  if (!KnownNames(stopResults, static_cast<std::size_t>(rows), "StopSpin")) return false;
  // Strip symbols that still pass before the first result: 5 for three rows.
  const int fillers = 2 * rows - 1;
  const int length = static_cast<int>(showReel.size());
  if (!board->longSymbolConfigDic.empty()) {
    // Long parts on the last filler stretch are replaced: check first that it can be done.
    bool needsReplacement = false;
    // Visits the entries in the order in which the shifts will use them, wrapping at the start:
    // from showImgIdx 2 in a strip of 10 come 2, 1, 0, 9 and 8. This pass only looks, so a refusal
    // below leaves the strip unedited.
    for (int j = 0, at = showImgIdx; j < fillers; ++j, at = at == 0 ? length - 1 : at - 1) {
      needsReplacement = needsReplacement || board->IsLongSymbolPart(showReel[static_cast<std::size_t>(at)]);
    }
    if (needsReplacement && (board->usingReplaceSymbols.empty() ||
                             !KnownNames(board->usingReplaceSymbols, board->usingReplaceSymbols.size(), "StopSpin"))) {
      Logger::Error(reel() + ": long symbols on the last fillers need usingReplaceSymbols of known names");
      return false;
    }
  }
  results = stopResults;
  inStop = true;
  readyStopCount = fillers;
  // Without long symbols the strip needs no editing.
  if (board->longSymbolConfigDic.empty()) return true;
  auto preShow = board->longSymbolConfigDic.find(results[0]);
  for (int j = 0, at = showImgIdx; j < fillers; ++j, at = at == 0 ? length - 1 : at - 1) {
    std::string& entry = showReel[static_cast<std::size_t>(at)];
    if (board->IsLongSymbolPart(entry)) {
      const auto& replacements = board->usingReplaceSymbols;
      // This changes the reel's own copy of the strip and is not undone by Spin; only the single
      // pre-show entry below is restored.
      entry = replacements[static_cast<std::size_t>(kelvo::Random::Range(0, static_cast<int>(replacements.size())))];
    }
    // When the first result is a long part, the filler at its preShowIdx shows that part as well.
    // With 5 fillers, an index of 4 is the one directly before the results. The entry is saved
    // after any replacement, so Spin does not bring a long part back.
    if (preShow != board->longSymbolConfigDic.end() && preShow->second == j) {
      editShowReelSymbolName = entry;
      editLastIdx = at;
      entry = results[0];
    }
  }
  return true;
}

void SlotsReel::SymbolShiftDown(bool isSetResult, int idx) {
  SlotsController* board = controller.get();
  GameObjectPool* pool = Pool();
  if (board == nullptr || pool == nullptr || !isFirstInit) return;
  const int rows = board->rowCount;
  const float pitch = board->symbolSizePlusMargin;
  SlotsCell* open = longPicCell.get();
  // The open picture has received all its rows. For three rows, the opening shift leaves SpinCount
  // at 0, the next two raise it to 1 and 2, and the fourth closes the picture here before it takes
  // its own symbol.
  if (open != nullptr && open->occupyRowCount == SpinCount + 1) {
    SpinCount = 0;
    longPicCell = nullptr;
    open = nullptr;
  }
  // An index below rowCount reads from the results when a result is asked for; everything else
  // comes from the strip.
  const bool isResultCell = isSetResult && idx >= 0 && idx < rows;
  const std::vector<std::string>& source = isResultCell ? results : showReel;
  if (idx < 0 || idx >= static_cast<int>(source.size())) {
    Logger::Error("SlotsReel.SymbolShiftDown: reel " + std::to_string(col) + ": index " + std::to_string(idx) +
                  " is outside the strip");
    return;
  }
  // Counts shifts rather than matching parts, so the picture closes after its number of rows
  // whatever symbols come in.
  if (open != nullptr) ++SpinCount;
  SlotsCell* cell = SpawnCell(source[static_cast<std::size_t>(idx)]);
  if (cell == nullptr) return;  // logged; the board stays as it was
  if (cell->parentSymbolName.empty()) {
    Announce(instanceSymbolCallBack, cell);
  } else if (open != nullptr) {
    cell->longPicCell = longPicCell;
    Announce(instanceSymbolCallBack, cell);
  } else {
    const kelvo::Vector3 top = symbolPos[static_cast<std::size_t>(rows)];
    SlotsCell* picture = SpawnLongPicture(*cell, top);
    if (picture != nullptr && picture->occupyRowCount > 1) {
      // The first part enters at the hidden slot and the rest follow behind it, so the centre lies
      // half the remaining rows further back: 100 for three rows at a pitch of 100.
      picture->transform()->setLocalPosition(
          top - Travel() * (static_cast<float>(picture->occupyRowCount - 1) * pitch / 2.0f));
      longPicCellList.push_back(picture->handle<SlotsCell>());
      longPicCell = picture->handle<SlotsCell>();
      cell->longPicCell = longPicCell;
      Announce(instanceSymbolCallBack, picture);
    } else if (picture != nullptr) {
      pool->Unspawn(picture->gameObject());  // a one-row picture is not needed
    }
  }
  // Slot 0 is the exit. Its cell must go back before the loop below overwrites the only reference
  // to it here.
  if (SlotsCell* leaving = slotsCells[0].get()) {
    leaving->longPicCell = nullptr;
    pool->Unspawn(leaving->gameObject());
  }
  for (int slot = 0; slot < rows; ++slot)
    slotsCells[static_cast<std::size_t>(slot)] = slotsCells[static_cast<std::size_t>(slot + 1)];
  slotsCells[static_cast<std::size_t>(rows)] = cell->handle<SlotsCell>();
  cell->isResult = isResultCell;
  // Results do not use up the strip; only strip symbols move the index, backwards and around from
  // 0 to the last entry.
  if (!isResultCell) showImgIdx = showImgIdx == 0 ? static_cast<int>(showReel.size()) - 1 : showImgIdx - 1;
  for (int slot = 0; slot <= rows; ++slot) {
    if (SlotsCell* placed = slotsCells[static_cast<std::size_t>(slot)].get()) PlaceCell(*placed, slot);
  }
  if (isResultCell) Announce(onSetSprite, cell);
  FlushAnnouncements();
}

float SlotsReel::GetSpeed() const {
  SlotsController* board = controller.get();
  if (board == nullptr) return 0.0f;
  if (board->speedCurve.keys().empty()) return board->spinSpeed;
  // The reel's spinLastTime is the time elapsed, the board's is the duration. With the default
  // curve, 0.75 of 1.5 seconds gives half of spinSpeed; a duration of 0 reads the curve at its
  // end.
  const float t = board->spinLastTime > 0.0f ? spinLastTime / board->spinLastTime : 1.0f;
  return board->speedCurve.Evaluate(t) * board->spinSpeed;
}

void SlotsReel::MoveColumn(float distance) {
  transform()->setLocalPosition(transform()->localPosition() + Travel() * distance);
}

// Every long picture moves one pitch on with the cells; those that have
// left the board go back to the pool.
void SlotsReel::LowerLongPictures() {
  SlotsController* board = controller.get();
  const float pitch = board->symbolSizePlusMargin;
  const kelvo::Vector3 travel = Travel();
  // A picture is gone once its centre is (occupyRowCount + 1) / 2 pitches past slot 0. With three
  // rows at a pitch of 100 that is 200, where its last row is already 100 past the slot.
  const float exitLine = Along(symbolPos[0]);
  GameObjectPool* pool = Pool();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < longPicCellList.size(); ++i) {
    SlotsCell* picture = longPicCellList[i].get();
    if (picture == nullptr) continue;
    kelvo::Transform* t = picture->transform();
    t->setLocalPosition(t->localPosition() + travel * pitch);
    const bool left =
        Along(t->localPosition()) >= exitLine + static_cast<float>(picture->occupyRowCount + 1) * pitch / 2.0f;
    // An open picture is kept even beyond the line, because parts that are still to enter link to
    // it.
    if (left && longPicCell.get() != picture) {
      pool->Unspawn(picture->gameObject());
      continue;
    }
    // Kept handles are moved to the front in place, and the resize below drops the rest, including
    // those whose object no longer exists.
    longPicCellList[kept++] = longPicCellList[i];
  }
  longPicCellList.resize(kept);
}

void SlotsReel::AdvanceAndShift(float step) {
  SlotsController* board = controller.get();
  const float pitch = board->symbolSizePlusMargin;
  const int rows = board->rowCount;
  MoveColumn(step);
  moveOffset += step;
  if (moveOffset < pitch) return;
  // The column jumps back one pitch while cells and pictures move one pitch on, so nothing appears
  // to jump. Pictures come before the shift, or one created by it would be moved at once.
  MoveColumn(-pitch);
  LowerLongPictures();
  // The remainder is carried over: 90 plus a step of 30 at a pitch of 100 leaves 20, which keeps
  // the speed even.
  moveOffset -= pitch;
  if (!inStop) {
    SymbolShiftDown(false, showImgIdx);
    return;
  }
  // For three rows the stop takes nine shifts: five fillers bring readyStopCount to 0 and
  // stopOffset to -1, three more place results 0 to 2, and a last strip symbol pushes them into
  // slots 0 to 2 and fills the hidden slot. stopOffset is then 3, which ends the shifting in
  // Update.
  if (stopOffset == -2) {
    SymbolShiftDown(false, showImgIdx);
    readyStopCount = std::max(readyStopCount - 1, 0);
  } else {
    const int k = stopOffset + 1;
    if (k < rows) {
      SymbolShiftDown(true, k);
    } else {
      SymbolShiftDown(false, showImgIdx);
    }
  }
  if (readyStopCount == 0) ++stopOffset;
}

void SlotsReel::EaseBack(float dt) {
  SlotsController* board = controller.get();
  dampingLastTime += dt;
  if (board->dampingLastTime != 0.0f && dampingLastTime < board->dampingLastTime) {
    // The curve gives the share of the way home: 0 is the far end of the overshoot, 1 the resting
    // place. The default curve is halfway after 0.25 of 0.5 seconds.
    const float c = board->dampingSpeedCurve.Evaluate(dampingLastTime / board->dampingLastTime);
    transform()->setLocalPosition(dampingTo * (1.0f - c) + defaultPos * c);
    return;
  }
  // Sets the exact resting place, so neither the curve's last value nor rounding leaves the column
  // displaced. A duration of 0 comes here at once.
  transform()->setLocalPosition(defaultPos);
  inSpin = false;
  inStop = false;
}

void SlotsReel::Update() {
  if (!inSpin) return;
  SlotsController* board = controller.get();
  if (board == nullptr || !isFirstInit || board->symbolSizePlusMargin <= 0.0f) return;
  // speedLevel scales the time itself, so acceleration, movement and easing all change together.
  const float dt = kelvo::Time::deltaTime() * SlotsData::speedLevel;
  spinLastTime += dt;
  const float currentSpeed = GetSpeed();
  const float step = std::min(dt * currentSpeed, kMaxStepOfPitch * board->symbolSizePlusMargin);
  if (inDamping) {
    EaseBack(dt);
  } else if (!inStop) {
    speed = currentSpeed;
    AdvanceAndShift(step);
  } else if (stopOffset < board->rowCount) {
    AdvanceAndShift(step);
  } else {
    // The results are in place, so the column moves on without exchanging cells until it has gone
    // dampingHeight past its rest.
    MoveColumn(step);
    if (Along(transform()->localPosition() - defaultPos) >= board->dampingHeight) {
      inDamping = true;
      Announce(startDampingCallBack, gameObject());
      FlushAnnouncements();
    }
  }
  // EaseBack clears both flags when the column is home, so the end is reported in that same frame
  // and the next Update returns at its first line.
  if (!inStop && !inSpin) Finish();
}

void SlotsReel::Finish() {
  Announce(stopedCallBack, gameObject());
  FlushAnnouncements();
  // The controller is looked up after the notices have run, since a handler may have destroyed the
  // board. The reel's own listeners hear of the stop before the board counts it.
  if (SlotsController* board = controller.get()) board->ReelStopped();
}

void SlotsReel::OnDestroy() { pending_.clear(); }

void SlotsReel::ReadFields(const kelvo::Fields& fields) {
  fields.Read("symbolPos", symbolPos);
  fields.Read("showReel", showReel);  // a strip authored with the board, for scripts to pass to InitData
  fields.Read("results", results);
  fields.Read("col", col);
  fields.Read("row", row);
  if (kelvo::GameObject* board = fields.Ref("controller")) {
    // The reference names an object; the reel takes the controller component from it and stays
    // without one if the object has none.
    if (auto* found = board->GetComponent<SlotsController>()) controller = found->handle<SlotsController>();
  }
}
