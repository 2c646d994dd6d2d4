#pragma once
// What the shell hands to a script function and gets back, and the script
// host's calling surface as the rest of the shell sees it. The script host
// module ("LuaModule") implements IScriptModule; callers find it through the
// registry, so nothing is called while no script host is registered.

#include <any>
#include <string>
#include <variant>
#include <vector>

namespace Marlo {

// nil, boolean, integer, number, string (also byte strings), object reference.
using ScriptValue = std::variant<std::monostate, bool, long long, double, std::string, std::any>;
using ScriptValues = std::vector<ScriptValue>;

class IScriptModule {
 public:
  virtual ~IScriptModule() = default;
  // Calls the global script function of that dotted name with `args` in order
  // and returns its results; nothing when the function does not exist.
  virtual ScriptValues CallFunction(const std::string& funcName, const ScriptValues& args) = 0;
  // A full collection of the script heap.
  virtual void LuaGC() = 0;
};

}  // namespace Marlo
