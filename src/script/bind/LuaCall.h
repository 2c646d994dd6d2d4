#pragma once
// The one way C++ calls Lua: a protected call with a traceback and an
// explicit policy for script errors, one pusher of shell values, and a
// stack guard. The script host calls its entry points with Raise (the shell
// caller sees the error); the shell's listener lists call script functions
// with LogAndGoOn (one failing listener must not stop the others). Main
// thread only, like the VM.

#include <lua.hpp>

#include <any>
#include <stdexcept>
#include <string>

namespace LuaFramework {

// A script error raised to the shell: the script's message and its traceback.
class LuaException : public std::runtime_error {
 public:
  LuaException(const std::string& message, const std::string& traceback);
  const std::string& message() const { return message_; }
  const std::string& traceback() const { return traceback_; }

 private:
  std::string message_;
  std::string traceback_;
};

namespace bind {

enum class OnScriptError {
  Raise,       // throw LuaException to the C++ caller
  LogAndGoOn,  // log "script callback failed: <message and traceback>" on the engine log
};

// Calls the function below `nargs` arguments on the stack in protected mode
// with a traceback. Returns the number of results left where the function
// was (LUA_MULTRET), or -1 after a logged error (LogAndGoOn); the stack is
// then back below the function. Raise throws instead.
int CallProtected(lua_State* L, int nargs, OnScriptError policy);

// Pushes a shell value: nil for an empty any, booleans, numbers (int, long
// long, float, double; 64-bit integers as Lua numbers), strings (byte
// strings included), const char*, arrays (std::vector<std::any>,
// std::vector<std::string>) as 1-based tables, and objects of registered
// classes through the binding; nil for anything else.
void PushAny(lua_State* L, const std::any& value);

// Puts the stack back to its height at construction when it goes out of
// scope, whatever path left the scope (results read, an exception).
class StackGuard {
 public:
  explicit StackGuard(lua_State* L) : L_(L), top_(lua_gettop(L)) {}
  // Restores to `top` (below values already pushed for a call).
  StackGuard(lua_State* L, int top) : L_(L), top_(top) {}
  ~StackGuard() { lua_settop(L_, top_); }
  StackGuard(const StackGuard&) = delete;
  StackGuard& operator=(const StackGuard&) = delete;
  int top() const { return top_; }

 private:
  lua_State* L_;
  int top_;
};

}  // namespace bind
}  // namespace LuaFramework
