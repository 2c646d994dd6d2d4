/*
 * Gives Lua a table of functions that turn Lua tables into protobuf bytes and back, using message
 * types loaded at run time. Loading parses a serialized descriptor set into the PbState kept in
 * the VM's registry and rebuilds its descriptor pool and message factory. The other functions look
 * types up there by name on every call, so nothing has to hold a descriptor across a reload.
 * Encoding walks a table into a dynamic message through Encoder and serializes it; decoding parses
 * bytes into such a message and pushes it as nested tables. Until a set is loaded, message lookups
 * find nothing and raise an error.
 */
#include "script/LuaPb.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/descriptor_database.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace LuaFramework {

namespace {

namespace gp = google::protobuf;
using FD = gp::FieldDescriptor;

// Registry key under which luaopen_pb stores the state and State() finds it again; both must use
// the same string.
constexpr const char* kStateKey = "LuaFramework.pb.state";
// Deepest nesting Encoder accepts, with the outermost message at depth 0. A table that contains
// itself would otherwise recurse until the C stack runs out.
constexpr int kMaxDepth = 100;

// Collects the first error the pool reports while it builds a file.
class FirstError : public gp::DescriptorPool::ErrorCollector {
 public:
  void AddError(const std::string& filename, const std::string& element, const gp::Message*, ErrorLocation,
                const std::string& message) override {
    // Joins file, element and message, as in "shop.proto: shop.Item: reason"; the element part is
    // left out when the pool names none. The test for empty text is what keeps a later report from
    // overwriting the first.
    if (text.empty()) text = filename + ": " + (element.empty() ? "" : element + ": ") + message;
  }
  std::string text;
};

// The types one Lua state has loaded. The pool reads the loaded files and,
// for imports such as google/protobuf/timestamp.proto that a set leaves out,
// the descriptors compiled into libprotobuf.
struct PbState {
  // File names are unique in here, which LoadBytes maintains. This list is the source from which
  // Rebuild makes everything below it.
  std::vector<gp::FileDescriptorProto> files;  // in load order; a reloaded name replaces its entry
  // Full names without the leading dot. Hiding works at lookup by name only: the descriptor stays
  // in the pool, so a message with a field of a hidden type can still be encoded and decoded.
  std::set<std::string> hidden;                 // types dropped by clear(type)
  std::unique_ptr<gp::SimpleDescriptorDatabase> loaded;
  std::unique_ptr<gp::DescriptorPoolDatabase> builtIn;
  std::unique_ptr<gp::MergedDescriptorDatabase> merged;
  std::unique_ptr<gp::DescriptorPool> pool;
  std::unique_ptr<gp::DynamicMessageFactory> factory;
  // The descriptors of the loaded files in load order, owned by the pool. Built-in imports are not
  // in this list, so types() does not list them even though they can be found by name.
  std::vector<const gp::FileDescriptor*> built;

  // Drops what Rebuild made, users before what they use: the factory's messages refer to pool
  // descriptors, and the pool reads from the databases. `files` and `hidden` are kept, so a
  // Rebuild can follow.
  void Reset() {
    factory.reset();
    pool.reset();
    merged.reset();
    builtIn.reset();
    loaded.reset();
    built.clear();
  }

  // Builds every file; on failure the state keeps no pool and `error` says why.
  bool Rebuild(std::string& error) {
    Reset();
    loaded = std::make_unique<gp::SimpleDescriptorDatabase>();
    for (const auto& file : files) {
      // Add refuses a file that conflicts with one already in the database, for instance two
      // differently named files that define the same symbol.
      if (!loaded->Add(file)) {
        error = "cannot add " + file.name();
        Reset();
        return false;
      }
    }
    builtIn = std::make_unique<gp::DescriptorPoolDatabase>(*gp::DescriptorPool::generated_pool());
    // The loaded files come first, so when a set brings its own copy of a file that libprotobuf
    // also has compiled in, the set's copy is used.
    merged = std::make_unique<gp::MergedDescriptorDatabase>(loaded.get(), builtIn.get());
    FirstError collector;
    pool = std::make_unique<gp::DescriptorPool>(merged.get(), &collector);
    for (const auto& file : files) {
      // Asking for a file by name makes the pool build it and, through the database, its imports.
      // The order of `files` therefore does not matter: a file may come before the one it imports.
      const gp::FileDescriptor* descriptor = pool->FindFileByName(file.name());
      if (!descriptor) {
        error = collector.text.empty() ? "cannot build " + file.name() : collector.text;
        Reset();
        return false;
      }
      built.push_back(descriptor);
    }
    // Made last, so a state has either both pool and factory or neither; the encode and decode
    // functions rely on this when they use the factory after finding a type.
    factory = std::make_unique<gp::DynamicMessageFactory>(pool.get());
    return true;
  }
};

// The "__gc" handler of the registry userdata, which ends the state's life when the VM closes. The
// userdata holds just a pointer, so the C++ object has to be deleted here; clearing the slot keeps
// a second run from deleting it again.
int GcState(lua_State* L) {
  auto* state = static_cast<PbState**>(lua_touserdata(L, 1));
  if (state && *state) {
    delete *state;
    *state = nullptr;
  }
  return 0;
}

// Requires that luaopen_pb has run on this VM, as the slot is dereferenced without a test. The
// reference stays good after the pop because the registry still holds the userdata.
PbState& State(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kStateKey);
  auto* slot = static_cast<PbState**>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return **slot;
}

