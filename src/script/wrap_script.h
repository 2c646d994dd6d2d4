#pragma once
// The script host's own exposed classes (LuaGameObjectBridge). The script
// host hands this step to the binding (AddRegistration) before it makes a
// VM. Main thread only.

#include <lua.hpp>

namespace LuaFramework {

void RegisterScriptClasses(lua_State* L);

}  // namespace LuaFramework
