#pragma once
// Script-side routines, resumed by the app's routine host (CoroutineManager):
//
//   coroutine.start(f, ...)   runs f as a routine at once, up to its first
//                             wait; returns the routine (a Lua thread)
//   coroutine.wait(seconds)   inside a routine: resume after that much game time
//   coroutine.step([frames])  inside a routine: resume after that many frames (1)
//   coroutine.stop(co)        ends a routine; it never resumes again
//
// A plain coroutine.yield inside a started routine waits one frame. An error
// inside a routine ends that routine and is logged with its traceback (an
// error never crosses the routine edge). Main thread only; the owner (the
// script host) calls StopAll before it closes the VM.

#include <cstdint>
#include <map>

#include "engine/routine/scheduler.h"

struct lua_State;

namespace LuaFramework {

class ScriptRoutines {
 public:
  ScriptRoutines() = default;
  ScriptRoutines(const ScriptRoutines&) = delete;
  ScriptRoutines& operator=(const ScriptRoutines&) = delete;
  ~ScriptRoutines() { StopAll(); }

  // Installs the four functions into the VM's coroutine table.
  void Open(lua_State* L);
  void StopAll();
  int running() const { return static_cast<int>(entries.size()); }

  // What a routine waits for after a resume.
  struct Wait {
    enum Kind { Done, Seconds, Frames } kind = Done;
    double amount = 0;
  };
  // Resumes routine `id` with `nargs` values on its stack; the wait it asks
  // for next, or Done when it ended, failed or was stopped.
  Wait Resume(std::uint64_t id, int nargs);

 private:
  struct Entry {
    lua_State* thread = nullptr;
    int ref = 0;  // keeps the thread alive in the registry
    kelvo::RoutineHandle handle;
  };
  static int Start(lua_State* L);
  static int WaitSeconds(lua_State* L);
  static int Step(lua_State* L);
  static int Stop(lua_State* L);
  static ScriptRoutines& Self(lua_State* L);
  bool Owns(lua_State* thread) const;
  void Release(std::uint64_t id);

  lua_State* main = nullptr;
  std::uint64_t lastId = 0;
  std::map<std::uint64_t, Entry> entries;
};

}  // namespace LuaFramework
