#pragma once
// The "pb" Lua module: protocol-buffer encoding for the scripts over
// libprotobuf's descriptor pool and dynamic messages.
//
//   local pb = require "pb"
//   assert(pb.load(descriptorSetBytes))      -- a serialized FileDescriptorSet
//   local bytes = pb.encode("game.Login", {user = "ann", seat = 3})
//   local msg = pb.decode("game.Login", bytes)
//
// Functions: load(bytes) and loadfile(path) -> true | false, message;
// encode(type, table) -> bytes; decode(type, bytes) -> table; clear([type]);
// type(name) -> name, basename, "message" | "enum" | "map";
// types() -> iterator of the same; field(type, name) and fields(type) ->
// name, number, type, default, "optional" | "required" | "repeated" |
// "packed", oneof name, oneof index; enum(type, name | number) -> the other;
// defaults(type) -> table of field defaults.
// Type names may be given with or without the leading "."; they are
// returned fully qualified with it (".game.Login"). Enumerations decode to
// their value names, 64-bit integers to Lua numbers, bytes to Lua strings.
// Bad input (unknown type or field, a value of the wrong kind, an integer out
// of range, malformed bytes) is a Lua error naming the type and field.
//
// The loaded types belong to the Lua state that opened the module; the
// module keeps them in the registry and frees them when the state closes.

struct lua_State;

namespace LuaFramework {

int luaopen_pb(lua_State* L);

}  // namespace LuaFramework
