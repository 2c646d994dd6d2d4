#pragma once
// The routing registry shared by the native-callback and input modules: a
// script registers callback ids for an operation type; a report of that type
// calls a callback with every id, in registration order.
//
// Deliveries may nest (a callback raises another report): a depth counter
// marks them, and registrations and removals made meanwhile are parked in
// one list in the order they were made and applied when the outermost
// delivery ends, also when a callback failed. Main thread only.

#include <algorithm>
#include <any>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/IGameModule.h"
#include "base/VantorDelegates.h"
#include "engine/log/log.h"

namespace Marlo {

template <class T>
class ToolBaseModule : public IGameModule {
 public:
  using Args = std::vector<std::any>;

  std::string Name() const override { return ""; }
  bool Initialize(IGameModuleManager*) override { return true; }
  void OnRelease() override {}
  void OnUpdate(float, float) override {}

  void RegisterOperationType(const T& type, const std::string& id) {
    if (isExecute > 0) {
      Park(true, type, id);
      return;
    }
    auto& ids = registerTypeMap[type];
    if (std::find(ids.begin(), ids.end(), id) != ids.end()) {
      kelvo::Log::Warning("[NativeToolKitMoudle.RegisterOperationType]  the type(" + Text(type) + ") repreat the id(" +
                          id + ")!");
      return;
    }
    ids.push_back(id);
  }

  void RemoveOperationType(const T& type, const std::string& id) {
    if (isExecute > 0) {
      Park(false, type, id);
      return;
    }
    const auto found = registerTypeMap.find(type);
    if (found != registerTypeMap.end()) {
      auto& ids = found->second;
      const auto at = std::find(ids.begin(), ids.end(), id);
      if (at != ids.end()) {
        ids.erase(at);  // the type keeps its (possibly empty) list
        return;
      }
    }
    kelvo::Log::Warning("[NativeToolKitMoudle.RemoveOperationType] can not found the type(" + Text(type) +
                        ") or the id(" + id + ")!");
  }

  // Calls `callBackFunc(id, agrs)` for every id of `type`. An error of a
  // callback propagates after the parked changes are applied; the ids after
  // it are not called.
  void Execute(const VantorDelegates::MultiArgsDelegate& callBackFunc, const T& type, const Args& agrs) {
    if (callBackFunc.empty()) return;
    const auto found = registerTypeMap.find(type);
    if (found == registerTypeMap.end()) return;
    const std::vector<std::string> ids = found->second;  // changes are parked, but the map may rehash
    ++isExecute;
    try {
      for (const std::string& id : ids) callBackFunc(id, agrs);
    } catch (...) {
      EndDelivery();
      throw;
    }
    EndDelivery();
  }

  // What the registry holds (tests, diagnostics).
  const std::map<T, std::vector<std::string>>& Registrations() const { return registerTypeMap; }
  bool Delivering() const { return isExecute > 0; }

 protected:
  std::map<T, std::vector<std::string>> registerTypeMap;

 private:
  struct Parked {
    bool add;
    T type;
    std::string id;
  };

  static std::string Text(const T& type) {
    if constexpr (std::is_convertible_v<T, std::string>) {
      return type;
    } else {
      return std::to_string(type);
    }
  }

  // Every change is kept, repeats included: applied in order they end as the
  // same changes made outside a delivery.
  void Park(bool add, const T& type, const std::string& id) { parked.push_back({add, type, id}); }

  void EndDelivery() {
    if (--isExecute > 0) return;
    std::vector<Parked> changes;
    changes.swap(parked);
    for (const Parked& change : changes) {
      if (change.add) {
        RegisterOperationType(change.type, change.id);
      } else {
        RemoveOperationType(change.type, change.id);
      }
    }
  }

  int isExecute = 0;  // depth of nested deliveries
  std::vector<Parked> parked;
};

}  // namespace Marlo