// Lua sees full type names with a leading dot, ".game.Login", while the pool and `hidden` use
// "game.Login". Names going out pass through here, names coming in through Undotted.
std::string Dotted(const std::string& fullName) { return "." + fullName; }

// Removes one leading dot if there is one, so scripts may write ".game.Login" or "game.Login" for
// the same type.
std::string Undotted(const char* name) { return name[0] == '.' ? std::string(name + 1) : std::string(name); }

const gp::Descriptor* FindMessage(PbState& state, const std::string& name) {
  // The pool is null before the first load and after a full clear(); both look like an unknown
  // type to the caller.
  if (!state.pool || state.hidden.count(name)) return nullptr;
  return state.pool->FindMessageTypeByName(name);
}

const gp::EnumDescriptor* FindEnum(PbState& state, const std::string& name) {
  if (!state.pool || state.hidden.count(name)) return nullptr;
  return state.pool->FindEnumTypeByName(name);
}

// Takes the type name at `index` and returns a descriptor that is never null: luaL_error does not
// return. `function` only serves to name the pb function in the error text.
const gp::Descriptor* CheckMessage(lua_State* L, int index, const char* function) {
  const char* name = luaL_checkstring(L, index);
  const gp::Descriptor* type = FindMessage(State(L), Undotted(name));
  if (!type) luaL_error(L, "pb.%s: unknown message type '%s'", function, name);
  return type;
}

