#include "script/LuaPb.h"

#include "script/LuaPbInternal.h"

namespace LuaFramework {

int luaopen_pb(lua_State* L) {
  pb::OpenStates(L);
  pb::OptionsOf(L);
  lua_newtable(L);
  pb::AddTypeFunctions(L);
  pb::AddEncodeFunctions(L);
  pb::AddDecodeFunctions(L);
  pb::AddOptionFunctions(L);
  return 1;
}

const std::vector<PbFunctionSignature>& PbFunctionSignatures() {
  static const std::vector<PbFunctionSignature> functions = {
      {"load", {"string"}, {"boolean", "integer", "string?"}},
      {"loadfile", {"string"}, {"boolean", "integer|string", "string?"}},
      {"encode", {"string", "table"}, {"string"}},
      {"decode", {"string", "string?", "table?"}, {"table"}},
      {"pack", {"string", "any"}, {"string"}},
      {"unpack", {"string", "string", "string?"}, {"any"}},
      {"clear", {"string?", "string?"}, {}},
      {"type", {"string"}, {"string?", "string?", "string?"}},
      {"types", {}, {"function"}},
      {"field", {"string", "string|integer"}, {"string?", "integer?", "string?", "string?", "string?", "string?", "integer?"}},
      {"fields", {"string"}, {"function?"}},
      {"enum", {"string", "string|integer"}, {"integer|string?"}},
      {"defaults", {"string", "table?"}, {"table?"}},
      {"state", {"userdata?"}, {"userdata"}},
      {"option", {"string"}, {}},
      {"hook", {"string", "function?"}, {"function?"}},
      {"encode_hook", {"string", "function?"}, {"function?"}},
      {"tohex", {"string", "integer?", "integer?"}, {"string"}},
      {"fromhex", {"string"}, {"string"}},
      {"result", {"string", "integer?", "integer?"}, {"string"}},
      {"typefmt", {"string"}, {"string?"}},
  };
  return functions;
}

}  // namespace LuaFramework
