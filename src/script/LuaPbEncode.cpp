// The "pb" module's encoding: Lua tables into dynamic messages, serialized
// by libprotobuf (so the bytes are protoc's). Lenient where scripts rely on
// it: keys that are no fields are skipped, integers wrap into the field's
// width, numeric strings and "#" strings are numbers.

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/unknown_field_set.h>
#include <google/protobuf/wire_format.h>
#include <google/protobuf/wire_format_lite.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "script/LuaPbInternal.h"

namespace LuaFramework::pb {

namespace {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsUtf8(const char* text, size_t length) {
  // Bytes are read unsigned, so that lead bytes of 0x80 and above compare as written below. Each
  // pass takes one whole character: the lead byte gives the count of continuation bytes and the
  // top bits of the code point, the others add six bits each. E2 82 AC starts at 2, becomes 0x82,
  // then 0x20AC.
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  while (i < length) {
    const unsigned char c = s[i];
    int extra = 0;
    std::uint32_t point = 0;
    if (c < 0x80) {
      // ASCII needs no further check. The bytes 0xC0 and 0xC1 match no branch because they could
      // only begin overlong forms, and 0xF5 and up would pass U+10FFFF.
      ++i;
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
    // The lead byte and its continuation bytes must all fit, or the loop below would read past the
    // end. i is less than length here, so the subtraction cannot wrap.
    if (length - i <= static_cast<size_t>(extra)) return false;
    for (int k = 1; k <= extra; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      point = (point << 6) | (s[i + k] & 0x3F);
    }
    // The lead byte alone does not rule out overlong three- and four-byte forms: E0 80 80 passes
    // the checks above but gives 0, which is below 0x800.
    if ((extra == 2 && point < 0x800) || (extra == 3 && point < 0x10000) || point > 0x10FFFF ||
        (point >= 0xD800 && point <= 0xDFFF)) {
      return false;
    }
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

// A whole number's two's-complement bits, wrapped modulo 2^64; a fraction is
// cut toward zero.
std::uint64_t WrapNumber(double value) {
  const double whole = std::trunc(value);
  // Converting a double that the integer type cannot hold is undefined in C++, so only values
  // inside the signed range take the direct cast. -1.5 is cut to -1 and gives 64 one bits.
  if (whole > -9223372036854775808.0 && whole < 9223372036854775808.0) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(whole));
  }
  // fmod keeps the sign of its first operand, so a negative remainder is moved up by 2^64. -2^63,
  // which the strict comparison above leaves to this path, becomes 2^63, the same bits as its
  // two's complement; 2^64 + 4096 becomes 4096.
  double rest = std::fmod(whole, 18446744073709551616.0);
  if (rest < 0) rest += 18446744073709551616.0;
  return rest >= 18446744073709551616.0 ? 0 : static_cast<std::uint64_t>(rest);
}

// "#123", "#-0x10", "0x10", "-5": an integer in decimal or hex, wrapped modulo 2^64.
bool ParseIntegerText(const char* text, std::uint64_t& out) {
  // The order of the prefixes is fixed: '#', then one sign, then 0x. Anything left over that is
  // not a digit of the base makes the whole text fail, and then `out` is not touched.
  const char* p = text;
  if (*p == '#') ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  int base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  }
  // Refuses a text with no digits, such as "#", "-" or "0x", which would otherwise pass as zero.
  if (*p == '\0') return false;
  std::uint64_t value = 0;
  for (; *p != '\0'; ++p) {
    int digit = -1;
    if (*p >= '0' && *p <= '9') digit = *p - '0';
    if (base == 16 && *p >= 'a' && *p <= 'f') digit = *p - 'a' + 10;
    if (base == 16 && *p >= 'A' && *p <= 'F') digit = *p - 'A' + 10;
    if (digit < 0) return false;
    // Unsigned arithmetic makes the overflow defined and gives the wrap modulo 2^64. Going through
    // integers also keeps digits a double would lose, as in "9007199254740993".
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
  }
  // Negation is unsigned too: "#-0x10" has the value 16 and yields 2^64 - 16, whose low 32 bits
  // read as -16 in an int32 field.
  out = negative ? 0 - value : value;
  return true;
}

// A script's text for error messages: a capped prefix.
std::string Capped(const char* text, size_t length) {
  return std::string(text, std::min<size_t>(length, 32)) + (length > 32 ? "..." : "");
}

// A value for error messages: its type, and a capped prefix of a string.
std::string Shown(lua_State* L, int index) {
  // The type is tested first because lua_tolstring turns a number into a string in place. This may
  // be the key of a table being walked, and changing it would confuse lua_next.
  if (lua_type(L, index) != LUA_TSTRING) return lua_typename(L, lua_type(L, index));
  size_t length = 0;
  const char* text = lua_tolstring(L, index, &length);
  return "string \"" + Capped(text, length) + "\"";
}

// Fills messages from Lua tables; the first problem stops the walk and is
// kept in `error` (raised as a Lua error once no C++ object is left on the stack).
class Encoder {
 public:
  Encoder(lua_State* L, int state) : L(L), state_(state), db_(DatabaseAt(L, state)), options_(OptionsOf(L)) {}
  std::string error;
  // Values went to a message's unknown fields (given zero values, undefined
  // proto2 enum numbers): libprotobuf would write them after the others.
  bool keptUnknown = false;

