/*
 * Builds the Lua table of the "pb" module from function groups defined elsewhere, and separately
 * describes the same functions as plain data that can be read without a Lua state.
 */
#include "script/LuaPb.h"

#include "script/LuaPbInternal.h"

namespace LuaFramework {

int luaopen_pb(lua_State* L) {
  pb::OpenStates(L);
  pb::OptionsOf(L);
  // The table must stay on top of the stack through the calls below: AddDecodeFunctions, for one,
  // gives luaL_register a null name, which fills whatever table is on top.
  lua_newtable(L);
  pb::AddTypeFunctions(L);
  pb::AddEncodeFunctions(L);
  pb::AddDecodeFunctions(L);
  pb::AddOptionFunctions(L);
  return 1;
}

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. Nothing ties the rows to the registered functions; a change to one must be repeated in
// the other.
const std::vector<PbFunctionSignature>& PbFunctionSignatures() {
  // Kinds and names pair by position. A row cannot express a variable count: unpack's single
  // "fieldNames" stands for every argument from the third on.
  static const std::vector<PbFunctionSignature> functions = {
      {"load", {"string"}, {"boolean", "integer", "string?"}, {"bytes"}},
      {"loadfile", {"string"}, {"boolean", "integer|string", "string?"}, {"path"}},
      {"encode", {"string", "table"}, {"string"}, {"type", "data"}},
      {"decode", {"string", "string?", "table?"}, {"table"}, {"type", "bytes", "target"}},
      {"pack", {"string", "any"}, {"string"}, {"type", "values"}},
      {"unpack", {"string", "string", "string?"}, {"any"}, {"bytes", "type", "fieldNames"}},
      {"clear", {"string?", "string?"}, {}, {"type", "field"}},
      {"type", {"string"}, {"string?", "string?", "string?"}, {"name"}},
      {"types", {}, {"function"}, {}},
      {"field",
       {"string", "string|integer"},
       {"string?", "integer?", "string?", "string?", "string?", "string?", "integer?"},
       {"type", "field"}},
      {"fields", {"string"}, {"function?"}, {"type"}},
      {"enum", {"string", "string|integer"}, {"integer|string?"}, {"type", "value"}},
      {"defaults", {"string", "table?"}, {"table?"}, {"type", "table"}},
      {"state", {"userdata?"}, {"userdata"}, {"state"}},
      {"option", {"string"}, {}, {"name"}},
      {"hook", {"string", "function?"}, {"function?"}, {"type", "fn"}},
      {"encode_hook", {"string", "function?"}, {"function?"}, {"type", "fn"}},
      {"tohex", {"string", "integer?", "integer?"}, {"string"}, {"bytes", "i", "j"}},
      {"fromhex", {"string"}, {"string"}, {"text"}},
      {"result", {"string", "integer?", "integer?"}, {"string"}, {"bytes", "i", "j"}},
      {"typefmt", {"string"}, {"string?"}, {"typeOrLetter"}},
  };
  return functions;
}

}  // namespace LuaFramework