// ---- encoding ---------------------------------------------------------------

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsUtf8(const char* text, size_t length) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  while (i < length) {
    const unsigned char c = s[i];
    int extra = 0;
    std::uint32_t point = 0;
    if (c < 0x80) {
      // ASCII is one byte and needs no further checks.
      ++i;
      // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII
      // characters; 0x80 to 0xBF are continuation bytes and cannot start a character.
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      point = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      point = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      point = c & 0x07;
    } else {
      return false;
    }
    // The lead byte and its `extra` followers must all fit. With two bytes left and a three-byte
    // lead, 2 <= 2 holds and the text is refused before anything past its end is read.
    if (length - i <= static_cast<size_t>(extra)) return false;
    for (int k = 1; k <= extra; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits. For E2 82 AC the lead leaves 0x2, then 0x82, then
      // 0x20AC, the euro sign.
      point = (point << 6) | (s[i + k] & 0x3F);
    }
    // Catches what the lead byte alone cannot show: E0 80 80 has a valid shape but decodes to 0,
    // which is below 0x800 and so overlong, and ED A0 80 decodes to the surrogate 0xD800.
    if ((extra == 2 && point < 0x800) || (extra == 3 && point < 0x10000) || point > 0x10FFFF ||
        (point >= 0xD800 && point <= 0xDFFF)) {
      return false;
    }
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

// Fills messages from Lua tables; the first problem stops the walk and is
// kept in `error` (raised as a Lua error once no C++ object is left on the stack).
class Encoder {
 public:
  explicit Encoder(lua_State* L) : L(L) {}
  std::string error;

  // Copies each key of the table at `index` into the field of that name. Unknown keys are an error
  // instead of being skipped, so a misspelt field name shows up at once. On success and on failure
  // the Lua stack is left as it was found.
  bool FillMessage(int index, gp::Message* message, int depth) {
    const gp::Descriptor* type = message->GetDescriptor();
    if (depth > kMaxDepth) return Fail("'" + Dotted(type->full_name()) + "' is nested too deep (a table that contains itself?)");
    // lua_checkstack reports failure by its result. luaL_checkstack would raise a Lua error from
    // the middle of the walk, where C++ objects are still alive.
    if (!lua_checkstack(L, 4)) return Fail("out of Lua stack space");
    // The pushes below would shift a relative index, so it is fixed before the first one.
    index = Absolute(index);
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
      // Besides refusing array-like tables, this protects the iteration: lua_tostring on a number
      // key would turn it into a string in place and confuse the following lua_next.
      if (lua_type(L, -2) != LUA_TSTRING) {
        const std::string keyKind = lua_typename(L, lua_type(L, -2));
        lua_pop(L, 2);
        return Fail("message '" + Dotted(type->full_name()) + "' has a key that is not a field name (a " + keyKind + ")");
      }
      const std::string key = lua_tostring(L, -2);
      const FD* field = type->FindFieldByName(key);
      if (!field) {
        lua_pop(L, 2);
        return Fail("message '" + Dotted(type->full_name()) + "' has no field '" + key + "'");
      }
      // If the table sets two members of one oneof, the one visited later replaces the earlier,
      // and lua_next gives no fixed order.
      const bool ok = FillField(-1, message, field, depth);
      // Removes the value but leaves the key, from which lua_next continues. After a failure the
      // key has to go too, which the pop below does.
      lua_pop(L, 1);
      if (!ok) {
        lua_pop(L, 1);
        return false;
      }
    }
    return true;
  }

 private:
  lua_State* L;

  // Turns a relative index into one counted from the bottom: with 5 values on the stack, -1
  // becomes 5 + (-1) + 1 = 5. Positive indices and pseudo-indices such as the registry pass
  // through unchanged.
  int Absolute(int index) const { return index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1; }

  // Returns false so that callers can write `return Fail(...)`. The first text wins, which keeps
  // the message from the innermost place.
  bool Fail(std::string text) {
    if (error.empty()) error = std::move(text);
    return false;
  }

  std::string Where(const FD* field) const { return "field '" + field->name() + "' of '" + Dotted(field->containing_type()->full_name()) + "'"; }

  // Compares the exact Lua type. lua_isnumber and lua_isstring would also accept the string "5" as
  // a number and the number 5 as a string.
  bool Expect(int index, int luaType, const FD* field, const char* what) {
    if (lua_type(L, index) == luaType) return true;
    return Fail(Where(field) + " expects " + what + ", got " + lua_typename(L, lua_type(L, index)));
  }

  bool FillField(int index, gp::Message* message, const FD* field, int depth) {
    index = Absolute(index);
    // Maps are tested first because a map field also counts as repeated, and would otherwise be
    // read as an array.
    if (field->is_map()) return FillMap(index, message, field, depth);
    if (field->is_repeated()) {
      if (!Expect(index, LUA_TTABLE, field, "a table (array)")) return false;
      const int count = static_cast<int>(lua_objlen(L, index));
      // Lua arrays start at 1. Elements are appended in order, so entry 1 of the table becomes
      // element 0 of the field.
      for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, index, i);
        const bool ok = SetValue(-1, message, field, true, depth);
        lua_pop(L, 1);
        if (!ok) return false;
      }
      return true;
    }
    return SetValue(index, message, field, false, depth);
  }

  // Reflection presents a map as a repeated field of entry messages with a key and a value field,
  // so each pair of the Lua table becomes one added entry. Expects an absolute index, which
  // FillField provides.
  bool FillMap(int index, gp::Message* message, const FD* field, int depth) {
    if (!Expect(index, LUA_TTABLE, field, "a table (map)")) return false;
    const gp::Descriptor* entry = field->message_type();
    const FD* keyField = entry->map_key();
    const FD* valueField = entry->map_value();
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
      gp::Message* item = message->GetReflection()->AddMessage(message, field);
      // The key lies at -2 and the value at -1. SetValue checks the Lua type before it reads, so a
      // number key is not converted in place, which would upset lua_next. Through depth + 1 here
      // and again in SetValue, a message inside a map counts as two levels.
      bool ok = SetValue(-2, item, keyField, false, depth + 1) && SetValue(-1, item, valueField, false, depth + 1);
      lua_pop(L, 1);
      if (!ok) {
        lua_pop(L, 1);
        return false;
      }
    }
    return true;
  }

  // An integer of the field's kind from a Lua number (whole, in range) or,
  // for 64-bit fields, a decimal string.
  template <class T>
  bool Integer(int index, const FD* field, T& out) {
    // A Lua number is a double and holds whole numbers exactly only up to 2^53, so an id such as
    // 9007199254740993 can be given exactly only as a string. 32-bit fields fit a double and take
    // no strings.
    if (lua_type(L, index) == LUA_TSTRING && sizeof(T) == 8) {
      const char* text = lua_tostring(L, index);
      errno = 0;
      char* end = nullptr;
      if constexpr (std::is_signed_v<T>) {
        const long long value = std::strtoll(text, &end, 10);
        out = static_cast<T>(value);
      } else {
        // strtoull accepts a minus sign and wraps the result: "-1" would come out as
        // 18446744073709551615 without an error.
        if (text[0] == '-') return Fail(Where(field) + " expects an unsigned integer, got \"" + text + "\"");
        const unsigned long long value = std::strtoull(text, &end, 10);
        out = static_cast<T>(value);
      }
      // errno catches numbers too large for 64 bits, `end == text` a string without digits, and
      // the last test leftovers such as the "x" in "12x".
      if (errno != 0 || end == text || *end != '\0') return Fail(Where(field) + " expects an integer, got \"" + std::string(text) + "\"");
      return true;
    }
    if (!Expect(index, LUA_TNUMBER, field, "an integer")) return false;
    const double value = lua_tonumber(L, index);
    // Refuses NaN, the infinities and fractions such as 1.5.
    if (!std::isfinite(value) || std::floor(value) != value)
      return Fail(Where(field) + " expects an integer, got " + std::to_string(value));
    // 2^63 and 2^64 are exactly representable; the range ends just below them.
    const double low = static_cast<double>(std::numeric_limits<T>::min());
    // The upper limit is exclusive. For int32 it is 2147483647 + 1, so 2147483647 passes and
    // 2147483648 does not. The 64-bit limits are written out because their maximum has no exact
    // double.
    const double high = std::is_same_v<T, std::int64_t>    ? 9223372036854775808.0
                        : std::is_same_v<T, std::uint64_t> ? 18446744073709551616.0
                                                           : static_cast<double>(std::numeric_limits<T>::max()) + 1;
    if (value < low || value >= high) return Fail(Where(field) + " value " + std::to_string(value) + " is out of range");
    // Converting a double that is out of the target's range is undefined in C++, so this must stay
    // behind the range check.
    out = static_cast<T>(value);
    return true;
  }

  // Converts the Lua value at `index` to the field's kind and stores it. `add` appends to a
  // repeated field; otherwise the single value is set. Reflection needs the call that matches both
  // kind and label, hence one case per kind.
  bool SetValue(int index, gp::Message* message, const FD* field, bool add, int depth) {
    const gp::Reflection* r = message->GetReflection();
    switch (field->cpp_type()) {
      case FD::CPPTYPE_INT32: {
        std::int32_t v;
        if (!Integer(index, field, v)) return false;
        add ? r->AddInt32(message, field, v) : r->SetInt32(message, field, v);
        return true;
      }
      case FD::CPPTYPE_INT64: {
        std::int64_t v;
        if (!Integer(index, field, v)) return false;
        add ? r->AddInt64(message, field, v) : r->SetInt64(message, field, v);
        return true;
      }
      case FD::CPPTYPE_UINT32: {
        std::uint32_t v;
        if (!Integer(index, field, v)) return false;
        add ? r->AddUInt32(message, field, v) : r->SetUInt32(message, field, v);
        return true;
      }
      case FD::CPPTYPE_UINT64: {
        std::uint64_t v;
        if (!Integer(index, field, v)) return false;
        add ? r->AddUInt64(message, field, v) : r->SetUInt64(message, field, v);
        return true;
      }
      case FD::CPPTYPE_DOUBLE: {
        if (!Expect(index, LUA_TNUMBER, field, "a number")) return false;
        const double v = lua_tonumber(L, index);
        add ? r->AddDouble(message, field, v) : r->SetDouble(message, field, v);
        return true;
      }
      case FD::CPPTYPE_FLOAT: {
        if (!Expect(index, LUA_TNUMBER, field, "a number")) return false;
        const float v = static_cast<float>(lua_tonumber(L, index));
        add ? r->AddFloat(message, field, v) : r->SetFloat(message, field, v);
        return true;
      }
      case FD::CPPTYPE_BOOL: {
        if (!Expect(index, LUA_TBOOLEAN, field, "a boolean")) return false;
        const bool v = lua_toboolean(L, index) != 0;
        add ? r->AddBool(message, field, v) : r->SetBool(message, field, v);
        return true;
      }
      case FD::CPPTYPE_STRING: {
        if (!Expect(index, LUA_TSTRING, field, "a string")) return false;
        size_t length = 0;
        // The length is taken from Lua, since strings and bytes may contain zero bytes.
        const char* data = lua_tolstring(L, index, &length);
        // proto3 text fields must hold UTF-8: a peer refuses the message otherwise.
        if (field->type() == FD::TYPE_STRING && field->file()->syntax() == gp::FileDescriptor::SYNTAX_PROTO3 &&
            !IsUtf8(data, length)) {
          return Fail(Where(field) + " expects UTF-8 text (a bytes field carries raw bytes)");
        }
        std::string v(data, length);
        add ? r->AddString(message, field, std::move(v)) : r->SetString(message, field, std::move(v));
        return true;
      }
      case FD::CPPTYPE_ENUM: return SetEnum(index, message, field, add);
      case FD::CPPTYPE_MESSAGE: {
        if (!Expect(index, LUA_TTABLE, field, "a table (message)")) return false;
        // MutableMessage creates the child even if the table is empty, so `{}` still marks the
        // field as present in the encoded bytes.
        gp::Message* child = add ? r->AddMessage(message, field) : r->MutableMessage(message, field);
        return FillMessage(index, child, depth + 1);
      }
    }
    return Fail(Where(field) + " has a kind this module does not know");
  }

  // Accepts a value's name or its number, the two forms PushEnum produces, so a decoded table can
  // be encoded again.
  bool SetEnum(int index, gp::Message* message, const FD* field, bool add) {
    const gp::Reflection* r = message->GetReflection();
    const gp::EnumDescriptor* type = field->enum_type();
    int number = 0;
    if (lua_type(L, index) == LUA_TSTRING) {
      const std::string name = lua_tostring(L, index);
      const gp::EnumValueDescriptor* value = type->FindValueByName(name);
      if (!value) return Fail(Where(field) + ": '" + Dotted(type->full_name()) + "' has no value '" + name + "'");
      number = value->number();
    } else {
      std::int32_t v;
      if (!Integer(index, field, v)) return false;
      // proto2 enums are closed and take only the numbers they declare. proto3 enums are open, so
      // an undeclared number is passed on as it is.
      if (type->file()->syntax() == gp::FileDescriptor::SYNTAX_PROTO2 && !type->FindValueByNumber(v))
        return Fail(Where(field) + ": '" + Dotted(type->full_name()) + "' has no value " + std::to_string(v));
      number = v;
    }
    add ? r->AddEnumValue(message, field, number) : r->SetEnumValue(message, field, number);
    return true;
  }
};