  // The table (or what the type's encode hook makes of the value) at `index`,
  // the value of `field` (null at the top).
  bool EncodeMessage(int index, gp::Message* message, int depth, const FD* field) {
    // On success exactly one more value is on the stack, popped below whatever the outcome; on
    // failure nothing was pushed. The methods here all keep the stack balanced this way, since the
    // table walks depend on their key and value staying at the top.
    if (!PushEncodable(index, message->GetDescriptor()->full_name())) return false;
    bool ok = false;
    if (lua_type(L, -1) != LUA_TTABLE) {
      const std::string what = field ? Where(field) + " expects a table (message)"
                                     : "'" + Dotted(message->GetDescriptor()->full_name()) + "' expects a table";
      ok = Fail(what + ", got " + Shown(L, -1));
    } else {
      // The index must be absolute, as the walk pushes keys and values on top of the table.
      ok = FillMessage(lua_gettop(L), message, depth);
    }
    lua_pop(L, 1);
    return ok;
  }

 private:
  lua_State* L;
  int state_;
  const TypeDatabase& db_;
  const Options& options_;

  bool Fail(std::string text) {
    // Only the first text is kept, so the innermost cause survives while `false` travels up
    // through the callers.
    if (error.empty()) error = std::move(text);
    return false;
  }

  std::string Where(const FD* field) const {
    return "field '" + field->name() + "' of '" + Dotted(field->containing_type()->full_name()) + "'";
  }

  int Absolute(int index) const { return index > 0 ? index : lua_gettop(L) + index + 1; }

  // Pushes the value to encode: the encode hook's non-nil return for the
  // value at `index`, or the value itself.
  bool PushEncodable(int index, const std::string& typeName) {
    // A negative index counts from the top and would point elsewhere once the hook is pushed: with
    // five values on the stack, -1 becomes 5.
    index = Absolute(index);
    // Nested messages come through here at each level, so the slots for the hook call and the
    // table walk are reserved as the recursion goes deeper.
    if (!lua_checkstack(L, 8)) return Fail("out of Lua stack space");
    if (options_.encodeHooks) {
      PushHook(L, state_, "encode_hooks", typeName);
      if (lua_isfunction(L, -1)) {
        lua_pushvalue(L, index);
        // A protected call turns a script error into a return value; an unprotected one would jump
        // over the C++ frames of the encoder. The call consumes the hook and its argument and
        // leaves one value, the result or the error object.
        if (lua_pcall(L, 1, 1, 0) != 0) {
          const std::string why = lua_isstring(L, -1) ? lua_tostring(L, -1) : "an error object";
          lua_pop(L, 1);
          return Fail("the encode hook of '" + Dotted(typeName) + "' failed: " + why);
        }
        // The hook's result stays on the stack in place of the original. A nil result, like a hook
        // that is no function, is popped below and the original value is used.
        if (!lua_isnil(L, -1)) return true;
      }
      lua_pop(L, 1);
    }
    lua_pushvalue(L, index);
    return true;
  }

