#pragma once
// ScriptCallScope: marks a call of the shell into the script VM. Calls nest
// (a script calls the shell, which calls a script again). Work that must not
// run while any of them is on the stack (closing the VM: a script may destroy
// the root object, and with it the script host, from inside its own call) is
// handed to WhenIdle and runs when the outermost scope ends.
//
// Threads: main thread only, like the VM.

#include <functional>
#include <utility>
#include <vector>

namespace LuaFramework {

class ScriptCallScope {
 public:
  ScriptCallScope() { ++depth(); }
  ~ScriptCallScope() {
    if (--depth() == 0) RunParked();
  }
  ScriptCallScope(const ScriptCallScope&) = delete;
  ScriptCallScope& operator=(const ScriptCallScope&) = delete;

  // Whether a call into the VM is running.
  static bool active() { return depth() > 0; }
  // Runs `work` now when no call is running, else once the outermost ends.
  static void WhenIdle(std::function<void()> work) {
    if (!active()) {
      work();
      return;
    }
    parked().push_back(std::move(work));
  }

 private:
  static void RunParked() {
    std::vector<std::function<void()>> due;
    due.swap(parked());
    for (auto& work : due) work();
  }
  static int& depth() {
    static int calls = 0;
    return calls;
  }
  static std::vector<std::function<void()>>& parked() {
    static std::vector<std::function<void()>> work;
    return work;
  }
};

}  // namespace LuaFramework
