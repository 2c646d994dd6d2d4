#pragma once
// The network bridge's call of "LuaAPI.Tcp.OnSocket" for a received packet,
// the hottest way from the shell into the scripts. What every delivery needs
// besides its arguments is made once per VM and kept in the VM's registry:
// the traceback handler and a small Lua function that looks the handler up
// (three raw table reads, far cheaper in the VM than through the C API) and
// calls it. So a delivery creates no value but the body string, and since
// the handler is looked up again for every packet, a script that replaces
// LuaAPI.Tcp.OnSocket (or LuaAPI.Tcp, or LuaAPI) is called from the next
// packet on. The traceback is built only when the handler fails.
//
// A script error throws LuaException (message and traceback) to the caller,
// as every call of the script host does; the stack is restored first. A
// missing function is logged and the packet skipped. Main thread only.

#include <cstddef>

struct lua_State;

namespace LuaFramework {

// Calls LuaAPI.Tcp.OnSocket(commandId, errorCode, body); false when the
// function does not exist.
bool CallOnSocket(lua_State* L, int commandId, int errorCode, const char* body, std::size_t bodySize);

}  // namespace LuaFramework
