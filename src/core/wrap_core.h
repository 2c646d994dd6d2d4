#pragma once
// The application core's classes as the scripts see them, and the one list
// of registration steps of the run state's VM. The core stands above the
// script host, so the script host cannot name these classes: the run state
// puts RunStateRegistrations() into the script host's settings, and
// `shell --dump-lua-api` and the tests register the same list. Main thread
// only.

#include <lua.hpp>

#include "script/bind/LuaBind.h"

namespace LuaFramework {

void RegisterCoreClasses(lua_State* L);

// ScriptHostRegistrations() followed by the core's classes and SDKMgr.
const bind::Registrations& RunStateRegistrations();

}  // namespace LuaFramework
