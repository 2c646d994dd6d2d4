/*
 * Carries calls and values from C++ into Lua. CallProtected runs a function under a traceback
 * handler, then either logs a failure or splits its text into message and traceback for a
 * LuaException. PushAny turns a std::any into one Lua value, calling itself for nested arrays and
 * asking the binding's pushers about types it does not handle itself.
 */
#include "script/bind/LuaCall.h"

#include <string_view>
#include <vector>

#include "engine/log/log.h"
#include "script/bind/BindCore.h"

namespace LuaFramework {

LuaException::LuaException(const std::string& message, const std::string& traceback)
    : std::runtime_error(traceback.empty() ? message : message + "\n" + traceback),
      message_(message),
      traceback_(traceback) {}

namespace bind {

namespace {

constexpr std::string_view kTracebackMarker = "\nstack traceback:";

int Traceback(lua_State* L) {
  const char* message = lua_tostring(L, 1);
  if (message == nullptr) {
    // A non-string error object: say what it was instead of losing it.
    message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
  }
  // Level 1 starts the trace at the function that raised the error, leaving out this handler.
  luaL_traceback(L, L, message, 1);
  return 1;
}

}  // namespace

int CallProtected(lua_State* L, int nargs, OnScriptError policy) {
  // With 5 values on the stack and nargs 2, the function is at 3; the handler takes slot 3 and
  // moves the function to 4.
  const int function = lua_gettop(L) - nargs;
  lua_pushcfunction(L, Traceback);
  lua_insert(L, function);
  if (lua_pcall(L, nargs, LUA_MULTRET, function) == 0) {
    lua_remove(L, function);
    // Removing the handler shifts the results down to `function`: from 3 to a top of 4 makes 2
    // results.
    return lua_gettop(L) - function + 1;
  }
  std::size_t length = 0;
  const char* text = lua_tolstring(L, -1, &length);
  // Copied before lua_settop, since popping the error value may let Lua collect the text.
  const std::string full = text != nullptr ? std::string(text, length) : std::string("(error without message)");
  lua_settop(L, function - 1);
  if (policy == OnScriptError::LogAndGoOn) {
    LogCallbackError(full);
    return -1;
  }
  const auto split = full.find(kTracebackMarker);
  if (split == std::string::npos) throw LuaException(full, "");
  // The +1 skips the newline that begins the marker.
  throw LuaException(full.substr(0, split), full.substr(split + 1));
}

void PushAny(lua_State* L, const std::any& value) {
  // Each nesting level keeps its table on the stack while its elements are pushed, so every call
  // reserves room anew.
  luaL_checkstack(L, 3, "values nested too deep");
  if (!value.has_value()) {
    lua_pushnil(L);
  } else if (const auto* text = std::any_cast<std::string>(&value)) {
    lua_pushlstring(L, text->data(), text->size());
  } else if (const auto* chars = std::any_cast<const char*>(&value)) {
    if (*chars == nullptr) {
      lua_pushnil(L);
    } else {
      lua_pushstring(L, *chars);
    }
  } else if (const auto* flag = std::any_cast<bool>(&value)) {
    lua_pushboolean(L, *flag ? 1 : 0);
  } else if (const auto* number = std::any_cast<int>(&value)) {
    lua_pushnumber(L, *number);
  } else if (const auto* wide = std::any_cast<long long>(&value)) {
    lua_pushnumber(L, static_cast<lua_Number>(*wide));
  } else if (const auto* single = std::any_cast<float>(&value)) {
    lua_pushnumber(L, *single);
  } else if (const auto* real = std::any_cast<double>(&value)) {
    lua_pushnumber(L, *real);
  } else if (const auto* list = std::any_cast<std::vector<std::any>>(&value)) {
    lua_createtable(L, static_cast<int>(list->size()), 0);
    for (std::size_t k = 0; k < list->size(); ++k) {
      // An empty or unknown element pushes nil, which leaves a hole at k + 1 and keeps later
      // indices unchanged.
      PushAny(L, (*list)[k]);
      lua_rawseti(L, -2, static_cast<int>(k + 1));
    }
  } else if (const auto* strings = std::any_cast<std::vector<std::string>>(&value)) {
    lua_createtable(L, static_cast<int>(strings->size()), 0);
    for (std::size_t k = 0; k < strings->size(); ++k) {
      lua_pushlstring(L, (*strings)[k].data(), (*strings)[k].size());
      lua_rawseti(L, -2, static_cast<int>(k + 1));
    }
  } else if (AnyPusher push = FindAnyPusher(L, value.type())) {
    push(L, value);
  } else {
    lua_pushnil(L);
  }
}

}  // namespace bind
}  // namespace LuaFramework
