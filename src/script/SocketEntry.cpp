#include "script/SocketEntry.h"

#include <cstring>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "engine/log/log.h"
#include "script/LuaModule.h"
#include "script/bind/ScriptCallScope.h"

namespace LuaFramework {
namespace {

// The registry key of the entry table: its address is unique to this file.
const char kEntryKey = 0;
// Slots of the entry table.
enum EntrySlot { kDeliver = 1, kTraceback };
constexpr const char* kTracebackMarker = "\nstack traceback:";

// Looks the handler up in the VM itself (raw reads: a lookup runs no script
// code), which costs far less than the same walk through the C API.
constexpr const char* kDeliverChunk = R"(
local rawget, type, globals = rawget, type, ...
return function(command, errorCode, body)
  local api = rawget(globals, "LuaAPI")
  local tcp = type(api) == "table" and rawget(api, "Tcp")
  local handler = type(tcp) == "table" and rawget(tcp, "OnSocket")
  if type(handler) ~= "function" then return false end
  handler(command, errorCode, body)
  return true
end
)";

// Runs where the error was raised, before the stack unwinds.
int Traceback(lua_State* L) {
  const char* message = lua_tostring(L, 1);
  if (!message) message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
  luaL_traceback(L, L, message, 1);
  return 1;
}

// Pushes the entry table, making it on the VM's first delivery.
void PushEntryTable(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kEntryKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  lua_createtable(L, 2, 0);
  if (luaL_loadbuffer(L, kDeliverChunk, std::strlen(kDeliverChunk), "=OnSocket delivery") != 0) lua_error(L);
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  lua_call(L, 1, 1);
  lua_rawseti(L, -2, kDeliver);
  lua_pushcfunction(L, Traceback);
  lua_rawseti(L, -2, kTraceback);
  lua_pushlightuserdata(L, const_cast<char*>(&kEntryKey));
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

[[noreturn]] void RaiseScriptError(lua_State* L, int base) {
  std::size_t length = 0;
  const char* text = lua_tolstring(L, -1, &length);
  const std::string full = text ? std::string(text, length) : std::string("(error without message)");
  lua_settop(L, base);
  const auto split = full.find(kTracebackMarker);
  if (split == std::string::npos) throw LuaException(full, "");
  throw LuaException(full.substr(0, split), full.substr(split + 1));
}

}  // namespace

bool CallOnSocket(lua_State* L, int commandId, int errorCode, const char* body, std::size_t bodySize) {
  const ScriptCallScope call;  // a handler that releases the script host closes the VM only after this call
  const int base = lua_gettop(L);
  luaL_checkstack(L, 8, "no room to deliver a packet");
  PushEntryTable(L);
  const int entry = base + 1;
  lua_rawgeti(L, entry, kTraceback);
  const int handler = base + 2;
  lua_rawgeti(L, entry, kDeliver);
  lua_pushnumber(L, commandId);
  lua_pushnumber(L, errorCode);
  lua_pushlstring(L, body, bodySize);
  if (lua_pcall(L, 3, 1, handler) != 0) RaiseScriptError(L, base);
  const bool delivered = lua_toboolean(L, -1) != 0;
  lua_settop(L, base);
  if (!delivered) kelvo::Log::Warning("LuaModule: the script function LuaAPI.Tcp.OnSocket does not exist");
  return delivered;
}

}  // namespace LuaFramework
