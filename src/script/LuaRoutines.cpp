#include "script/LuaRoutines.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "base/CoroutineManager.h"
#include "engine/log/log.h"
#include "engine/routine/routine.h"
#include "script/bind/BindRoutines.h"
#include "script/bind/ScriptCallScope.h"

namespace LuaFramework {

namespace {

// The first value a routine's wait yields, telling it apart from a plain yield.
char waitMarker;
// Where Open records the VM's routine table.
char tableKey;

// Ends the script side of a routine when its engine routine goes, however it
// goes: finished, stopped through its handle, or with all of its host's.
struct ReleaseOnEnd {
  ScriptRoutines* host;
  std::weak_ptr<int> life;
  std::uint64_t id;
  ~ReleaseOnEnd() {
    if (!life.expired()) host->Release(id);
  }
};

kelvo::Routine Drive(ScriptRoutines* host, std::weak_ptr<int> life, std::uint64_t id, int nargs) {
  const ReleaseOnEnd release{host, life, id};
  host->Attach(id, kelvo::RoutineScheduler::Current());
  ScriptRoutines::Wait wait = host->Resume(id, nargs);
  while (wait.kind != ScriptRoutines::Wait::Done) {
    if (wait.kind == ScriptRoutines::Wait::Seconds) {
      co_await kelvo::WaitForSeconds(wait.amount);
    } else {
      for (int frame = 0; frame < static_cast<int>(wait.amount); ++frame) co_await kelvo::NextFrame();
    }
    wait = host->Resume(id, 0);
  }
}

int AbsoluteIndex(lua_State* L, int index) {
  return index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
}

}  // namespace

ScriptRoutines& ScriptRoutines::Self(lua_State* L) {
  return *static_cast<ScriptRoutines*>(lua_touserdata(L, lua_upvalueindex(1)));
}

void ScriptRoutines::Open(lua_State* L) {
  main = L;
  lua_pushlightuserdata(L, &tableKey);
  lua_pushlightuserdata(L, this);
  lua_rawset(L, LUA_REGISTRYINDEX);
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

ScriptRoutines* ScriptRoutines::Of(lua_State* L) {
  lua_pushlightuserdata(L, &tableKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  auto* table = static_cast<ScriptRoutines*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return table;
}

bool ScriptRoutines::Owns(lua_State* thread) const {
  for (const auto& [id, entry] : entries) {
    if (entry.thread == thread) return true;
  }
  return false;
}

kelvo::RoutineHandle ScriptRoutines::Begin(lua_State* L, int nargs) {
  lua_State* thread = lua_tothread(L, -1);
  lua_pushvalue(L, -1);
  const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  const std::uint64_t id = ++lastId;
  entries[id] = Entry{thread, ref, {}};
  // Runs at once up to the routine's first wait.
  return Marlo::CoroutineManager::AddCoroutine(Drive(this, life, id, nargs));
}

void ScriptRoutines::Attach(std::uint64_t id, kelvo::RoutineHandle handle) {
  auto found = entries.find(id);
  if (found == entries.end()) return;
  found->second.handle = handle;
  lua_rawgeti(main, LUA_REGISTRYINDEX, found->second.ref);
  bind::NoteRoutineThread(main, -1, handle);
  lua_pop(main, 1);
}

int ScriptRoutines::Start(lua_State* L) {
  ScriptRoutines& self = Self(L);
  luaL_checktype(L, 1, LUA_TFUNCTION);
  const int count = lua_gettop(L);
  lua_State* thread = lua_newthread(L);
  for (int i = 1; i <= count; ++i) lua_pushvalue(L, i);
  lua_xmove(L, thread, count);
  self.Begin(L, count - 1);
  return 1;  // the thread
}

kelvo::RoutineHandle ScriptRoutines::StartFunction(lua_State* L, int index) {
  index = AbsoluteIndex(L, index);
  lua_State* thread = lua_newthread(L);
  lua_pushvalue(L, index);
  lua_xmove(L, thread, 1);
  const kelvo::RoutineHandle handle = Begin(L, 0);
  lua_pop(L, 1);
  return handle;
}

kelvo::RoutineHandle ScriptRoutines::Adopt(lua_State* L, int index) {
  index = AbsoluteIndex(L, index);
  lua_State* thread = lua_tothread(L, index);
  if (thread == nullptr) return {};
  for (const auto& [id, entry] : entries) {
    if (entry.thread == thread) return entry.handle;
  }
  // As coroutine.status tells them: suspended is yielded, or holding its
  // function without a call on its stack (never resumed).
  lua_Debug call;
  const int status = lua_status(thread);
  const bool fresh = status == 0 && lua_getstack(thread, 0, &call) == 0 && lua_gettop(thread) > 0;
  if (status != LUA_YIELD && !fresh) return {};
  lua_pushvalue(L, index);
  const kelvo::RoutineHandle handle = Begin(L, fresh ? lua_gettop(thread) - 1 : lua_gettop(thread));
  lua_pop(L, 1);
  return handle;
}

ScriptRoutines::Wait ScriptRoutines::Resume(std::uint64_t id, int nargs) {
  auto found = entries.find(id);
  if (found == entries.end()) return {};
  lua_State* thread = found->second.thread;
  const ScriptCallScope call;  // a close asked for meanwhile waits for the return
  // The thread stays reachable while it runs, even when it stops itself
  // (its registry reference goes then).
  const int anchor = lua_gettop(main);
  lua_rawgeti(main, LUA_REGISTRYINDEX, found->second.ref);
  const int status = lua_resume(thread, nargs);
  // The routine may have stopped itself (or been stopped) while it ran.
  if (entries.find(id) == entries.end()) {
    lua_settop(main, anchor);
    return {};
  }
  if (status == LUA_YIELD) {
    Wait wait{Wait::Frames, 1};
    if (lua_gettop(thread) >= 3 && lua_touserdata(thread, -3) == &waitMarker) {
      wait.kind = lua_tointeger(thread, -2) == Wait::Seconds ? Wait::Seconds : Wait::Frames;
      wait.amount = lua_tonumber(thread, -1);
    }
    lua_settop(thread, 0);
    lua_settop(main, anchor);
    return wait;
  }
  if (status != 0) {
    const char* message = lua_tostring(thread, -1);
    luaL_traceback(main, thread, message ? message : "(error object is not a string)", 0);
    kelvo::Log::Error(std::string("LuaRoutine error: ") + lua_tostring(main, -1));
  } else {
    lua_settop(thread, 0);  // what the routine returned goes nowhere
  }
  lua_settop(main, anchor);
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
  std::optional<kelvo::RoutineHandle> handle;
  if (thread == nullptr) {
    handle = bind::ToRoutineHandle(L, 1);
    if (!handle) return luaL_argerror(L, 1, "a routine from coroutine.start or a RoutineHandle expected");
  }
  for (auto& [id, entry] : self.entries) {
    if (thread != nullptr ? entry.thread == thread : entry.handle == *handle) {
      const kelvo::RoutineHandle running = entry.handle;
      self.Release(id);  // a routine stopping itself ends at its next wait
      if (running) kelvo::RoutineScheduler::Stop(running);
      return 0;
    }
  }
  if (handle) kelvo::RoutineScheduler::Stop(*handle);  // a routine of the shell's
  return 0;
}

void ScriptRoutines::StopAll() {
  // Stopping an engine routine releases its entry: take them all out first.
  std::map<std::uint64_t, Entry> stopping;
  stopping.swap(entries);
  for (auto& [id, entry] : stopping) {
    if (entry.handle) kelvo::RoutineScheduler::Stop(entry.handle);
    if (main) luaL_unref(main, LUA_REGISTRYINDEX, entry.ref);
  }
}

}  // namespace LuaFramework