  bool FillMessage(int index, gp::Message* message, int depth) {
    const gp::Descriptor* type = message->GetDescriptor();
    // The top message has depth 0 and each nested one adds 1. A message that is a map value adds
    // 2, one for the entry and one for itself. This bound is what ends the recursion for a table
    // that contains itself.
    if (depth > kMaxDepth)
      return Fail("'" + Dotted(type->full_name()) + "' is nested too deep (a table that contains itself?)");
    lua_pushnil(L);
    // lua_next visits keys in no set order. If a table gives two members of the same oneof, the
    // one visited later clears the other, so which one survives is not defined.
    while (lua_next(L, index) != 0) {
      // The key's type is checked before lua_tostring, which would convert a number key in place
      // and break the walk. Keys that are no strings are skipped like unknown names.
      const FD* field = lua_type(L, -2) == LUA_TSTRING ? db_.FindField(type, lua_tostring(L, -2)) : nullptr;
      const bool ok = field == nullptr || FillField(lua_gettop(L), message, field, depth);
      // Removes the value and leaves the key, from which lua_next continues. An early exit has to
      // drop the key as well; at the end of the table lua_next has already removed it.
      lua_pop(L, 1);
      if (!ok) {
        lua_pop(L, 1);
        return false;
      }
    }
    return true;
  }

  bool FillField(int index, gp::Message* message, const FD* field, int depth) {
    if (field->is_map()) return FillMap(index, message, field, depth);
    if (field->is_repeated()) {
      if (lua_type(L, index) != LUA_TTABLE)
        return Fail(Where(field) + " expects a table (array), got " + Shown(L, index));
      // The length operator decides how many elements are read, without metamethods; other keys
      // are ignored. A hole inside that length is not skipped: the nil is handed to SetValue,
      // which refuses it unless an encode hook supplies a value.
      const int count = static_cast<int>(lua_objlen(L, index));
      for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, index, i);
        const bool ok = SetValue(lua_gettop(L), message, field, true, depth);
        lua_pop(L, 1);
        if (!ok) return false;
      }
      return true;
    }
    if (!SetValue(index, message, field, false, depth)) return false;
    // This must follow SetValue, as the test looks at what the message now holds. Only fields the
    // script gave reach this point, so a field missing from the table is still left out. A number
    // that wraps to zero, such as 4294967296 in a uint32 field, counts as zero.
    if (options_.encodeDefaultValues) KeepZeroValue(message, field);
    return true;
  }

  // A proto3 field without presence that holds its zero value is not written
  // by libprotobuf; encode_default_values keeps it as an unknown field of
  // the message, written in its place by WriteInNumberOrder.
  void KeepZeroValue(gp::Message* message, const FD* field) {
    const gp::Reflection* r = message->GetReflection();
    // Fields with presence, oneof members among them, are written by libprotobuf even when zero,
    // and HasField is true for a nonzero value. Adding an entry in these cases would write the
    // field twice.
    if (field->has_presence() || field->cpp_type() == FD::CPPTYPE_MESSAGE || r->HasField(*message, field)) return;
    keptUnknown = true;
    gp::UnknownFieldSet* unknown = r->MutableUnknownFields(message);
    // The entry needs the wire type that a parser expects for the field's declared type, or the
    // parser would not read it as this field. The default covers integers, bools and enums; zigzag
    // types fit too, since zero encodes as zero.
    switch (field->type()) {
      case FD::TYPE_FIXED32:
      case FD::TYPE_SFIXED32:
      case FD::TYPE_FLOAT:
        unknown->AddFixed32(field->number(), 0);
        return;
      case FD::TYPE_FIXED64:
      case FD::TYPE_SFIXED64:
      case FD::TYPE_DOUBLE:
        unknown->AddFixed64(field->number(), 0);
        return;
      case FD::TYPE_STRING:
      case FD::TYPE_BYTES:
        unknown->AddLengthDelimited(field->number(), "");
        return;
      default:
        unknown->AddVarint(field->number(), 0);
        return;
    }
  }

