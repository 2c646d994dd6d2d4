// The "pb" module's decoding: bytes parsed by libprotobuf into a dynamic
// message, then turned into Lua tables with the module's options: default
// values, the chosen oneof members, the metatables of maps and arrays, hooks.

#include <google/protobuf/unknown_field_set.h>

#include <algorithm>
#include <string>
#include <vector>

#include "script/LuaPbInternal.h"

namespace LuaFramework::pb {

namespace {

class Decoder {
 public:
  // `mapMeta` and `arrayMeta`: stack indices of the metatables decoded maps
  // and arrays get (nil there: none).
  Decoder(lua_State* L, int state, int mapMeta, int arrayMeta)
      : L(L),
        state_(state),
        db_(DatabaseAt(L, state)),
        options_(OptionsOf(L)),
        mapMeta_(mapMeta),
        arrayMeta_(arrayMeta) {}
  std::string error;

  // Pushes the table of `message`: the table at `target`, or a new one when
  // target is 0; a hook may replace it.
  bool PushMessage(const gp::Message& message, int target, int depth) {
    if (depth > kMaxDepth || !lua_checkstack(L, 12)) return Fail("a message is nested too deep");
    const gp::Descriptor* type = message.GetDescriptor();
    const gp::Reflection* r = message.GetReflection();
    if (target != 0) {
      lua_pushvalue(L, target);
    } else {
      lua_newtable(L);
    }
    const int table = lua_gettop(L);
    std::vector<const FD*> fields;
    r->ListFields(message, &fields);
    for (const FD* field : fields) {
      if (!db_.Visible(field)) continue;
      if (!PushField(message, field, depth)) {
        lua_settop(L, table - 1);
        return false;
      }
      lua_setfield(L, table, field->name().c_str());
    }
    AddUndefinedEnumValues(message, table);
    NameChosenMembers(message, table);
    if (!FillAbsentFields(message, table, depth)) {
      lua_settop(L, table - 1);
      return false;
    }
    if (options_.defaults == DefaultsMode::Metatable) {
      PushDefaultMetatable(L, state_, type);
      lua_setmetatable(L, table);
    }
    return CallHook(type, table);
  }

 private:
  lua_State* L;
  int state_;
  const TypeDatabase& db_;
  const Options& options_;
  int mapMeta_;
  int arrayMeta_;
  std::vector<const gp::Descriptor*> defaultPath_;  // types whose default message is being filled

  bool Fail(std::string text) {
    if (error.empty()) error = std::move(text);
    return false;
  }

  // A new table with the metatable of decoded maps or arrays.
  void NewList(int size, bool isMap) {
    lua_createtable(L, isMap ? 0 : size, isMap ? size : 0);
    const int meta = isMap ? mapMeta_ : arrayMeta_;
    if (lua_istable(L, meta)) {
      lua_pushvalue(L, meta);
      lua_setmetatable(L, -2);
    }
  }

  // The hook's return replaces the table at `table` (the top).
  bool CallHook(const gp::Descriptor* type, int table) {
    if (!options_.hooks) return true;
    PushHook(L, state_, "hooks", type->full_name());
    if (!lua_isfunction(L, -1)) {
      lua_pop(L, 1);
      return true;
    }
    lua_pushvalue(L, table);
    if (lua_pcall(L, 1, 1, 0) != 0) {
      const std::string why = lua_isstring(L, -1) ? lua_tostring(L, -1) : "an error object";
      lua_settop(L, table - 1);
      return Fail("the hook of '" + Dotted(type->full_name()) + "' failed: " + why);
    }
    lua_replace(L, table);
    return true;
  }

  bool PushField(const gp::Message& m, const FD* f, int depth) {
    const gp::Reflection* r = m.GetReflection();
    if (f->is_map()) {
      const int count = r->FieldSize(m, f);
      NewList(count, true);
      for (int i = 0; i < count; ++i) {
        const gp::Message& entry = r->GetRepeatedMessage(m, f, i);
        const gp::Descriptor* type = entry.GetDescriptor();
        if (!PushValue(entry, type->map_key(), -1, depth + 1)) return false;
        if (!PushValue(entry, type->map_value(), -1, depth + 1)) return false;
        lua_rawset(L, -3);
      }
      return true;
    }
    if (f->is_repeated()) {
      const int count = r->FieldSize(m, f);
      NewList(count, false);
      for (int i = 0; i < count; ++i) {
        if (!PushValue(m, f, i, depth)) return false;
        lua_rawseti(L, -2, i + 1);
      }
      return true;
    }
    return PushValue(m, f, -1, depth);
  }

