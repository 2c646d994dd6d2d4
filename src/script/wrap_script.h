#pragma once
// The script host's own exposed classes (LuaGameObjectBridge, InputManager,
// NativeEventConst, ...), and the registration list a script host VM gets by
// default: the binding's areas, then these. Main thread only.

#include <lua.hpp>

#include "script/bind/LuaBind.h"

namespace LuaFramework {

void RegisterScriptClasses(lua_State* L);

// BindingRegistrations() followed by RegisterScriptClasses.
const bind::Registrations& ScriptHostRegistrations();

}  // namespace LuaFramework
