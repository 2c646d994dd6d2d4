#pragma once
// "LuaGameObjectBridge": a scene component that tells the scripts when the
// object it sits on comes to life ("Start", when the component awakes) and
// when it is destroyed ("Destroy"), by the id the scripts know the object by.
// A component with the id -1 says nothing. The script host hooks its
// forwarder to "LuaAPI.KelvoGameObjectNotify" into `gameobjectNotify` while
// it lives. Main thread only (the engine's lifecycle hooks).

#include <cstdint>

#include "base/VantorDelegates.h"
#include "engine/core/component.h"

namespace kelvo {
class Fields;
}

namespace LuaFramework {

class LuaModule;

class LuaGameObjectBridge : public kelvo::Cloneable<LuaGameObjectBridge, kelvo::Component> {
 public:
  static constexpr const char* kTypeName = "LuaGameObjectBridge";
  static constexpr std::int32_t kNoId = -1;

  LuaGameObjectBridge() = default;
  LuaGameObjectBridge(const LuaGameObjectBridge& other) : Cloneable(other), LuaObjectID(other.LuaObjectID) {}

  // Makes "type": "LuaGameObjectBridge" usable in object templates, where
  // "LuaObjectID" sets the id. Safe to call again.
  static void RegisterType();

  void ReadFields(const kelvo::Fields& fields) override;

  std::int32_t LuaObjectID = kNoId;
  // The live script host when the component awoke, or null; not owned.
  LuaModule* luaModule = nullptr;
  // (id as decimal text, "Start" or "Destroy" as a std::string).
  static inline VantorDelegates::ObjectDelegate gameobjectNotify;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void Notify(const char* what) const;
};

}  // namespace LuaFramework
