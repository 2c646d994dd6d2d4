#pragma once
// Script-side routines, resumed by the app's routine host (CoroutineManager):
//
//   coroutine.start(f, ...)   runs f as a routine at once, up to its first
//                             wait; returns the routine (a Lua thread)
//   coroutine.wait(seconds)   inside a routine: resume after that much game time
//   coroutine.step([frames])  inside a routine: resume after that many frames (1)
//   coroutine.stop(co)        ends a routine; it never resumes again. `co` is
//                             what coroutine.start returned or the routine's
//                             RoutineHandle
//
// A plain coroutine.yield inside a started routine waits one frame. An error
// inside a routine ends that routine and is logged with its traceback (an
// error never crosses the routine edge). Every script routine runs as one
// engine routine on the routine host, so its RoutineHandle tells whether it
// still runs, and stopping that handle (CoroutineManager.StopAllCoroutine,
// WWWFileUtil.RemoveDownloadCoroutine) ends the script routine as well.
// Main thread only; the owner (the script host) calls StopAll before it
// closes the VM.

#include <cstdint>
#include <map>
#include <memory>

#include "engine/routine/scheduler.h"

struct lua_State;

namespace LuaFramework {

class ScriptRoutines {
 public:
  ScriptRoutines() = default;
  ScriptRoutines(const ScriptRoutines&) = delete;
  ScriptRoutines& operator=(const ScriptRoutines&) = delete;
  // Stops what is left (the VM must still be open when anything is).
  ~ScriptRoutines() { StopAll(); }

  // Installs the four functions into the VM's coroutine table and makes
  // this object the VM's routine table (Of) for as long as the VM is open.
  void Open(lua_State* L);
  // The routine table opened in this VM, or null.
  static ScriptRoutines* Of(lua_State* L);
  void StopAll();
  int running() const { return static_cast<int>(entries.size()); }

  // Runs the function at `index` as a routine (what coroutine.start does)
  // and gives its handle; the handle no longer runs when the function ended
  // without waiting.
  kelvo::RoutineHandle StartFunction(lua_State* L, int index);
  // Runs the Lua thread at `index` as a routine from where it stands: a
  // thread that coroutine.start made gives its own handle; any other thread
  // must be suspended (never resumed, or yielded). Empty for a dead or
  // running thread.
  kelvo::RoutineHandle Adopt(lua_State* L, int index);

  // What a routine waits for after a resume.
  struct Wait {
    enum Kind { Done, Seconds, Frames } kind = Done;
    double amount = 0;
  };
  // Resumes routine `id` with `nargs` values on its stack; the wait it asks
  // for next, or Done when it ended, failed or was stopped.
  Wait Resume(std::uint64_t id, int nargs);
  // Forgets routine `id` (its engine routine is stopped or ending).
  void Release(std::uint64_t id);
  // Records the engine routine that runs routine `id`; called from its
  // first step, so the routine's own code can already name its handle.
  void Attach(std::uint64_t id, kelvo::RoutineHandle handle);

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
  // Runs the thread on top of L's stack (the values of its first resume
  // already on its own stack, `nargs` of them) as a routine; L's stack is
  // left as it was.
  kelvo::RoutineHandle Begin(lua_State* L, int nargs);

  lua_State* main = nullptr;
  std::uint64_t lastId = 0;
  std::map<std::uint64_t, Entry> entries;
  // Engine routines outliving this table (stopped while they ran) check it
  // before they touch the table again.
  std::shared_ptr<int> life = std::make_shared<int>(0);
};

}  // namespace LuaFramework
