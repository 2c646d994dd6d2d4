#pragma once
// A fresh LuaJIT VM with the shell's classes registered, closed at the end
// of the test. Run() gives a chunk's first result as text, or "error: " and
// the error message.

#include <lua.hpp>

#include <string>

namespace bind_test {

class LuaVm {
 public:
  LuaVm();
  ~LuaVm();
  LuaVm(const LuaVm&) = delete;
  LuaVm& operator=(const LuaVm&) = delete;

  lua_State* L() const { return L_; }
  // Runs `code`; the first result converted with tostring, "nil" when there
  // is none, or "error: <message>".
  std::string Run(const std::string& code);
  // Closes the VM early (what a reset of the script host does).
  void Close();

 private:
  lua_State* L_;
};

}  // namespace bind_test