  bool FillMap(int index, gp::Message* message, const FD* field, int depth) {
    if (lua_type(L, index) != LUA_TTABLE) return Fail(Where(field) + " expects a table (map), got " + Shown(L, index));
    const gp::Descriptor* entry = field->message_type();
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
      // In reflection a map is a repeated field of entry messages, so each Lua pair adds an entry
      // and fills its key and value as plain single fields. An entry left half filled by a failure
      // does no harm, because EncodeTable drops the whole message.
      gp::Message* item = message->GetReflection()->AddMessage(message, field);
      const int value = lua_gettop(L);
      // The key lies just below the value. It is read in place, so the conversions in SetValue
      // must not alter it. A map with string keys takes only Lua strings as keys; a number key is
      // refused by SetString.
      const bool ok = SetValue(value - 1, item, entry->map_key(), false, depth + 1) &&
                      SetValue(value, item, entry->map_value(), false, depth + 1);
      lua_pop(L, 1);
      if (!ok) {
        lua_pop(L, 1);
        return false;
      }
    }
    return true;
  }

  // An integer of any width as wrapped 64 bits, from a number or a numeric string.
  bool Bits(int index, const FD* field, std::uint64_t& out) {
    if (lua_type(L, index) == LUA_TNUMBER) {
      const double value = lua_tonumber(L, index);
      // Infinity and NaN have no integer bits to wrap, so they are an error, unlike finite values
      // that are merely too large.
      if (!std::isfinite(value)) return Fail(Where(field) + " expects an integer, got " + std::to_string(value));
      out = WrapNumber(value);
      return true;
    }
    if (lua_type(L, index) == LUA_TSTRING) {
      // The exact integer reading comes first, to keep all 64 bits. Only texts it refuses go
      // through a double: "1e3" gives 1000 and "12.5" gives 12.
      if (ParseIntegerText(lua_tostring(L, index), out)) return true;
      if (lua_isnumber(L, index) && std::isfinite(lua_tonumber(L, index))) {
        out = WrapNumber(lua_tonumber(L, index));
        return true;
      }
    }
    return Fail(Where(field) + " expects an integer, got " + Shown(L, index));
  }

  bool Real(int index, const FD* field, double& out) {
    // Infinity and NaN pass here, since floating-point fields can carry them. Reading a numeric
    // string with lua_tonumber leaves the stack value unchanged.
    if (lua_type(L, index) == LUA_TNUMBER || (lua_type(L, index) == LUA_TSTRING && lua_isnumber(L, index))) {
      out = lua_tonumber(L, index);
      return true;
    }
    return Fail(Where(field) + " expects a number, got " + Shown(L, index));
  }

  bool SetValue(int index, gp::Message* message, const FD* field, bool add, int depth) {
    const gp::Reflection* r = message->GetReflection();
    std::uint64_t bits = 0;
    double real = 0;
    switch (field->cpp_type()) {
      case FD::CPPTYPE_INT32: {
        if (!Bits(index, field, bits)) return false;
        // Only the low 32 bits are kept and then read as signed: 4294967295 becomes -1, and
        // 2147483648 becomes -2147483648.
        const auto v = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
        add ? r->AddInt32(message, field, v) : r->SetInt32(message, field, v);
        return true;
      }
      case FD::CPPTYPE_INT64: {
        if (!Bits(index, field, bits)) return false;
        const auto v = static_cast<std::int64_t>(bits);
        add ? r->AddInt64(message, field, v) : r->SetInt64(message, field, v);
        return true;
      }
      case FD::CPPTYPE_UINT32: {
        if (!Bits(index, field, bits)) return false;
        // The same cut without a sign: -1 is stored as 4294967295.
        const auto v = static_cast<std::uint32_t>(bits);
        add ? r->AddUInt32(message, field, v) : r->SetUInt32(message, field, v);
        return true;
      }
      case FD::CPPTYPE_UINT64: {
        if (!Bits(index, field, bits)) return false;
        add ? r->AddUInt64(message, field, bits) : r->SetUInt64(message, field, bits);
        return true;
      }
      case FD::CPPTYPE_DOUBLE: {
        if (!Real(index, field, real)) return false;
        add ? r->AddDouble(message, field, real) : r->SetDouble(message, field, real);
        return true;
      }
      case FD::CPPTYPE_FLOAT: {
        if (!Real(index, field, real)) return false;
        const auto v = static_cast<float>(real);
        add ? r->AddFloat(message, field, v) : r->SetFloat(message, field, v);
        return true;
      }
      case FD::CPPTYPE_BOOL: {
        bool v = false;
        // The types are tested by hand because lua_toboolean counts everything but nil and false
        // as true, the number 0 included. Here 0 is false, and strings are refused.
        if (lua_type(L, index) == LUA_TBOOLEAN) {
          v = lua_toboolean(L, index) != 0;
        } else if (lua_type(L, index) == LUA_TNUMBER) {
          v = lua_tonumber(L, index) != 0;
        } else {
          return Fail(Where(field) + " expects a boolean, got " + Shown(L, index));
        }
        add ? r->AddBool(message, field, v) : r->SetBool(message, field, v);
        return true;
      }
      case FD::CPPTYPE_STRING:
        return SetString(index, message, field, add);
      case FD::CPPTYPE_ENUM:
        return SetEnum(index, message, field, add);
      case FD::CPPTYPE_MESSAGE: {
        // The child is created before its table is read, so an empty table still marks the field
        // as present, or adds an element to a repeated one.
        gp::Message* child = add ? r->AddMessage(message, field) : r->MutableMessage(message, field);
        return EncodeMessage(index, child, depth + 1, field);
      }
    }
    return Fail(Where(field) + " has a kind this module does not know");
  }

  bool SetString(int index, gp::Message* message, const FD* field, bool add) {
    // Numbers are not turned into text, though Lua itself would do so. The length is taken from
    // Lua, so zero bytes inside the string are kept.
    if (lua_type(L, index) != LUA_TSTRING) return Fail(Where(field) + " expects a string, got " + Shown(L, index));
    size_t length = 0;
    const char* data = lua_tolstring(L, index, &length);
    // proto3 text fields must hold UTF-8: a peer refuses the message otherwise.
    if (field->type() == FD::TYPE_STRING && IsProto3(field->file()) && !IsUtf8(data, length)) {
      return Fail(Where(field) + " expects UTF-8 text (a bytes field carries raw bytes)");
    }
    const gp::Reflection* r = message->GetReflection();
    std::string v(data, length);
    add ? r->AddString(message, field, std::move(v)) : r->SetString(message, field, std::move(v));
    return true;
  }

  // A value name, or any number (one the enum does not define is written as it is).
  bool SetEnum(int index, gp::Message* message, const FD* field, bool add) {
    const gp::EnumDescriptor* type = field->enum_type();
    // Enums can have an encode hook as well, looked up under the enum's full name; its result may
    // be a name or a number.
    if (!PushEncodable(index, type->full_name())) return false;
    const int value = lua_gettop(L);
    int number = 0;
    bool ok = true;
    // Text is looked up as a name only if Lua does not see a number in it and it has no leading
    // '#'. "RED" is a name, while "2" and "#2" go to Bits.
    if (lua_type(L, value) == LUA_TSTRING && !lua_isnumber(L, value) && lua_tostring(L, value)[0] != '#') {
      size_t length = 0;
      const char* name = lua_tolstring(L, value, &length);
      const gp::EnumValueDescriptor* named = type->FindValueByName(std::string(name, length));
      if (named) {
        number = named->number();
      } else {
        ok = Fail(Where(field) + ": '" + Dotted(type->full_name()) + "' has no value '" + Capped(name, length) + "'");
      }
    } else {
      std::uint64_t bits = 0;
      ok = Bits(value, field, bits);
      number = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
    }
    // The name points into the Lua string, so the value may leave the stack only after the lookup
    // and the error text are done with it.
    lua_pop(L, 1);
    if (!ok) return false;
    const gp::Reflection* r = message->GetReflection();
    // libprotobuf keeps a number a proto2 enum does not define among the unknown fields.
    if (!IsProto3(type->file()) && !type->FindValueByNumber(number)) keptUnknown = true;
    add ? r->AddEnumValue(message, field, number) : r->SetEnumValue(message, field, number);
    return true;
  }
};