// ---- decoding -------------------------------------------------------------------

void PushValue(lua_State* L, const gp::Message& message, const FD* field, int at);

// Pushes one table for the message, recursing through PushValue for nested ones. ListFields
// reports only fields that are present, so unset fields are missing from the table, as are proto3
// fields without presence that hold their default; `defaults` supplies those values.
void PushMessage(lua_State* L, const gp::Message& message) {
  luaL_checkstack(L, 6, "pb.decode: message nested too deep");
  const gp::Reflection* r = message.GetReflection();
  std::vector<const FD*> fields;
  r->ListFields(message, &fields);
  lua_createtable(L, 0, static_cast<int>(fields.size()));
  for (const FD* field : fields) {
    if (field->is_map()) {
      lua_newtable(L);
      const int count = r->FieldSize(message, field);
      for (int i = 0; i < count; ++i) {
        const gp::Message& entry = r->GetRepeatedMessage(message, field, i);
        const gp::Descriptor* type = entry.GetDescriptor();
        // An entry's key and value are single fields, hence -1. They end up above the map table,
        // where lua_rawset takes both and stores the pair.
        PushValue(L, entry, type->map_key(), -1);
        PushValue(L, entry, type->map_value(), -1);
        lua_rawset(L, -3);
      }
    } else if (field->is_repeated()) {
      const int count = r->FieldSize(message, field);
      lua_createtable(L, count, 0);
      for (int i = 0; i < count; ++i) {
        PushValue(L, message, field, i);
        // Protobuf counts elements from 0, Lua from 1.
        lua_rawseti(L, -2, i + 1);
      }
    } else {
      PushValue(L, message, field, -1);
    }
    // Each branch above leaves exactly one value on top of the message table, and this call takes
    // it off again.
    lua_setfield(L, -2, field->name().c_str());
  }
}

