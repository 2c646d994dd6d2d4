// Handles of running routines: what `Marlo.CoroutineManager.AddCoroutine`
// and the shell's routine-starting operations give the scripts, and what
// `WWWFileUtil.AddDownloadCoroutine` and `coroutine.stop` take.

#include <memory>

#include "script/bind/BindCore.h"
#include "script/bind/BindRoutines.h"
#include "script/bind/Registrations.h"

namespace LuaFramework::bind {

namespace {

char proxiesKey;      // routine id -> its proxy (weak values)
char threadNotesKey;  // Lua thread -> routine id (weak keys)

// Pushes the registry table under `key`, made with `mode` on first use.
void PushWeakTable(lua_State* L, const char* key, const char* mode) {
  lua_pushlightuserdata(L, const_cast<char*>(key));
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  lua_newtable(L);
  lua_createtable(L, 0, 1);
  lua_pushstring(L, mode);
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  lua_pushlightuserdata(L, const_cast<char*>(key));
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

}  // namespace

void PushRoutineHandle(lua_State* L, kelvo::RoutineHandle handle) {
  if (!handle) {
    lua_pushnil(L);
    return;
  }
  PushWeakTable(L, &proxiesKey, "v");
  // Ids count up from 1 and are never reused; a double holds every id a
  // process can reach.
  const auto id = static_cast<lua_Number>(handle.id());
  lua_pushnumber(L, id);
  lua_rawget(L, -2);
  if (!lua_isnil(L, -1)) {
    lua_remove(L, -2);
    return;
  }
  lua_pop(L, 1);
  ObjectConv<kelvo::RoutineHandle>::PushShared(L, std::make_shared<kelvo::RoutineHandle>(handle));
  lua_pushnumber(L, id);
  lua_pushvalue(L, -2);
  lua_rawset(L, -4);
  lua_remove(L, -2);
}

std::optional<kelvo::RoutineHandle> ToRoutineHandle(lua_State* L, int index) {
  if (ObjectBox* box = ToBox(L, index)) {
    if (!BoxIs(*box, KeyOf<kelvo::RoutineHandle>())) return std::nullopt;
    return *static_cast<const kelvo::RoutineHandle*>(box->plain.get());
  }
  if (lua_type(L, index) != LUA_TTHREAD) return std::nullopt;
  index = index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
  PushWeakTable(L, &threadNotesKey, "k");
  lua_pushvalue(L, index);
  lua_rawget(L, -2);
  std::optional<kelvo::RoutineHandle> handle;
  if (lua_type(L, -1) == LUA_TNUMBER) handle = kelvo::RoutineHandle(static_cast<std::uint64_t>(lua_tonumber(L, -1)));
  lua_pop(L, 2);
  return handle;
}

void NoteRoutineThread(lua_State* L, int threadIndex, kelvo::RoutineHandle handle) {
  threadIndex = threadIndex < 0 && threadIndex > LUA_REGISTRYINDEX ? lua_gettop(L) + threadIndex + 1 : threadIndex;
  PushWeakTable(L, &threadNotesKey, "k");
  lua_pushvalue(L, threadIndex);
  lua_pushnumber(L, static_cast<lua_Number>(handle.id()));
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

void RegisterRoutineClasses(lua_State* L) {
  // `running` turns false for good once the routine ends or is stopped.
  Class<kelvo::RoutineHandle>(L, "RoutineHandle").ReadOnly("running", [](const kelvo::RoutineHandle& handle) {
    return handle.running();
  });
}

}  // namespace LuaFramework::bind