// Writes a single entry, because libprotobuf's own serializer takes a whole set and would not
// allow known fields in between. Varints go out as the stored 64 bits, with no zigzag step.
void WriteUnknownField(const gp::UnknownField& field, gp::io::CodedOutputStream* out) {
  using gp::internal::WireFormatLite;
  switch (field.type()) {
    case gp::UnknownField::TYPE_VARINT:
      WireFormatLite::WriteUInt64(field.number(), field.varint(), out);
      return;
    case gp::UnknownField::TYPE_FIXED32:
      WireFormatLite::WriteFixed32(field.number(), field.fixed32(), out);
      return;
    case gp::UnknownField::TYPE_FIXED64:
      WireFormatLite::WriteFixed64(field.number(), field.fixed64(), out);
      return;
    case gp::UnknownField::TYPE_LENGTH_DELIMITED:
      WireFormatLite::WriteBytes(field.number(), field.length_delimited(), out);
      return;
    case gp::UnknownField::TYPE_GROUP: {
      // A group can hold further unknown fields, so it is copied into a set of its own and
      // libprotobuf writes the start tag, the content and the end tag.
      gp::UnknownFieldSet group;
      group.AddField(field);
      gp::internal::WireFormat::SerializeUnknownFields(group, out);
      return;
    }
  }
}