void PushEnum(lua_State* L, const gp::EnumDescriptor* type, int number) {
  if (const gp::EnumValueDescriptor* value = type->FindValueByNumber(number)) {
    lua_pushstring(L, value->name().c_str());
  } else {
    // A number the enum does not declare, for instance from a peer with a newer definition, is
    // kept as a number instead of being lost.
    lua_pushinteger(L, number);
  }
}

// Pushes element `at` of a repeated field, or the single value when at < 0.
void PushValue(lua_State* L, const gp::Message& m, const FD* f, int at) {
  const gp::Reflection* r = m.GetReflection();
  const bool one = at < 0;
  switch (f->cpp_type()) {
    case FD::CPPTYPE_INT32: lua_pushnumber(L, one ? r->GetInt32(m, f) : r->GetRepeatedInt32(m, f, at)); return;
    case FD::CPPTYPE_INT64:
      lua_pushnumber(L, static_cast<lua_Number>(one ? r->GetInt64(m, f) : r->GetRepeatedInt64(m, f, at)));
      return;
    case FD::CPPTYPE_UINT32: lua_pushnumber(L, one ? r->GetUInt32(m, f) : r->GetRepeatedUInt32(m, f, at)); return;
    case FD::CPPTYPE_UINT64:
      lua_pushnumber(L, static_cast<lua_Number>(one ? r->GetUInt64(m, f) : r->GetRepeatedUInt64(m, f, at)));
      return;
    case FD::CPPTYPE_DOUBLE: lua_pushnumber(L, one ? r->GetDouble(m, f) : r->GetRepeatedDouble(m, f, at)); return;
    case FD::CPPTYPE_FLOAT: lua_pushnumber(L, one ? r->GetFloat(m, f) : r->GetRepeatedFloat(m, f, at)); return;
    case FD::CPPTYPE_BOOL: lua_pushboolean(L, one ? r->GetBool(m, f) : r->GetRepeatedBool(m, f, at)); return;
    case FD::CPPTYPE_STRING: {
      std::string scratch;
      // The reference may point into the message or to `scratch`, which therefore has to live
      // until Lua has copied the bytes.
      const std::string& v = one ? r->GetStringReference(m, f, &scratch) : r->GetRepeatedStringReference(m, f, at, &scratch);
      lua_pushlstring(L, v.data(), v.size());
      return;
    }
    case FD::CPPTYPE_ENUM:
      PushEnum(L, f->enum_type(), one ? r->GetEnumValue(m, f) : r->GetRepeatedEnumValue(m, f, at));
      return;
    case FD::CPPTYPE_MESSAGE: PushMessage(L, one ? r->GetMessage(m, f) : r->GetRepeatedMessage(m, f, at)); return;
  }
  lua_pushnil(L);
}

