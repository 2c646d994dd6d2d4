/*
 * Opens a Lua state with the standard libraries and the exposed classes, runs chunks on it with
 * results or errors turned into text, and closes it at most once.
 */
#include "lua_vm.h"

#include "core/wrap_core.h"
#include "script/bind/LuaBind.h"

namespace bind_test {

LuaVm::LuaVm() : L_(luaL_newstate()) {
  luaL_openlibs(L_);
  LuaFramework::bind::RegisterAll(L_, LuaFramework::RunStateRegistrations());
}

LuaVm::~LuaVm() { Close(); }

void LuaVm::Close() {
  if (L_ != nullptr) lua_close(L_);
  L_ = nullptr;
}

std::string LuaVm::Run(const std::string& code) {
  // The saved top is restored on both paths, so repeated runs leave nothing on the stack.
  const int top = lua_gettop(L_);
  std::string out;
  if (luaL_loadbuffer(L_, code.data(), code.size(), "=test") != 0 || lua_pcall(L_, 0, 1, 0) != 0) {
    const char* message = lua_tostring(L_, -1);
    out = std::string("error: ") + (message != nullptr ? message : "?");
  } else {
    lua_getglobal(L_, "tostring");
    lua_pushvalue(L_, -2);
    lua_call(L_, 1, 1);
    const char* text = lua_tostring(L_, -1);
    out = text != nullptr ? text : "?";
  }
  lua_settop(L_, top);
  return out;
}

}  // namespace bind_test
