#include "script/LuaRoutines.h"

#include <cmath>
#include <limits>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "base/CoroutineManager.h"
#include "engine/log/log.h"
#include "engine/routine/routine.h"
#include "script/bind/ScriptCallScope.h"

namespace LuaFramework {

namespace {

// The first value a routine's wait yields, telling it apart from a plain yield.
char waitMarker;

kelvo::Routine Drive(ScriptRoutines* host, std::uint64_t id, ScriptRoutines::Wait wait) {
  while (wait.kind != ScriptRoutines::Wait::Done) {
    if (wait.kind == ScriptRoutines::Wait::Seconds) {
      co_await kelvo::WaitForSeconds(wait.amount);
    } else {
      for (int frame = 0; frame < static_cast<int>(wait.amount); ++frame) co_await kelvo::NextFrame();
    }
    wait = host->Resume(id, 0);
  }
}

}  // namespace

ScriptRoutines& ScriptRoutines::Self(lua_State* L) {
  return *static_cast<ScriptRoutines*>(lua_touserdata(L, lua_upvalueindex(1)));
}

void ScriptRoutines::Open(lua_State* L) {
  main = L;
  lua_getglobal(L, "coroutine");
  const std::pair<const char*, lua_CFunction> functions[] = {
      {"start", Start}, {"wait", WaitSeconds}, {"step", Step}, {"stop", Stop}};
  for (const auto& [name, function] : functions) {
    lua_pushlightuserdata(L, this);
    lua_pushcclosure(L, function, 1);
    lua_setfield(L, -2, name);
  }
  lua_pop(L, 1);
}

bool ScriptRoutines::Owns(lua_State* thread) const {
  for (const auto& [id, entry] : entries) {
    if (entry.thread == thread) return true;
  }
  return false;
}

int ScriptRoutines::Start(lua_State* L) {
  ScriptRoutines& self = Self(L);
  luaL_checktype(L, 1, LUA_TFUNCTION);
  const int count = lua_gettop(L);
  lua_State* thread = lua_newthread(L);
  lua_pushvalue(L, -1);
  const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  for (int i = 1; i <= count; ++i) lua_pushvalue(L, i);
  lua_xmove(L, thread, count);
  const std::uint64_t id = ++self.lastId;
  self.entries[id] = Entry{thread, ref, {}};
  const Wait wait = self.Resume(id, count - 1);
  if (wait.kind != Wait::Done) {
    const kelvo::RoutineHandle handle = Marlo::CoroutineManager::AddCoroutine(Drive(&self, id, wait));
    if (auto found = self.entries.find(id); found != self.entries.end()) found->second.handle = handle;
  }
  return 1;  // the thread
}

ScriptRoutines::Wait ScriptRoutines::Resume(std::uint64_t id, int nargs) {
  auto found = entries.find(id);
  if (found == entries.end()) return {};
  lua_State* thread = found->second.thread;
  const ScriptCallScope call;  // a close asked for meanwhile waits for the return
  const int status = lua_resume(thread, nargs);
  // The routine may have stopped itself (or been stopped) while it ran.
  if (entries.find(id) == entries.end()) return {};
  if (status == LUA_YIELD) {
    Wait wait{Wait::Frames, 1};
    if (lua_gettop(thread) >= 3 && lua_touserdata(thread, -3) == &waitMarker) {
      wait.kind = lua_tointeger(thread, -2) == Wait::Seconds ? Wait::Seconds : Wait::Frames;
      wait.amount = lua_tonumber(thread, -1);
    }
    lua_settop(thread, 0);
    return wait;
  }
  if (status != 0) {
    const char* message = lua_tostring(thread, -1);
    luaL_traceback(main, thread, message ? message : "(error object is not a string)", 0);
    kelvo::Log::Error(std::string("LuaRoutine error: ") + lua_tostring(main, -1));
    lua_pop(main, 1);
  }
  Release(id);
  return {};
}

void ScriptRoutines::Release(std::uint64_t id) {
  auto found = entries.find(id);
  if (found == entries.end()) return;
  luaL_unref(main, LUA_REGISTRYINDEX, found->second.ref);
  entries.erase(found);
}

int ScriptRoutines::WaitSeconds(lua_State* L) {
  if (!Self(L).Owns(L))
    return luaL_error(L, "coroutine.wait must be called inside a routine begun with coroutine.start");
  const double seconds = luaL_checknumber(L, 1);
  // NaN or a time beyond what the wait can count would never resume.
  if (!std::isfinite(seconds) || std::fabs(seconds) > std::numeric_limits<float>::max()) {
    return luaL_argerror(L, 1, "a finite number of seconds expected");
  }
  lua_settop(L, 0);
  lua_pushlightuserdata(L, &waitMarker);
  lua_pushinteger(L, Wait::Seconds);
  lua_pushnumber(L, seconds);
  return lua_yield(L, 3);
}

int ScriptRoutines::Step(lua_State* L) {
  if (!Self(L).Owns(L))
    return luaL_error(L, "coroutine.step must be called inside a routine begun with coroutine.start");
  const double asked = luaL_optnumber(L, 1, 1);
  // Read as a number first: a value outside the int range has no integer.
  if (!std::isfinite(asked) || asked > std::numeric_limits<int>::max() || asked < std::numeric_limits<int>::min()) {
    return luaL_argerror(L, 1, "a whole number of frames within the int range expected");
  }
  const int frames = static_cast<int>(asked);
  lua_settop(L, 0);
  lua_pushlightuserdata(L, &waitMarker);
  lua_pushinteger(L, Wait::Frames);
  lua_pushnumber(L, frames < 1 ? 1 : frames);
  return lua_yield(L, 3);
}

int ScriptRoutines::Stop(lua_State* L) {
  ScriptRoutines& self = Self(L);
  lua_State* thread = lua_tothread(L, 1);
  if (!thread) return luaL_argerror(L, 1, "a routine from coroutine.start expected");
  for (auto& [id, entry] : self.entries) {
    if (entry.thread == thread) {
      if (entry.handle) kelvo::RoutineScheduler::Stop(entry.handle);
      self.Release(id);
      break;
    }
  }
  return 0;
}

void ScriptRoutines::StopAll() {
  for (auto& [id, entry] : entries) {
    if (entry.handle) kelvo::RoutineScheduler::Stop(entry.handle);
    if (main) luaL_unref(main, LUA_REGISTRYINDEX, entry.ref);
  }
  entries.clear();
}

}  // namespace LuaFramework
