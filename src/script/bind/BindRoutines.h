#pragma once
// Handles of running routines as script values. A handle has one proxy per
// routine while the scripts hold it (the same userdata wherever it comes
// from), so `==`, `rawequal` and table keys all name the routine. An empty
// handle (a routine that could not start) is nil. Where a handle is
// expected, the Lua thread `coroutine.start` returned for a routine names
// that routine too, and nil names none.

#include <lua.hpp>

#include <optional>

#include "engine/routine/scheduler.h"
#include "script/bind/BindOverloads.h"

namespace LuaFramework::bind {

// Pushes the routine's proxy, or nil for an empty handle.
void PushRoutineHandle(lua_State* L, kelvo::RoutineHandle handle);
// The routine the value at `index` names: a handle's proxy, or a Lua thread
// noted with NoteRoutineThread; nothing for any other value.
std::optional<kelvo::RoutineHandle> ToRoutineHandle(lua_State* L, int index);
// Remembers that the Lua thread at `threadIndex` runs as `handle` (the
// record goes with the thread).
void NoteRoutineThread(lua_State* L, int threadIndex, kelvo::RoutineHandle handle);

template <>
struct Conv<kelvo::RoutineHandle> {
  static int Score(lua_State* L, int i) {
    if (lua_isnil(L, i)) return 1;
    return ToRoutineHandle(L, i) ? 3 : 0;
  }
  static kelvo::RoutineHandle Get(lua_State* L, int i) {
    if (lua_isnil(L, i)) return {};
    if (const auto handle = ToRoutineHandle(L, i)) return *handle;
    throw BindError(std::string("a RoutineHandle expected, got ") + luaL_typename(L, i));
  }
  static void Push(lua_State* L, kelvo::RoutineHandle handle) { PushRoutineHandle(L, handle); }
  static constexpr const char* kKindName = "RoutineHandle";
};
template <>
struct IsValueConv<kelvo::RoutineHandle> : std::true_type {};

}  // namespace LuaFramework::bind