  // Pushes element `at` of a repeated field, or the single value when at < 0.
  bool PushValue(const gp::Message& m, const FD* f, int at, int depth) {
    const gp::Reflection* r = m.GetReflection();
    const bool one = at < 0;
    switch (f->cpp_type()) {
      case FD::CPPTYPE_INT32:
        lua_pushnumber(L, one ? r->GetInt32(m, f) : r->GetRepeatedInt32(m, f, at));
        return true;
      case FD::CPPTYPE_INT64:
        PushInt64(L, one ? r->GetInt64(m, f) : r->GetRepeatedInt64(m, f, at), false, options_.int64);
        return true;
      case FD::CPPTYPE_UINT32:
        lua_pushnumber(L, one ? r->GetUInt32(m, f) : r->GetRepeatedUInt32(m, f, at));
        return true;
      case FD::CPPTYPE_UINT64:
        PushInt64(L, static_cast<std::int64_t>(one ? r->GetUInt64(m, f) : r->GetRepeatedUInt64(m, f, at)), true,
                  options_.int64);
        return true;
      case FD::CPPTYPE_DOUBLE:
        lua_pushnumber(L, one ? r->GetDouble(m, f) : r->GetRepeatedDouble(m, f, at));
        return true;
      case FD::CPPTYPE_FLOAT:
        lua_pushnumber(L, one ? r->GetFloat(m, f) : r->GetRepeatedFloat(m, f, at));
        return true;
      case FD::CPPTYPE_BOOL:
        lua_pushboolean(L, one ? r->GetBool(m, f) : r->GetRepeatedBool(m, f, at));
        return true;
      case FD::CPPTYPE_STRING: {
        std::string scratch;
        const std::string& v =
            one ? r->GetStringReference(m, f, &scratch) : r->GetRepeatedStringReference(m, f, at, &scratch);
        lua_pushlstring(L, v.data(), v.size());
        return true;
      }
      case FD::CPPTYPE_ENUM:
        PushEnumValue(L, f->enum_type(), one ? r->GetEnumValue(m, f) : r->GetRepeatedEnumValue(m, f, at),
                      options_.enumAsName);
        return true;
      case FD::CPPTYPE_MESSAGE:
        return PushMessage(one ? r->GetMessage(m, f) : r->GetRepeatedMessage(m, f, at), 0, depth + 1);
    }
    lua_pushnil(L);
    return true;
  }

  // A proto2 enum keeps numbers it does not define among the unknown fields;
  // they decode as those numbers (after the defined ones of a repeated field).
  void AddUndefinedEnumValues(const gp::Message& m, int table) {
    const gp::Reflection* r = m.GetReflection();
    const gp::UnknownFieldSet& unknown = r->GetUnknownFields(m);
    for (int i = 0; i < unknown.field_count(); ++i) {
      const gp::UnknownField& entry = unknown.field(i);
      if (entry.type() != gp::UnknownField::TYPE_VARINT) continue;
      const FD* f = m.GetDescriptor()->FindFieldByNumber(entry.number());
      if (!f || f->cpp_type() != FD::CPPTYPE_ENUM || !db_.Visible(f)) continue;
      const auto number = static_cast<std::int32_t>(static_cast<std::uint32_t>(entry.varint()));
      if (f->is_repeated()) {
        lua_pushstring(L, f->name().c_str());
        lua_rawget(L, table);  // the array of the defined values, made by this decode
        if (r->FieldSize(m, f) == 0 || !lua_istable(L, -1)) {
          lua_pop(L, 1);
          NewList(1, false);
          lua_pushvalue(L, -1);
          lua_setfield(L, table, f->name().c_str());
        }
        lua_pushinteger(L, number);
        lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
        lua_pop(L, 1);
      } else if (!r->HasField(m, f)) {
        lua_pushinteger(L, number);
        lua_setfield(L, table, f->name().c_str());
      }
    }
  }

  // A singular proto2 enum field that holds a number its enum does not define.
  static bool UndefinedEnumSet(const gp::Message& m, const FD* f) {
    const gp::UnknownFieldSet& unknown = m.GetReflection()->GetUnknownFields(m);
    for (int i = 0; i < unknown.field_count(); ++i) {
      if (unknown.field(i).number() == f->number() && unknown.field(i).type() == gp::UnknownField::TYPE_VARINT)
        return true;
    }
    return false;
  }

  // t[oneof] = the name of its chosen member (proto3 optional fields too,
  // through their synthetic oneof).
  void NameChosenMembers(const gp::Message& m, int table) {
    const gp::Descriptor* type = m.GetDescriptor();
    for (int i = 0; i < type->oneof_decl_count(); ++i) {
      const gp::OneofDescriptor* oneof = type->oneof_decl(i);
      for (int k = 0; k < oneof->field_count(); ++k) {
        const FD* member = oneof->field(k);
        if (m.GetReflection()->HasField(m, member) && db_.Visible(member)) {
          lua_pushstring(L, member->name().c_str());
          lua_setfield(L, table, oneof->name().c_str());
          break;
        }
      }
    }
  }

