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
// Loading: load(bytes) -> true, bytes read | false, offset reached, why;
// loadfile(path) the same, or false, why when the file cannot be opened.
// Sets may come in any order (a file waits until its imports are loaded); a
// file name loaded again adds its types (one of the same name is replaced).
// libprotobuf validates every descriptor; a bad set changes nothing.
// Codec: encode(type, table) -> bytes (protoc's bytes); decode(type, bytes[,
// table]) -> table (a given table gets the decoded values and defaults, its
// other keys stay); pack(type, ...) / unpack(bytes, type[, field names]):
// the fields as positional values in number order. Encoding skips keys that
// are not fields, wraps integers into the field's width, cuts fractions,
// takes numeric strings and "#123" / "#0x10" strings for numbers and any
// number for an enum; proto3 text must be UTF-8. Decoding names the chosen
// member of each oneof (t[oneof] = member, proto3 optional fields too),
// decodes enums by name (the last alias) and numbers an enum does not define
// as numbers; malformed bytes are a Lua error.
// Types: clear([type[, field]]); type(name) -> full name, base name, "message"
// | "enum" | "map"; types() (a stateless iterator); field(type, name |
// number) and fields(type) -> name, number, type, default text, "optional" |
// "repeated" | "packed"[, oneof name, oneof index]; fields(enum) -> name,
// value; unknown types give nil. enum(type, name | number) -> the other.
// defaults(type[, table | nil]); defaults("*map" | "*array"[, metatable]).
// option(name): enum_as_name (default) | enum_as_value; int64_as_number
// (default) | int64_as_string | int64_as_hexstring ("#..." strings for values
// outside the 32-bit range); auto_default_values (default: proto3 zero
// values, empty arrays and maps) | no_default_values | use_default_values |
// use_default_metatable; [no_]decode_default_array;
// [no_]decode_default_message; [no_]encode_default_values (zero values a
// table gives are written too); [no_]encode_order (fields are always written
// in number order); enable_hooks | disable_hooks (default);
// enable_enchooks | disable_enchooks (default).
// hook(type[, fn | nil]) and encode_hook(type[, fn | nil]) -> the previous
// hook. state() -> the type database object; state(s | nil) installs s (nil:
// an empty one) and returns the previous. Hooks and defaults belong to a
// state; options to the Lua VM.
// Helpers: tohex(bytes[, i, j]) -> "0A FF"; fromhex(text) -> bytes;
// result(bytes[, i, j]) -> the bytes from i to j; typefmt(type name | letter)
// -> the pack-format letter of a field type, or the type of a letter.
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
// results ("string", "table?", "integer|string", ...) and the parameters'
// names.
struct PbFunctionSignature {
  std::string name;
  std::vector<std::string> parameters;
  std::vector<std::string> results;
  std::vector<std::string> parameterNames;  // one per parameter
};
const std::vector<PbFunctionSignature>& PbFunctionSignatures();

}  // namespace LuaFramework