// Pushes a field's default value (nil for messages and repeated fields).
void PushDefault(lua_State* L, const FD* f) {
  if (f->is_repeated()) {
    lua_pushnil(L);
    return;
  }
  switch (f->cpp_type()) {
    case FD::CPPTYPE_INT32: lua_pushnumber(L, f->default_value_int32()); return;
    case FD::CPPTYPE_INT64: lua_pushnumber(L, static_cast<lua_Number>(f->default_value_int64())); return;
    case FD::CPPTYPE_UINT32: lua_pushnumber(L, f->default_value_uint32()); return;
    case FD::CPPTYPE_UINT64: lua_pushnumber(L, static_cast<lua_Number>(f->default_value_uint64())); return;
    case FD::CPPTYPE_DOUBLE: lua_pushnumber(L, f->default_value_double()); return;
    case FD::CPPTYPE_FLOAT: lua_pushnumber(L, f->default_value_float()); return;
    case FD::CPPTYPE_BOOL: lua_pushboolean(L, f->default_value_bool()); return;
    case FD::CPPTYPE_STRING: lua_pushlstring(L, f->default_value_string().data(), f->default_value_string().size()); return;
    case FD::CPPTYPE_ENUM: lua_pushstring(L, f->default_value_enum()->name().c_str()); return;
    case FD::CPPTYPE_MESSAGE: lua_pushnil(L); return;
  }
  lua_pushnil(L);
}

// ---- functions ---------------------------------------------------------------------

int LoadBytes(lua_State* L, const std::string& bytes) {
  gp::FileDescriptorSet set;
  if (!set.ParseFromString(bytes)) {
    lua_pushboolean(L, 0);
    lua_pushstring(L, "pb.load: the bytes are not a serialized FileDescriptorSet");
    return 2;
  }
  PbState& state = State(L);
  // Kept for the rollback: if the new set does not build, the types that worked before are
  // restored.
  const std::vector<gp::FileDescriptorProto> before = state.files;
  for (const auto& file : set.file()) {
    bool replaced = false;
    for (auto& known : state.files) {
      if (known.name() == file.name()) {
        // Replacing in place keeps one entry per file name, without which the database would
        // refuse the duplicate. Within one set, a later file of the same name replaces the
        // earlier.
        known = file;
        replaced = true;
      }
    }
    if (!replaced) state.files.push_back(file);
  }
  std::string error;
  if (!state.Rebuild(error)) {
    state.files = before;
    std::string ignored;
    // The failed attempt has already dropped the old pool, so it is built again from the restored
    // list. The script is told the first error, not this one.
    state.Rebuild(ignored);
    lua_pushboolean(L, 0);
    lua_pushstring(L, ("pb.load: " + error).c_str());
    return 2;
  }
  // Types of the new set are visible again after a clear(type).
  for (const auto& file : set.file()) {
    // Forms names the way `hidden` stores them: package "game" and message "Login" give
    // "game.Login", an empty package just "Login".
    const std::string package = file.package().empty() ? "" : file.package() + ".";
    for (const auto& message : file.message_type()) state.hidden.erase(package + message.name());
    for (const auto& enumeration : file.enum_type()) state.hidden.erase(package + enumeration.name());
  }
  lua_pushboolean(L, 1);
  lua_pushinteger(L, static_cast<lua_Integer>(bytes.size()));
  return 2;
}

int l_load(lua_State* L) {
  size_t length = 0;
  const char* data = luaL_checklstring(L, 1, &length);
  return LoadBytes(L, std::string(data, length));
}

int l_loadfile(lua_State* L) {
  const char* path = luaL_checkstring(L, 1);
  // Binary mode, because text mode would alter line-end bytes on Windows and corrupt the
  // serialized set.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    lua_pushboolean(L, 0);
    lua_pushfstring(L, "pb.loadfile: cannot open '%s'", path);
    return 2;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return LoadBytes(L, bytes);
}

int l_encode(lua_State* L) {
  const gp::Descriptor* type = CheckMessage(L, 1, "encode");
  luaL_checktype(L, 2, LUA_TTABLE);
  std::string error;
  std::string bytes;
  {
    // The factory owns the prototype; New() makes a separate message that belongs to the caller.
    std::unique_ptr<gp::Message> message(State(L).factory->GetPrototype(type)->New());
    Encoder encoder(L);
    if (encoder.FillMessage(2, message.get(), 0)) {
      // The partial form also serializes a proto2 message whose required fields are not all set.
      // l_decode is equally lenient.
      if (!message->SerializePartialToString(&bytes)) error = "cannot serialize '" + Dotted(type->full_name()) + "'";
    } else {
      error = encoder.error;
    }
  }
  if (!error.empty()) return luaL_error(L, "pb.encode: %s", error.c_str());
  lua_pushlstring(L, bytes.data(), bytes.size());
  return 1;
}

