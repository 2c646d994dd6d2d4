#pragma once
// SlotsController: a slot board's configuration and symbol catalogue. It
// holds the reels, counts the reels that stopped in a spin and reports the
// end of the spin once all `colCount` have. The catalogue (symbol name →
// cell template) is built when the component wakes (or by BuildCatalogue
// for boards made in code); every template is pre-filled into the board's
// object pool so no cell is made during a spin. Main thread.

#include <map>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/delegate/multicast.h"
#include "engine/math/animation_curve.h"
#include "res/GameObjectPool.h"
#include "slots/SlotsData.h"

class SlotsCell;
class SlotsReel;

class SlotsController : public kelvo::Behaviour {
 public:
  std::vector<kelvo::Handle<SlotsReel>> slotReels;
  std::vector<kelvo::Handle<SlotsCell>> slotsCellList;  // kept for scripts
  int rowCount = 3;
  int colCount = 5;
  int stopCount = 0;
  kelvo::Multicast<> spinEndCallBack;
  float spinSpeed = 3000.0f;
  kelvo::AnimationCurve speedCurve = DefaultSlotsCurve();
  float spinLastTime = 1.5f;
  float symbolWidth = 0.0f;
  float symbolHeight = 0.0f;
  float marginSize = 0.0f;
  float symbolSizePlusMargin = 0.0f;  // the pitch
  float dampingHeight = 0.0f;
  float dampingLastTime = 0.5f;
  kelvo::AnimationCurve dampingSpeedCurve = DefaultSlotsCurve();
  float dampingOffset = 10.0f;
  SpinType spinType = SpinType::Vertical;
  SlotsDirection slotsDirection = SlotsDirection::UpToDown;
  std::vector<UsingSymbol> usingSymbols;
  int instanceSymbolCount = 0;
  std::vector<std::string> usingReplaceSymbols;
  kelvo::Handle<GameObjectPool> ObjectPool;
  std::map<std::string, GameObjectPool::Template, std::less<>> SymbolPbjMap;
  std::vector<LongSymbolConfig> longSymbolConfigs;
  std::map<std::string, int, std::less<>> longSymbolConfigDic;
  float bet = 0.0f;

  void SetReel(const std::vector<SlotsReel*>& reels);
  // The reel spins and stopCount becomes 0; ignored for no reel.
  void StartReelSpin(SlotsReel* reel);
  // The reel stops on `results`; false when the reel refuses (see SlotsReel::StopSpin).
  bool StopReelSpin(SlotsReel* reel, const std::vector<std::string>& results);
  // stopCount = 0 and the end is reported.
  void SpinEndFunc();

  // Builds SymbolPbjMap and longSymbolConfigDic and pre-fills the pool.
  // A duplicate name logs "已经存在Key：" and ends the set-up there (the
  // later entries and the long-symbol table stay unmade); false then.
  bool BuildCatalogue();
  // The template of a symbol name, or null.
  GameObjectPool::Template FindSymbol(const std::string& name) const;
  bool IsLongSymbolPart(const std::string& name) const { return longSymbolConfigDic.contains(name); }
  // Called by a reel once it has come to rest.
  void ReelStopped();

  void ReadFields(const kelvo::Fields& fields) override;

 protected:
  void Awake() override;
};
