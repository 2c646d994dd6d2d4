/*
 * Passes a component's awakening and destruction to the listeners of the static gameobjectNotify;
 * both hooks go through Notify, which stays silent without an id or a listener.
 */
#include "script/LuaGameObjectBridge.h"

#include <any>
#include <string>

#include "engine/assets/component_registry.h"
#include "engine/core/fields.h"
#include "script/LuaModule.h"

namespace LuaFramework {

void LuaGameObjectBridge::RegisterType() {
  if (!kelvo::ComponentRegistry::IsRegistered(kTypeName))
    kelvo::ComponentRegistry::Register<LuaGameObjectBridge>(kTypeName);
}

void LuaGameObjectBridge::ReadFields(const kelvo::Fields& fields) { fields.Read("LuaObjectID", LuaObjectID); }

void LuaGameObjectBridge::Awake() {
  luaModule = LuaModule::Instance();
  Notify("Start");
}

void LuaGameObjectBridge::OnDestroy() { Notify("Destroy"); }

void LuaGameObjectBridge::Notify(const char* what) const {
  if (LuaObjectID == kNoId || gameobjectNotify.empty()) return;
  // The text goes out as a std::string because the listener in LuaModule::HookEvents casts to
  // exactly that type.
  gameobjectNotify(std::to_string(LuaObjectID), std::any(std::string(what)));
}

}  // namespace LuaFramework