int l_decode(lua_State* L) {
  const gp::Descriptor* type = CheckMessage(L, 1, "decode");
  size_t length = 0;
  // A missing or nil second argument counts as empty bytes, which decode to a message with no
  // field set.
  const char* data = luaL_optlstring(L, 2, "", &length);
  std::unique_ptr<gp::Message> message(State(L).factory->GetPrototype(type)->New());
  if (!message->ParsePartialFromArray(data, static_cast<int>(length))) {
    const std::string name = Dotted(type->full_name());
    // Released by hand, as luaL_error does not return to let the pointer do it.
    message.reset();
    return luaL_error(L, "pb.decode: the bytes are not a valid '%s' message", name.c_str());
  }
  PushMessage(L, *message);
  return 1;
}

// Without an argument forgets the loaded files, the pool and the hidden names. With a type name it
// only hides that type; the name is not checked, so an unknown one is accepted.
int l_clear(lua_State* L) {
  PbState& state = State(L);
  if (lua_isnoneornil(L, 1)) {
    state.Reset();
    state.files.clear();
    state.hidden.clear();
    return 0;
  }
  state.hidden.insert(Undotted(luaL_checkstring(L, 1)));
  return 0;
}

// Pushes three values, for example ".game.Login", "Login", "message". l_type returns them directly
// and AddTypeRow stores them as a row.
void PushTypeInfo(lua_State* L, const std::string& fullName, const std::string& name, const char* kind) {
  lua_pushstring(L, Dotted(fullName).c_str());
  lua_pushstring(L, name.c_str());
  lua_pushstring(L, kind);
}

int l_type(lua_State* L) {
  PbState& state = State(L);
  const std::string name = Undotted(luaL_checkstring(L, 1));
  if (const gp::Descriptor* message = FindMessage(state, name)) {
    // The entry type that protobuf generates for a map field is a message too; the option tells it
    // apart.
    PushTypeInfo(L, message->full_name(), message->name(), message->options().map_entry() ? "map" : "message");
    return 3;
  }
  if (const gp::EnumDescriptor* enumeration = FindEnum(state, name)) {
    PushTypeInfo(L, enumeration->full_name(), enumeration->name(), "enum");
    return 3;
  }
  lua_pushnil(L);
  return 1;
}

// Iterator over a table of rows {a, b, c, ...}: each call returns the next row's values.
int RowIterator(lua_State* L) {
  // Upvalue 1 is the table of rows and upvalue 2 the number of the last row returned, so the
  // position lives in the closure and the loop's own arguments are ignored.
  const int next = static_cast<int>(lua_tointeger(L, lua_upvalueindex(2))) + 1;
  lua_rawgeti(L, lua_upvalueindex(1), next);
  // The nil past the last row is returned as the result, which ends a Lua `for` loop.
  if (lua_isnil(L, -1)) return 1;
  lua_pushinteger(L, next);
  lua_replace(L, lua_upvalueindex(2));
  const int row = lua_gettop(L);
  const int count = static_cast<int>(lua_objlen(L, row));
  luaL_checkstack(L, count, "pb: too many values");
  for (int i = 1; i <= count; ++i) lua_rawgeti(L, row, i);
  return count;
}

void PushRowIterator(lua_State* L) {  // the table of rows is on top
  lua_pushinteger(L, 0);
  // The closure takes both values off the stack as its upvalues and is left in their place.
  lua_pushcclosure(L, RowIterator, 2);
}

// Expects the table of rows on top and leaves it there. `row` is the number of rows so far and is
// raised by one.
void AddTypeRow(lua_State* L, int& row, const std::string& fullName, const std::string& name, const char* kind) {
  lua_createtable(L, 3, 0);
  PushTypeInfo(L, fullName, name, kind);
  // The row table lies below its three values, so they are stored from the last to the first: the
  // kind at 3, the name at 2, the full name at 1. The distance to the table shrinks with each
  // store.
  lua_rawseti(L, -4, 3);
  lua_rawseti(L, -3, 2);
  lua_rawseti(L, -2, 1);
  lua_rawseti(L, -2, ++row);
}

// Adds the message, then its enums, then its nested messages by recursion. Hiding a message leaves
// out just its own row; what is nested in it is still listed.
void AddMessageRows(lua_State* L, PbState& state, int& row, const gp::Descriptor* message) {
  if (!state.hidden.count(message->full_name()))
    AddTypeRow(L, row, message->full_name(), message->name(), message->options().map_entry() ? "map" : "message");
  for (int i = 0; i < message->enum_type_count(); ++i) {
    const gp::EnumDescriptor* e = message->enum_type(i);
    if (!state.hidden.count(e->full_name())) AddTypeRow(L, row, e->full_name(), e->name(), "enum");
  }
  for (int i = 0; i < message->nested_type_count(); ++i) AddMessageRows(L, state, row, message->nested_type(i));
}

int l_types(lua_State* L) {
  PbState& state = State(L);
  lua_newtable(L);
  int row = 0;
  for (const gp::FileDescriptor* file : state.built) {
    for (int i = 0; i < file->enum_type_count(); ++i) {
      const gp::EnumDescriptor* e = file->enum_type(i);
      if (!state.hidden.count(e->full_name())) AddTypeRow(L, row, e->full_name(), e->name(), "enum");
    }
    for (int i = 0; i < file->message_type_count(); ++i) AddMessageRows(L, state, row, file->message_type(i));
  }
  PushRowIterator(L);
  return 1;
}

