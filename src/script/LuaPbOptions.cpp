// The "pb" module's options, hooks and small byte helpers.

#include <cstring>
#include <new>
#include <string>

#include "script/LuaPbInternal.h"

namespace LuaFramework::pb {

namespace {

// Holds the module's options and the script functions that change them, install hooks or convert
// bytes. There is one `Options` object per Lua VM; `OptionsOf` creates it on first use and keeps
// it in the registry, so switching the state object leaves the options as they are. Hooks, in
// contrast, go into the environment tables of the current state, where `PushHook` looks them up.
// The byte helpers work on plain Lua strings and share no state.
constexpr const char* kOptionsKey = "LuaFramework.pb.options";

struct OptionSwitch {
  const char* name;
  void (*apply)(Options&);
};

// Switches that write the same member override each other, so the last call wins: int64_as_string
// followed by int64_as_hexstring leaves `HexString`. The lambdas capture nothing, which lets them
// convert to the plain function pointers of `OptionSwitch`.
const OptionSwitch kOptionSwitches[] = {
    {"enum_as_name", [](Options& o) { o.enumAsName = true; }},
    {"enum_as_value", [](Options& o) { o.enumAsName = false; }},
    {"int64_as_number", [](Options& o) { o.int64 = Int64Mode::Number; }},
    {"int64_as_string", [](Options& o) { o.int64 = Int64Mode::String; }},
    {"int64_as_hexstring", [](Options& o) { o.int64 = Int64Mode::HexString; }},
    {"auto_default_values", [](Options& o) { o.defaults = DefaultsMode::Auto; }},
    {"no_default_values", [](Options& o) { o.defaults = DefaultsMode::None; }},
    {"use_default_values", [](Options& o) { o.defaults = DefaultsMode::Use; }},
    {"use_default_metatable", [](Options& o) { o.defaults = DefaultsMode::Metatable; }},
    {"decode_default_array", [](Options& o) { o.decodeDefaultArray = true; }},
    {"no_decode_default_array", [](Options& o) { o.decodeDefaultArray = false; }},
    {"decode_default_message", [](Options& o) { o.decodeDefaultMessage = true; }},
    {"no_decode_default_message", [](Options& o) { o.decodeDefaultMessage = false; }},
    {"encode_default_values", [](Options& o) { o.encodeDefaultValues = true; }},
    {"no_encode_default_values", [](Options& o) { o.encodeDefaultValues = false; }},
    {"encode_order", [](Options& o) { o.encodeOrder = true; }},
    {"no_encode_order", [](Options& o) { o.encodeOrder = false; }},
    {"enable_hooks", [](Options& o) { o.hooks = true; }},
    {"disable_hooks", [](Options& o) { o.hooks = false; }},
    {"enable_enchooks", [](Options& o) { o.encodeHooks = true; }},
    {"disable_enchooks", [](Options& o) { o.encodeHooks = false; }},
};

int l_option(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  for (const OptionSwitch& option : kOptionSwitches) {
    if (std::strcmp(option.name, name) == 0) {
      option.apply(OptionsOf(L));
      return 0;
    }
  }
  // `luaL_error` does not return; the `return` only satisfies the compiler.
  return luaL_error(L, "pb.option: unknown option '%s'", name);
}

// hook(type[, fn | nil]) and encode_hook(type[, fn | nil]) -> the previous hook.
int SetHook(lua_State* L, const char* kind, bool enumsToo) {
  // "a.B" and ".a.B" end up as one key in the hook table.
  const std::string name = Undotted(luaL_checkstring(L, 1));
  // An absent second argument only asks for the hook, while an explicit nil removes it. This has
  // to be read before `lua_settop`, which turns an absent argument into nil.
  const bool setting = !lua_isnone(L, 2);
  if (setting && !lua_isnil(L, 2)) luaL_checktype(L, 2, LUA_TFUNCTION);
  lua_settop(L, 2);
  const int state = PushCurrentState(L);
  const TypeDatabase& db = DatabaseAt(L, state);
  // `Message` and `Enum` return null for a cleared type too, so its hook can be neither read nor
  // set.
  if (!db.Message(name) && !(enumsToo && db.Enum(name)))
    return luaL_error(L, "pb.%s: unknown %s type '%s'", kind, enumsToo ? "message or enum" : "message", name.c_str());
  PushStateTable(L, state, std::strcmp(kind, "hook") == 0 ? "hooks" : "encode_hooks");
  // The old hook is fetched before the store and stays on top of the stack as the result; nil
  // means there was none.
  lua_getfield(L, -1, name.c_str());
  if (setting) {
    lua_pushvalue(L, 2);
    lua_setfield(L, -3, name.c_str());
  }
  return 1;
}

int l_hook(lua_State* L) { return SetHook(L, "hook", false); }
int l_encode_hook(lua_State* L) { return SetHook(L, "encode_hook", true); }

// The bytes of argument 1 from i to j (1-based, negative from the end, as string.sub).
std::string Range(lua_State* L) {
  size_t length = 0;
  const char* data = luaL_checklstring(L, 1, &length);
  const auto size = static_cast<lua_Integer>(length);
  lua_Integer i = luaL_optinteger(L, 2, 1);
  lua_Integer j = luaL_optinteger(L, 3, -1);
  // For 5 bytes, i = -3 becomes -3 + 6 = 3 and j = -1 becomes 5, which selects bytes 3 to 5. The
  // clamping has to follow this step: i = -9 becomes -3 and then 1.
  if (i < 0) i += size + 1;
  if (j < 0) j += size + 1;
  if (i < 1) i = 1;
  if (j > size) j = size;
  // Covers empty input as well: with size 0 the defaults give i = 1 and j = 0.
  if (i > j) return {};
  return std::string(data + i - 1, static_cast<size_t>(j - i + 1));
}

// tohex(bytes[, i[, j]]) -> "0A FF ..."
int l_tohex(lua_State* L) {
  const std::string bytes = Range(L);
  std::string text;
  // The unsigned type matters: a byte such as 0xAF held in a signed char would be negative, and so
  // would the index `c >> 4`.
  for (unsigned char c : bytes) {
    if (!text.empty()) text += ' ';
    text += "0123456789ABCDEF"[c >> 4];
    text += "0123456789ABCDEF"[c & 15];
  }
  lua_pushlstring(L, text.data(), text.size());
  return 1;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// fromhex("0a ff") -> bytes; blanks between digits are skipped.
int l_fromhex(lua_State* L) {
  size_t length = 0;
  const char* text = luaL_checklstring(L, 1, &length);
  std::string bytes;
  // The first digit of a pair waits here; -1 means none is pending. Blanks do not reset it, so "0
  // a" still gives the single byte 0x0A.
  int high = -1;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r') continue;
    const int digit = HexDigit(text[i]);
    // The reported position is 1-based and counts the skipped blanks.
    if (digit < 0) return luaL_error(L, "pb.fromhex: '%c' at %d is not a hex digit", text[i], static_cast<int>(i + 1));
    if (high < 0) {
      high = digit;
    } else {
      bytes += static_cast<char>(high * 16 + digit);
      high = -1;
    }
  }
  if (high >= 0) return luaL_error(L, "pb.fromhex: an odd number of hex digits");
  lua_pushlstring(L, bytes.data(), bytes.size());
  return 1;
}

// result(bytes[, i[, j]]) -> the bytes from i to j: scripts written for
// buffer objects read their bytes this way; here bytes are Lua strings.
int l_result(lua_State* L) {
  const std::string bytes = Range(L);
  lua_pushlstring(L, bytes.data(), bytes.size());
  return 1;
}

// A field type and the letter that names its wire form in pack formats.
struct TypeLetter {
  const char* type;
  const char* letter;
};
// Order matters for the lookup by letter, which takes the first match: "s" stands for string,
// bytes and message and gives "string".
const TypeLetter kTypeLetters[] = {
    {"double", "F"},  {"float", "f"},    {"int64", "I"},    {"uint64", "U"}, {"int32", "i"},   {"fixed64", "X"},
    {"fixed32", "x"}, {"bool", "b"},     {"string", "s"},   {"bytes", "s"},  {"message", "s"}, {"uint32", "u"},
    {"enum", "v"},    {"sfixed32", "y"}, {"sfixed64", "Y"}, {"sint32", "j"}, {"sint64", "J"},
};

// typefmt(type name) -> letter; typefmt(letter) -> the type name.
int l_typefmt(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  for (const TypeLetter& entry : kTypeLetters) {
    if (std::strcmp(entry.type, name) == 0) {
      lua_pushstring(L, entry.letter);
      return 1;
    }
  }
  for (const TypeLetter& entry : kTypeLetters) {
    if (std::strcmp(entry.letter, name) == 0) {
      lua_pushstring(L, entry.type);
      return 1;
    }
  }
  // An unknown name or letter gives nil, not an error.
  lua_pushnil(L);
  return 1;
}

const luaL_Reg kOptionFunctions[] = {
    {"option", l_option},   {"hook", l_hook},     {"encode_hook", l_encode_hook}, {"tohex", l_tohex},
    {"fromhex", l_fromhex}, {"result", l_result}, {"typefmt", l_typefmt},         {nullptr, nullptr},
};

}  // namespace

// The reference stays valid for the life of the VM, because the registry entry keeps the userdata
// from being collected and Lua does not move userdata. The stack is left as it was found.
Options& OptionsOf(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kOptionsKey);
  auto* options = static_cast<Options*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  if (options) return *options;
  options = new (lua_newuserdata(L, sizeof(Options))) Options();  // trivially destructible: no __gc
  lua_setfield(L, LUA_REGISTRYINDEX, kOptionsKey);
  return *options;
}

// With a null library name, `luaL_register` adds the functions to the table on top of the stack,
// which the caller must have pushed.
void AddOptionFunctions(lua_State* L) { luaL_register(L, nullptr, kOptionFunctions); }

}  // namespace LuaFramework::pb
