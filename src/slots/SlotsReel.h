#pragma once
// SlotsReel: one column of a slot board. The column moves along its travel
// direction; each time it has travelled one pitch it jumps back by one pitch
// while every cell moves one slot on and a new symbol enters at the hidden
// slot, so the eye sees an endless strip. After StopSpin the reel lets
// 2 × rowCount − 1 fillers pass, shifts the results in (results[0] ends in
// slot 0), then one filler for the hidden slot, coasts `dampingHeight` past
// its rest position and eases back into place; then it reports that it has
// stopped. Cells come from the controller's object pool and go back to it.
//
// Slots: symbolPos[0] is the slot the strip leaves from (the bottom row of a
// top-to-bottom reel), symbolPos[rowCount] the hidden slot where it enters.
// Every distance (the overshoot, long-picture placement, "left the board")
// is measured along the travel direction, so all four directions stop the
// same way. Callbacks run after the board is consistent again; a handler
// that raises is logged and the reel goes on. Main thread.

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/delegate/multicast.h"
#include "engine/math/vector3.h"

class SlotsCell;
class SlotsController;
class GameObjectPool;

class SlotsReel : public kelvo::Behaviour {
 public:
  using ObjectAction = kelvo::Multicast<kelvo::GameObject*>;

  kelvo::Handle<SlotsController> controller;
  float speed = 0.0f;
  std::vector<kelvo::Vector3> symbolPos;
  std::vector<kelvo::Handle<SlotsCell>> slotsCells;
  bool inSpin = false;
  bool inStop = false;
  bool inDamping = false;
  int stopOffset = -2;
  bool isFirstInit = false;
  float moveOffset = 0.0f;
  float spinLastTime = 0.0f;
  float dampingLastTime = 0.0f;
  std::vector<std::string> showReel;
  int showImgIdx = 0;
  std::vector<std::string> results;
  int col = 0;
  int row = 0;
  kelvo::Vector3 dampingTo;
  ObjectAction onSetSprite;
  ObjectAction stopedCallBack;
  ObjectAction initCallBack;
  ObjectAction instanceSymbolCallBack;
  ObjectAction startDampingCallBack;
  ObjectAction resetBoardCallBack;
  kelvo::Handle<SlotsCell> longPicCell;
  std::vector<kelvo::Handle<SlotsCell>> longPicCellList;  // oldest (furthest along) first
  int SpinCount = 0;
  std::string editShowReelSymbolName;
  int editLastIdx = -1;
  int readyStopCount = 0;
  kelvo::Vector3 defaultPos;

  // Takes the rest position and the strip; the first time, makes the cells
  // from a random strip position. False (log line) without a controller,
  // for a strip shorter than rowCount + 2 or with a name missing from the
  // catalogue (then no cell is made).
  bool InitData(const std::vector<std::string>& strip, int column);
  // Places rowCount + 1 given symbols without motion. False (log line)
  // before InitData, for too few names or a name missing from the catalogue.
  bool ResetBoard(const std::vector<std::string>& symbolReel);
  // Replaces the strip. False (log line; the old strip stays) for a strip
  // shorter than rowCount + 2, one that does not reach the next filler
  // position, or a name missing from the catalogue.
  bool SetShowReel(const std::vector<std::string>& strip);
  void Spin();
  // The reel stops on `results` (results[0] in slot 0). False, with a log
  // line and nothing changed, when the reel is not spinning, is already
  // stopping, for fewer than rowCount results, a result missing from the
  // catalogue, or when long symbols on the last filler stretch need
  // replacing and the replacement list cannot give a known name.
  bool StopSpin(const std::vector<std::string>& stopResults);
  void SymbolShiftDown(bool isSetResult, int idx);
  float GetSpeed() const;
  kelvo::Vector3 GetDampingPos() const { return dampingTo; }
  bool Completed() const { return !inSpin && !inStop; }

  // Cells and long pictures this reel holds (for checks and scripts).
  int CellCount() const;

  void ReadFields(const kelvo::Fields& fields) override;

 protected:
  void Update() override;
  void OnDestroy() override;

 private:
  // Objects waiting to be announced once the board is consistent.
  struct Announcement {
    ObjectAction* list = nullptr;
    kelvo::Handle<kelvo::GameObject> object;
  };
  GameObjectPool* Pool() const;
  SlotsCell* SpawnCell(const std::string& name);
  SlotsCell* SpawnLongPicture(const SlotsCell& part, const kelvo::Vector3& at);
  void Announce(ObjectAction& list, SlotsCell* cell);
  void Announce(ObjectAction& list, kelvo::GameObject* object);
  void FlushAnnouncements();
  void PlaceCell(SlotsCell& cell, int slot);
  void MoveColumn(float distance);
  void AdvanceAndShift(float step);
  void LowerLongPictures();
  void EaseBack(float dt);
  void Finish();
  void GiveBackLongPictures();
  void GroupLongPart(SlotsCell& cell, int slot, bool linkEveryPart, kelvo::Handle<SlotsCell>& group, int& groupParts);
  bool KnownNames(const std::vector<std::string>& names, std::size_t count, const char* what) const;
  float Along(const kelvo::Vector3& v) const;
  kelvo::Vector3 Travel() const;

  std::vector<Announcement> pending_;  // reserved once: no allocation per shift
};
