// The script host's own classes as the scripts see them: the scene-object
// bridge. The script host adds this step to the binding before it registers
// the classes of a new VM.

#include "script/wrap_script.h"

#include "script/LuaGameObjectBridge.h"
#include "script/bind/BindCore.h"

namespace LuaFramework {

void RegisterScriptClasses(lua_State* L) {
  bind::Class<LuaGameObjectBridge>(L, "LuaGameObjectBridge")
      .Base<kelvo::Component>()
      .Field("LuaObjectID", &LuaGameObjectBridge::LuaObjectID)
      .StaticListener("gameobjectNotify", &LuaGameObjectBridge::gameobjectNotify);
}

}  // namespace LuaFramework