const char* LabelOf(const FD* f) {
  // A map field is repeated as well and gets its label here.
  if (f->is_repeated()) return f->is_packed() ? "packed" : "repeated";
  return f->is_required() ? "required" : "optional";
}

// Pushes name, number, type, default and label, plus the name and index of the oneof if the field
// belongs to one. Returns the number of values pushed, 5 or 7, which l_field passes on as its
// result count.
int PushFieldInfo(lua_State* L, const FD* f) {
  lua_pushstring(L, f->name().c_str());
  lua_pushinteger(L, f->number());
  if (f->message_type()) {
    lua_pushstring(L, Dotted(f->message_type()->full_name()).c_str());
  } else if (f->enum_type()) {
    lua_pushstring(L, Dotted(f->enum_type()->full_name()).c_str());
  } else {
    lua_pushstring(L, FD::TypeName(f->type()));
  }
  PushDefault(L, f);
  lua_pushstring(L, LabelOf(f));
  // The "real" form skips the oneof that protobuf generates for a proto3 `optional` field, so such
  // a field returns five values.
  if (const gp::OneofDescriptor* oneof = f->real_containing_oneof()) {
    lua_pushstring(L, oneof->name().c_str());
    lua_pushinteger(L, oneof->index());
    return 7;
  }
  return 5;
}

int l_field(lua_State* L) {
  const gp::Descriptor* type = CheckMessage(L, 1, "field");
  const FD* field = type->FindFieldByName(luaL_checkstring(L, 2));
  if (!field) {
    lua_pushnil(L);
    return 1;
  }
  return PushFieldInfo(L, field);
}

int l_fields(lua_State* L) {
  const gp::Descriptor* type = CheckMessage(L, 1, "fields");
  lua_createtable(L, type->field_count(), 0);
  for (int i = 0; i < type->field_count(); ++i) {
    lua_newtable(L);
    const int base = lua_gettop(L);
    const int count = PushFieldInfo(L, type->field(i));
    // The last value is on top, so storing runs from `count` down to 1 and leaves the row table on
    // top again.
    for (int k = count; k >= 1; --k) lua_rawseti(L, base, k);
    lua_rawseti(L, -2, i + 1);
  }
  PushRowIterator(L);
  return 1;
}

// Looks up both ways: a number gives the name, a name gives the number. An unknown type raises an
// error, an unknown value returns nothing.
int l_enum(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  const gp::EnumDescriptor* type = FindEnum(State(L), Undotted(name));
  if (!type) return luaL_error(L, "pb.enum: unknown enum type '%s'", name);
  // Tests the exact type, so the string "1" is looked up as a name.
  if (lua_type(L, 2) == LUA_TNUMBER) {
    const gp::EnumValueDescriptor* value = type->FindValueByNumber(static_cast<int>(lua_tointeger(L, 2)));
    if (!value) return 0;
    lua_pushstring(L, value->name().c_str());
    return 1;
  }
  const gp::EnumValueDescriptor* value = type->FindValueByName(luaL_checkstring(L, 2));
  if (!value) return 0;
  lua_pushinteger(L, value->number());
  return 1;
}

int l_defaults(lua_State* L) {
  const gp::Descriptor* type = CheckMessage(L, 1, "defaults");
  lua_newtable(L);
  for (int i = 0; i < type->field_count(); ++i) {
    const FD* f = type->field(i);
    // Repeated, map and message fields have no default value to give, so they do not appear in the
    // table.
    if (f->is_repeated() || f->cpp_type() == FD::CPPTYPE_MESSAGE) continue;
    PushDefault(L, f);
    lua_setfield(L, -2, f->name().c_str());
  }
  return 1;
}

// luaL_register reads entries until the null pair, which must stay last.
const luaL_Reg kFunctions[] = {
    {"load", l_load},   {"loadfile", l_loadfile}, {"encode", l_encode}, {"decode", l_decode},
    {"clear", l_clear}, {"type", l_type},         {"types", l_types},   {"field", l_field},
    {"fields", l_fields}, {"enum", l_enum},       {"defaults", l_defaults}, {nullptr, nullptr},
};

}  // namespace

// Opens the module and leaves its function table on the stack. The state is made once per VM:
// opening the module again returns a new table that works on the types already loaded.
int luaopen_pb(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kStateKey);
  const bool exists = !lua_isnil(L, -1);
  lua_pop(L, 1);
  if (!exists) {
    auto** slot = static_cast<PbState**>(lua_newuserdata(L, sizeof(PbState*)));
    *slot = new PbState();
    lua_newtable(L);
    lua_pushcfunction(L, GcState);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_setfield(L, LUA_REGISTRYINDEX, kStateKey);
  }
  lua_newtable(L);
  // With a null name luaL_register fills the table on top of the stack and creates no global.
  luaL_register(L, nullptr, kFunctions);
  return 1;
}

}  // namespace LuaFramework
