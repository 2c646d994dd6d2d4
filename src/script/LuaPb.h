#pragma once
// The "pb" Lua module: protocol-buffer encoding for the scripts over
// libprotobuf's descriptor pool and dynamic messages, with the behaviour of
// the Lua protobuf module that game scripts are written for.
//
//   local pb = require "pb"
//   assert(pb.load(descriptorSetBytes))      -- a serialized FileDescriptorSet
//   local bytes = pb.encode("game.Login", {user = "ann", seat = 3})
//   local msg = pb.decode("game.Login", bytes)
//
// Loading: load(bytes) and loadfile(path) -> true, bytes read | false,
// offset reached, why. Sets may come in any order (a file waits for its
// imports); a file name loaded again adds its types. Descriptors are
// validated by libprotobuf.
// Codec: encode(type, table) -> bytes; decode(type, bytes[, table]) ->
// table; pack(type, ...) / unpack(bytes, type[, field names]): the fields as
// positional values in number order. Encoding skips keys that are not
// fields, wraps integers into the field's width, takes numeric strings and
// "#123" / "#0x10" strings for integers; proto3 text must be UTF-8.
// Decoding (by default) gives proto3 messages their zero values and empty
// arrays and maps, names the chosen member of each oneof (t[oneof] =
// member), decodes enums by name (the last alias) and numbers an enum does
// not define as numbers; malformed bytes are a Lua error.
// Types: clear([type[, field]]); type(name) -> full name, base name, "message"
// | "enum" | "map"; types() (a stateless iterator); field(type, name |
// number) and fields(type) -> name, number, type, default, "optional" |
// "repeated" | "packed"[, oneof name, oneof index]; fields(enum) -> name,
// value; enum(type, name | number) -> the other; defaults(type[, table]),
// "*map" and "*array" for the metatables of decoded maps and arrays.
// Behaviour: option(name) (see LuaPbOptions.cpp), hook(type[, fn]),
// encode_hook(type[, fn]); state([s | nil]) swaps the type database.
// Helpers: tohex, fromhex, result, typefmt.
// Type names may be given with or without the leading "."; they are
// returned fully qualified with it (".game.Login").
//
// The loaded types belong to the Lua state that opened the module; the
// module keeps them in the registry and frees them when the state closes.

#include <string>
#include <vector>

struct lua_State;

namespace LuaFramework {

int luaopen_pb(lua_State* L);

// The module's functions for API listings: Lua kinds of the parameters and
// results ("string", "table?", "integer|string", ...).
struct PbFunctionSignature {
  std::string name;
  std::vector<std::string> parameters;
  std::vector<std::string> results;
};
const std::vector<PbFunctionSignature>& PbFunctionSignatures();

}  // namespace LuaFramework