// Serializes like libprotobuf, but with each unknown field in the place of
// its number (after the known values of the same number). Needs the cached
// sizes of a ByteSizeLong() call (map entries use them).
void WriteInNumberOrder(const gp::Message& message, gp::io::CodedOutputStream* out) {
  using gp::internal::WireFormatLite;
  const gp::Reflection* r = message.GetReflection();
  std::vector<const FD*> fields;
  r->ListFields(message, &fields);  // in number order, extensions among them
  const gp::UnknownFieldSet& unknown = r->GetUnknownFields(message);
  std::vector<int> pending(static_cast<size_t>(unknown.field_count()));
  for (int i = 0; i < unknown.field_count(); ++i) pending[static_cast<size_t>(i)] = i;
  // Positions are sorted, not the entries, so the const message is left alone. The sort must be
  // stable: several entries of one number, such as undefined values of a repeated enum, keep their
  // order.
  std::stable_sort(pending.begin(), pending.end(),
                   [&](int a, int b) { return unknown.field(a).number() < unknown.field(b).number(); });
  size_t next = 0;
  // `next` only moves forward over the calls, so each entry is written once. With known fields 1
  // and 4 and an unknown 3, the call before field 4 asks for numbers up to 3, and the output is 1,
  // 3, 4.
  auto writeUnknownUpTo = [&](int number) {
    for (; next < pending.size() && unknown.field(pending[next]).number() <= number; ++next)
      WriteUnknownField(unknown.field(pending[next]), out);
  };
  for (const FD* field : fields) {
    writeUnknownUpTo(field->number() - 1);
    // Single and repeated submessages are written by recursion, since they may hold unknown fields
    // of their own that need placing. Maps go to libprotobuf with the other kinds.
    if (field->cpp_type() == FD::CPPTYPE_MESSAGE && !field->is_map()) {
      const int count = field->is_repeated() ? r->FieldSize(message, field) : 1;
      for (int i = 0; i < count; ++i) {
        const gp::Message& child =
            field->is_repeated() ? r->GetRepeatedMessage(message, field, i) : r->GetMessage(message, field);
        std::string body;
        {
          // The child is written to a string first because its length has to stand before its
          // bytes. The inner scope matters: the streams give back unused buffer space when
          // destroyed, and until then `body` may be longer than what was written.
          gp::io::StringOutputStream stream(&body);
          gp::io::CodedOutputStream childOut(&stream);
          WriteInNumberOrder(child, &childOut);
        }
        if (field->type() == FD::TYPE_GROUP) {
          // A group has no length prefix; a pair of tags with its number encloses the content.
          WireFormatLite::WriteTag(field->number(), WireFormatLite::WIRETYPE_START_GROUP, out);
          out->WriteString(body);
          WireFormatLite::WriteTag(field->number(), WireFormatLite::WIRETYPE_END_GROUP, out);
        } else {
          WireFormatLite::WriteBytes(field->number(), body, out);
        }
      }
    } else {
      gp::internal::WireFormat::SerializeFieldWithCachedSizes(field, message, out);
    }
    writeUnknownUpTo(field->number());
  }
  // Writes what lies beyond the last known field. If the message holds nothing but kept zeros, the
  // loop above never runs and this call writes them all.
  writeUnknownUpTo(std::numeric_limits<int>::max());
}