  // What absent fields become under the options: zero or schema defaults,
  // empty arrays and maps, default sub-messages. (Decoding into a table
  // overwrites what it held for them; keys the options leave out stay.)
  bool FillAbsentFields(const gp::Message& m, int table, int depth) {
    const gp::Descriptor* type = m.GetDescriptor();
    const gp::Reflection* r = m.GetReflection();
    const bool proto3 = IsProto3(type->file());
    const bool autoProto3 = options_.defaults == DefaultsMode::Auto && proto3;
    for (const FD* f : db_.FieldsByNumber(type)) {
      if (f->is_repeated() ? r->FieldSize(m, f) > 0 : r->HasField(m, f)) continue;
      if (!f->is_repeated() && f->cpp_type() == FD::CPPTYPE_ENUM && UndefinedEnumSet(m, f)) continue;
      if (f->is_repeated()) {
        if (!options_.decodeDefaultArray && !autoProto3) continue;
        NewList(0, f->is_map());
      } else if (f->cpp_type() == FD::CPPTYPE_MESSAGE) {
        const gp::Descriptor* child = f->message_type();
        if (!options_.decodeDefaultMessage ||
            std::find(defaultPath_.begin(), defaultPath_.end(), child) != defaultPath_.end())
          continue;
        defaultPath_.push_back(child);
        const bool ok = PushMessage(r->GetMessage(m, f), 0, depth + 1);
        defaultPath_.pop_back();
        if (!ok) return false;
      } else if (f->real_containing_oneof()) {
        continue;
      } else if (options_.defaults == DefaultsMode::Use || (autoProto3 && !f->has_presence())) {
        PushDefault(L, f, options_);
      } else {
        continue;
      }
      lua_setfield(L, table, f->name().c_str());
    }
    return true;
  }
};

// unpack(bytes, type[, name, ...]): the decoded fields in number order, or
// the named ones in the order given.
int l_unpack(lua_State* L) {
  size_t length = 0;
  const char* data = luaL_checklstring(L, 1, &length);
  const int top = lua_gettop(L);
  const int state = PushCurrentState(L);
  const TypeDatabase& db = DatabaseAt(L, state);
  const gp::Descriptor* type = CheckMessage(L, db, 2, "unpack");
  std::vector<std::string> names;
  for (int i = 3; i <= top; ++i) names.emplace_back(luaL_checkstring(L, i));
  if (names.empty()) {
    for (const FD* field : db.FieldsByNumber(type)) names.push_back(field->name());
  }
  std::string error;
  if (!DecodeBytes(L, state, type, std::string(data, length), 0, error))
    return luaL_error(L, "pb.unpack: %s", error.c_str());
  const int table = lua_gettop(L);
  if (!lua_istable(L, table)) return 0;  // a hook made something else of it
  luaL_checkstack(L, static_cast<int>(names.size()), "pb.unpack: too many fields");
  for (const std::string& name : names) lua_getfield(L, table, name.c_str());
  return static_cast<int>(names.size());
}

// decode(type, bytes[, table]) -> the table
int l_decode(lua_State* L) {
  size_t length = 0;
  const char* data = luaL_optlstring(L, 2, "", &length);
  const bool into = !lua_isnoneornil(L, 3);
  if (into) luaL_checktype(L, 3, LUA_TTABLE);
  lua_settop(L, 3);
  const int state = PushCurrentState(L);
  const gp::Descriptor* type = CheckMessage(L, DatabaseAt(L, state), 1, "decode");
  std::string error;
  if (!DecodeBytes(L, state, type, std::string(data, length), into ? 3 : 0, error))
    return luaL_error(L, "pb.decode: %s", error.c_str());
  return 1;
}

const luaL_Reg kDecodeFunctions[] = {
    {"decode", l_decode},
    {"unpack", l_unpack},
    {nullptr, nullptr},
};

}  // namespace

bool DecodeBytes(lua_State* L, int state, const gp::Descriptor* type, const std::string& bytes, int target,
                 std::string& error) {
  TypeDatabase& db = DatabaseAt(L, state);
  BusyGuard busy(db);
  std::unique_ptr<gp::Message> message(db.NewMessage(type));
  if (!message->ParsePartialFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
    error = "the bytes are not a valid '" + Dotted(type->full_name()) + "' message";
    return false;
  }
  PushStateTable(L, state, "defaults");
  lua_getfield(L, -1, "*map");
  lua_getfield(L, -2, "*array");
  lua_remove(L, -3);
  const int arrayMeta = lua_gettop(L);
  Decoder decoder(L, state, arrayMeta - 1, arrayMeta);
  const bool ok = decoder.PushMessage(*message, target, 0);
  if (ok) {
    lua_remove(L, arrayMeta);
    lua_remove(L, arrayMeta - 1);
  } else {
    lua_settop(L, arrayMeta - 2);
    error = decoder.error;
  }
  return ok;
}

void AddDecodeFunctions(lua_State* L) { luaL_register(L, nullptr, kDecodeFunctions); }

}  // namespace LuaFramework::pb
