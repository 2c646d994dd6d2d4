/*
 * Keeps a slot board's settings and symbol catalogue, and tells when a spin is over. ReadFields
 * fills the symbol lists, and Awake turns them into lookup maps and object pools, so entries added
 * later need another BuildCatalogue. Starts and stops are passed on to the reels, and each reel's
 * stop is counted through ReelStopped until the spin-end callback runs.
 */
#include "slots/SlotsController.h"

#include "base/Logger.h"
#include "engine/assets/resources.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "slots/SlotsReel.h"

void SlotsController::Awake() { BuildCatalogue(); }

// Clears both maps first, so it can be run again. A symbol without a template is skipped, but a
// repeated name ends the build with false: symbols before it stay in the map and the long-symbol
// map stays empty.
bool SlotsController::BuildCatalogue() {
  SymbolPbjMap.clear();
  longSymbolConfigDic.clear();
  // Uses the pool already held, then one on this object, and adds a new one only when there is
  // neither.
  if (!ObjectPool.alive()) {
    GameObjectPool* pool = GetComponent<GameObjectPool>();
    if (pool == nullptr) pool = gameObject()->AddComponent<GameObjectPool>();
    ObjectPool = pool->handle<GameObjectPool>();
  }
  for (const UsingSymbol& symbol : usingSymbols) {
    if (!symbol.obj) {
      Logger::Error("SlotsController: the symbol " + QuotedName(symbol.symbolName) + " has no template");
      continue;
    }
    ObjectPool->CreatePool(symbol.obj, instanceSymbolCount);
    if (SymbolPbjMap.contains(symbol.symbolName)) {
      Logger::Error("已经存在Key：" + QuotedName(symbol.symbolName));
      return false;
    }
    SymbolPbjMap.emplace(symbol.symbolName, symbol.obj);
  }
  // When a name is listed twice, the later preShowIdx replaces the earlier one.
  for (const LongSymbolConfig& config : longSymbolConfigs) longSymbolConfigDic[config.name] = config.preShowIdx;
  return true;
}

GameObjectPool::Template SlotsController::FindSymbol(const std::string& name) const {
  auto found = SymbolPbjMap.find(name);
  return found == SymbolPbjMap.end() ? nullptr : found->second;
}

void SlotsController::SetReel(const std::vector<SlotsReel*>& reels) {
  slotReels.clear();
  // Null entries are kept, so positions in slotReels match those in the given list.
  for (SlotsReel* reel : reels) slotReels.push_back(reel != nullptr ? reel->handle<SlotsReel>() : nullptr);
}

void SlotsController::StartReelSpin(SlotsReel* reel) {
  if (reel == nullptr) return;
  reel->Spin();
  // Every start clears the count, so all reels of a spin should be started before the first one
  // reports its stop.
  stopCount = 0;
}

bool SlotsController::StopReelSpin(SlotsReel* reel, const std::vector<std::string>& results) {
  if (reel == nullptr) {
    Logger::Error("SlotsController.StopReelSpin: no reel");
    return false;
  }
  return reel->StopSpin(results);
}

void SlotsController::SpinEndFunc() {
  // Cleared before the callback, so a callback that starts the next spin finds the count at zero
  // and loses no stops.
  stopCount = 0;
  try {
    spinEndCallBack();
  } catch (const std::exception& error) {
    Logger::Error(std::string("SlotsController: the spin-end callback raised: ") + error.what());
  }
}

void SlotsController::ReelStopped() {
  ++stopCount;
  // The target is colCount and not the size of slotReels: with 5 columns the fifth stop ends the
  // spin.
  if (stopCount == colCount) SpinEndFunc();
}

void SlotsController::ReadFields(const kelvo::Fields& fields) {
  fields.Read("rowCount", rowCount);
  fields.Read("colCount", colCount);
  fields.Read("spinSpeed", spinSpeed);
  ReadSlotsCurve(fields, "speedCurve", speedCurve);
  fields.Read("spinLastTime", spinLastTime);
  fields.Read("symbolWidth", symbolWidth);
  fields.Read("symbolHeight", symbolHeight);
  fields.Read("marginSize", marginSize);
  fields.Read("symbolSizePlusMargin", symbolSizePlusMargin);
  fields.Read("dampingHeight", dampingHeight);
  fields.Read("dampingLastTime", dampingLastTime);
  ReadSlotsCurve(fields, "dampingSpeedCurve", dampingSpeedCurve);
  fields.Read("dampingOffset", dampingOffset);
  fields.ReadEnum("spinType", kSpinTypeNames, spinType);
  fields.ReadEnum("slotsDirection", kSlotsDirectionNames, slotsDirection);
  fields.Read("instanceSymbolCount", instanceSymbolCount);
  fields.Read("usingReplaceSymbols", usingReplaceSymbols);
  fields.Read("bet", bet);
  if (const nlohmann::json* symbols = fields.Get("usingSymbols"); symbols != nullptr && symbols->is_array()) {
    for (const nlohmann::json& entry : *symbols) {
      UsingSymbol symbol;
      std::string path;
      if (entry.is_object() && entry.contains("symbolName") && entry["symbolName"].is_string()) {
        symbol.symbolName = entry["symbolName"].get<std::string>();
      }
      if (entry.is_object() && entry.contains("obj") && entry["obj"].is_object() && entry["obj"].contains("asset") &&
          entry["obj"]["asset"].is_string()) {
        path = entry["obj"]["asset"].get<std::string>();
        symbol.obj = kelvo::Resources::Load<kelvo::ObjectTemplate>(path);
      }
      // A bad entry is reported and left out, so the rest of the list still loads. Valid ones are
      // added to whatever usingSymbols already holds.
      if (symbol.symbolName.empty() || !symbol.obj) {
        Logger::Warning(fields.where() + ": a usingSymbols entry needs \"symbolName\" and \"obj\": {\"asset\": path}" +
                        (path.empty() ? std::string() : " (" + QuotedName(path) + " does not load)"));
        continue;
      }
      usingSymbols.push_back(std::move(symbol));
    }
  }
  if (const nlohmann::json* configs = fields.Get("longSymbolConfigs"); configs != nullptr && configs->is_array()) {
    for (const nlohmann::json& entry : *configs) {
      if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string() ||
          !entry.contains("preShowIdx") || !entry["preShowIdx"].is_number_integer()) {
        Logger::Warning(fields.where() + ": a longSymbolConfigs entry needs \"name\" and \"preShowIdx\"");
        continue;
      }
      longSymbolConfigs.push_back({entry["name"].get<std::string>(), entry["preShowIdx"].get<int>()});
    }
  }
}
