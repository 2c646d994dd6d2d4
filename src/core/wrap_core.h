#pragma once
// The application core's classes as the scripts see them. The core stands
// above the script host, so the script host cannot name these classes: the
// player hands this step to the binding before the VM is made,
//   LuaFramework::bind::AddRegistration(&LuaFramework::RegisterCoreClasses);
// and every RegisterAll then runs it. Main thread only.

#include <lua.hpp>

namespace LuaFramework {

void RegisterCoreClasses(lua_State* L);

}  // namespace LuaFramework