int l_encode(lua_State* L) {
  luaL_checkany(L, 2);
  // Extra arguments are dropped, so the value to encode is at index 2. A nil there satisfies the
  // check above and is then refused as no table, unless an encode hook replaces it.
  lua_settop(L, 2);
  const int state = PushCurrentState(L);
  const gp::Descriptor* type = CheckMessage(L, DatabaseAt(L, state), 1, "encode");
  std::string bytes;
  std::string error;
  if (!EncodeTable(L, state, type, 2, bytes, error)) return luaL_error(L, "pb.encode: %s", error.c_str());
  lua_pushlstring(L, bytes.data(), bytes.size());
  return 1;
}

// pack(type, v1, v2, ...): the values of the fields in number order.
int l_pack(lua_State* L) {
  // The count is taken before anything else is put on the stack, so that it covers only the
  // arguments; one of them is the type.
  const int top = lua_gettop(L);
  const int state = PushCurrentState(L);
  const TypeDatabase& db = DatabaseAt(L, state);
  const gp::Descriptor* type = CheckMessage(L, db, 1, "pack");
  const std::vector<const FD*> fields = db.FieldsByNumber(type);
  const int values = top - 1;
  if (values > static_cast<int>(fields.size())) {
    return luaL_error(L, "pb.pack: '%s' has %d fields, got %d values", Dotted(type->full_name()).c_str(),
                      static_cast<int>(fields.size()), values);
  }
  lua_createtable(L, 0, values);
  for (int i = 0; i < values; ++i) {
    lua_pushvalue(L, i + 2);
    // The values are put under their field names, so that pack shares all of encode's conversions
    // and checks. Setting nil adds no key: for fields 1, 2 and 7, the values 5, nil, "x" set
    // fields 1 and 7. Fields beyond the last value also stay unset.
    lua_setfield(L, -2, fields[static_cast<size_t>(i)]->name().c_str());
  }
  std::string bytes;
  std::string error;
  if (!EncodeTable(L, state, type, lua_gettop(L), bytes, error)) return luaL_error(L, "pb.pack: %s", error.c_str());
  lua_pushlstring(L, bytes.data(), bytes.size());
  return 1;
}

const luaL_Reg kEncodeFunctions[] = {
    {"encode", l_encode},
    {"pack", l_pack},
    {nullptr, nullptr},
};

}  // namespace

// Returns problems through `error` and does not raise them, so that the message and the guard are
// destroyed before a caller leaves by a Lua error. `bytes` should be empty on entry, as one of the
// two ways of writing appends to it.
bool EncodeTable(lua_State* L, int state, const gp::Descriptor* type, int index, std::string& bytes,
                 std::string& error) {
  TypeDatabase& db = DatabaseAt(L, state);
  // Declared before the message and the encoder, so it is destroyed after both and covers the
  // whole walk, including the encode hooks that run Lua code.
  BusyGuard busy(db);
  std::unique_ptr<gp::Message> message(db.NewMessage(type));
  Encoder encoder(L, state);
  if (!encoder.EncodeMessage(index, message.get(), 0, nullptr)) {
    error = encoder.error;
    return false;
  }
  if (encoder.keptUnknown) {
    // Called for its side effect: it stores sizes throughout the message tree, which the writer
    // relies on. The message must not change between this call and the writing.
    message->ByteSizeLong();
    gp::io::StringOutputStream stream(&bytes);
    gp::io::CodedOutputStream out(&stream);
    // Both streams end with this block, which trims `bytes` to what was written before the
    // function returns.
    WriteInNumberOrder(*message, &out);
  } else if (!message->SerializePartialToString(&bytes)) {
    error = "cannot serialize '" + Dotted(type->full_name()) + "'";
    return false;
  }
  return true;
}

// With a null name, luaL_register adds the functions to the table on top of the stack, so the
// caller must have the module table there. It stays there afterwards.
void AddEncodeFunctions(lua_State* L) { luaL_register(L, nullptr, kEncodeFunctions); }

}  // namespace LuaFramework::pb
