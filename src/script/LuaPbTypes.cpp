// The "pb" module's type database: loading descriptor sets in any order,
// clearing, the state objects and the type queries.

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

#include "script/LuaPbInternal.h"

namespace LuaFramework::pb {

namespace {

// Turns serialized descriptor sets into a protobuf descriptor pool owned by a Lua state object,
// and answers the script's questions about the types in it. A load runs through `ParseSet`,
// `TypeDatabase::Add` and `Rebuild`, and then `ForgetDefaults` drops the tables computed from the
// old types. Each rebuild replaces the whole pool, so descriptor pointers from before it are dead;
// `CheckNotBusy` therefore refuses loads and full clears during an encode or decode. Clearing one
// type or field leaves the pool alone and merely hides the name, which the lookups filter out. The
// iterators given to scripts carry names instead of pointers for the same reason.
constexpr const char* kStateType = "LuaFramework.pb.State";
// Registry slot of the current state object; the entry also keeps that state from being collected
// until another one is installed.
constexpr const char* kCurrentKey = "LuaFramework.pb.current";

// A replaced entry keeps its position and is overwritten whole, so nested types found only in the
// old version are gone. If `added` holds a name twice, the later one wins.
template <class List>
void ReplaceOrAppend(List& known, const List& added) {
  for (const auto& item : added) {
    auto same = std::find_if(known.begin(), known.end(), [&](const auto& k) { return k.name() == item.name(); });
    if (same != known.end()) {
      *same = item;
    } else {
      *known.Add() = item;
    }
  }
}

int DependencyIndex(const gp::FileDescriptorProto& file, const std::string& name) {
  for (int i = 0; i < file.dependency_size(); ++i) {
    if (file.dependency(i) == name) return i;
  }
  return -1;
}

// The types of `added` join `known`, a file of the same name, package and
// syntax; a type of the same name is replaced.
void MergeFile(gp::FileDescriptorProto& known, const gp::FileDescriptorProto& added) {
  // The imports must be joined first: the public list below stores indexes into `dependency` and
  // relies on each import being found there.
  for (int i = 0; i < added.dependency_size(); ++i) {
    if (DependencyIndex(known, added.dependency(i)) < 0) known.add_dependency(added.dependency(i));
  }
  // Indexes of `added` have to be translated. If `known` imports [c] and `added` imports [b, c]
  // with public index 1, the joined list is [c, b] and c becomes public index 0.
  for (int index : added.public_dependency()) {
    const int at = DependencyIndex(known, added.dependency(index));
    if (std::find(known.public_dependency().begin(), known.public_dependency().end(), at) ==
        known.public_dependency().end())
      known.add_public_dependency(at);
  }
  ReplaceOrAppend(*known.mutable_message_type(), added.message_type());
  ReplaceOrAppend(*known.mutable_enum_type(), added.enum_type());
  ReplaceOrAppend(*known.mutable_service(), added.service());
  ReplaceOrAppend(*known.mutable_extension(), added.extension());
}

// Adds `file` to `files`: a new name is appended; a file of that name with
// the same package and syntax takes the new types in; otherwise the new file
// is kept under a name of its own ("name#2") that the first file of the name
// imports publicly, so that importers of the name see all of them.
void AddFile(std::vector<gp::FileDescriptorProto>& files, const gp::FileDescriptorProto& file) {
  const std::string aliasPrefix = file.name() + "#";
  gp::FileDescriptorProto* first = nullptr;
  for (auto& known : files) {
    const bool sameName = known.name() == file.name();
    // `rfind(prefix, 0) == 0` is a starts-with test. It lets a further load of the same name also
    // merge into an alias such as "a.proto#2" when package and syntax match.
    if (!sameName && known.name().rfind(aliasPrefix, 0) != 0) continue;
    if (sameName) first = &known;
    if (known.package() == file.package() && known.syntax() == file.syntax()) {
      MergeFile(known, file);
      return;
    }
  }
  if (!first) {
    files.push_back(file);
    return;
  }
  // With a.proto loaded for package x, a second a.proto for package y becomes "a.proto#2", and a
  // third for package z "a.proto#3".
  int n = 2;
  auto taken = [&](const std::string& name) {
    return std::any_of(files.begin(), files.end(), [&](const auto& f) { return f.name() == name; });
  };
  while (taken(aliasPrefix + std::to_string(n))) ++n;
  gp::FileDescriptorProto alias = file;
  alias.set_name(aliasPrefix + std::to_string(n));
  // `first` points into `files`, so it has to be updated before the `push_back` below, which may
  // move the elements. The public entry is the index of the import just added.
  first->add_dependency(alias.name());
  first->add_public_dependency(first->dependency_size() - 1);
  files.push_back(std::move(alias));
}

// Every message and enum a file defines, by full name.
void ForEachTypeName(const std::string& scope, const gp::DescriptorProto& type,
                     const std::function<void(const std::string&)>& visit) {
  // Nested names build on the parent: package "a", message "B" and nested "C" give "a.B" and then
  // "a.B.C". Without a package the name stands alone, with no leading dot.
  const std::string name = scope.empty() ? type.name() : scope + "." + type.name();
  visit(name);
  for (const auto& e : type.enum_type()) visit(name + "." + e.name());
  for (const auto& nested : type.nested_type()) ForEachTypeName(name, nested, visit);
}

// Works on the raw protos, so it also names the types of files that still wait for an import and
// have no descriptors yet.
void ForEachTypeName(const gp::FileDescriptorProto& file, const std::function<void(const std::string&)>& visit) {
  for (const auto& e : file.enum_type()) visit(file.package().empty() ? e.name() : file.package() + "." + e.name());
  for (const auto& type : file.message_type()) ForEachTypeName(file.package(), type, visit);
}

void ForEachType(const gp::Descriptor* type, const std::function<void(const std::string&)>& visit) {
  visit(type->full_name());
  for (int i = 0; i < type->enum_type_count(); ++i) visit(type->enum_type(i)->full_name());
  for (int i = 0; i < type->nested_type_count(); ++i) ForEachType(type->nested_type(i), visit);
}

// This walk over built descriptors fixes the order in which pb.types lists them: a file's
// top-level enums first, then each message followed by its enums and nested messages.
void ForEachType(const gp::FileDescriptor* file, const std::function<void(const std::string&)>& visit) {
  for (int i = 0; i < file->enum_type_count(); ++i) visit(file->enum_type(i)->full_name());
  for (int i = 0; i < file->message_type_count(); ++i) ForEachType(file->message_type(i), visit);
}

}  // namespace

void FirstError::AddError(const std::string& filename, const std::string& element, const gp::Message*, ErrorLocation,
                          const std::string& message) {
  // The text begins with the file name and a colon; `LoadBytes` matches that prefix to find the
  // offset of the file at fault.
  if (text.empty()) text = filename + ": " + (element.empty() ? "" : element + ": ") + message;
}

TypeDatabase::~TypeDatabase() { Reset(); }

// The order follows the pointers: the factory uses the pool's descriptors, the pool reads from
// `merged_`, and `merged_` refers to the two databases under it. Freeing one of those earlier
// would leave its user with a dangling pointer.
void TypeDatabase::Reset() {
  factory_.reset();
  pool_.reset();
  merged_.reset();
  builtIn_.reset();
  loaded_.reset();
  typeNames_.clear();
}

bool TypeDatabase::Add(const std::vector<gp::FileDescriptorProto>& set, std::string& error) {
  // The merge happens on a copy, so `files_` still describes the last good set if the build fails.
  std::vector<gp::FileDescriptorProto> files = files_;
  for (const auto& file : set) AddFile(files, file);
  // `Rebuild` tears down the old pool before it tries the new files, so a failure means building
  // the old set again. Even then the descriptors are new objects, and pointers taken before the
  // call are invalid.
  if (!Rebuild(files, error)) {
    std::string ignored;
    Rebuild(files_, ignored);
    return false;
  }
  files_ = std::move(files);
  // Types of the new set are visible again after a clear(type) or clear(type, field).
  for (const auto& file : set) {
    ForEachTypeName(file, [this](const std::string& name) {
      hiddenTypes_.erase(name);
      const std::string prefix = name + "\n";
      // The keys are sorted, so the fields of one type lie side by side from `lower_bound` on. The
      // newline in the prefix keeps "a.B" from matching the fields of "a.Bar". `erase` returns the
      // next iterator, which is why the loop has no increment.
      for (auto it = hiddenFields_.lower_bound(prefix); it != hiddenFields_.end() && it->rfind(prefix, 0) == 0;)
        it = hiddenFields_.erase(it);
    });
  }
  return true;
}

// Builds every file whose imports are all there (loaded and buildable
// themselves, or compiled into libprotobuf, such as timestamp.proto); the
// others wait for a later load.
bool TypeDatabase::Rebuild(const std::vector<gp::FileDescriptorProto>& files, std::string& error) {
  Reset();
  std::map<std::string, const gp::FileDescriptorProto*> byName;
  for (const auto& file : files) byName[file.name()] = &file;
  std::map<std::string, bool> ready;
  // Remembers its answer per name. A file is ready when its imports are, recursively; a name that
  // was not loaded counts if the pool compiled into the program has it.
  std::function<bool(const std::string&)> isReady = [&](const std::string& name) -> bool {
    auto known = ready.find(name);
    if (known != ready.end()) return known->second;
    auto file = byName.find(name);
    if (file == byName.end()) return gp::DescriptorPool::generated_pool()->FindFileByName(name) != nullptr;
    // The provisional answer ends the recursion: if a imports b and b imports a, the check of b
    // finds a already marked and returns.
    ready[name] = true;  // an import cycle is left to the pool, which reports it
    bool all = true;
    for (const auto& dependency : file->second->dependency()) all = isReady(dependency) && all;
    return ready[name] = all;
  };
  loaded_ = std::make_unique<gp::SimpleDescriptorDatabase>();
  std::vector<std::string> buildable;
  for (const auto& file : files) {
    // A waiting file is left out of the pool but stays in the list `Add` keeps, so the next load
    // tries it again.
    if (!isReady(file.name())) continue;
    // Fails when a file name or a symbol is already taken, for instance when two differently named
    // files both define a.B.
    if (!loaded_->Add(file)) {
      error = file.name() + ": a type or file of the same name is already defined";
      Reset();
      return false;
    }
    buildable.push_back(file.name());
  }
  builtIn_ = std::make_unique<gp::DescriptorPoolDatabase>(*gp::DescriptorPool::generated_pool());
  // The first source wins, so a loaded copy of a file such as timestamp.proto takes precedence
  // over the compiled-in one.
  merged_ = std::make_unique<gp::MergedDescriptorDatabase>(loaded_.get(), builtIn_.get());
  // `FirstError` ignores later messages while it holds text, so what an earlier build left must go
  // first.
  errors_.text.clear();
  pool_ = std::make_unique<gp::DescriptorPool>(merged_.get(), &errors_);
  // A pool on top of a database builds files on demand. Asking for each one here brings errors out
  // during the load instead of at some later lookup.
  for (const std::string& name : buildable) {
    const gp::FileDescriptor* built = pool_->FindFileByName(name);
    if (!built) {
      error = errors_.text.empty() ? "cannot build " + name : errors_.text;
      Reset();
      return false;
    }
    ForEachType(built, [this](const std::string& type) { typeNames_.push_back(type); });
  }
  factory_ = std::make_unique<gp::DynamicMessageFactory>(pool_.get());
  return true;
}

// Unlike hiding, this forgets the files themselves. No pool exists afterwards, as before the first
// load, which is why `Message` and `Enum` test `pool_`.
void TypeDatabase::ClearAll() {
  Reset();
  files_.clear();
  hiddenTypes_.clear();
  hiddenFields_.clear();
}

const gp::Descriptor* TypeDatabase::Message(const std::string& fullName) const {
  // Hiding compares exact full names, so the nested types of a cleared message can still be found
  // by their own names.
  if (!pool_ || hiddenTypes_.count(fullName)) return nullptr;
  return pool_->FindMessageTypeByName(fullName);
}

const gp::EnumDescriptor* TypeDatabase::Enum(const std::string& fullName) const {
  if (!pool_ || hiddenTypes_.count(fullName)) return nullptr;
  return pool_->FindEnumTypeByName(fullName);
}

bool TypeDatabase::Visible(const FD* field) const {
  if (hiddenFields_.empty() && hiddenTypes_.empty()) return true;  // the common case, without building names
  // For an extension the containing type is the message it extends, so it is hidden under that
  // message's name and its own short name.
  if (hiddenFields_.count(field->containing_type()->full_name() + "\n" + field->name())) return false;
  if (field->message_type() && hiddenTypes_.count(field->message_type()->full_name())) return false;
  if (field->enum_type() && hiddenTypes_.count(field->enum_type()->full_name())) return false;
  return true;
}

std::vector<const FD*> TypeDatabase::Fields(const gp::Descriptor* type) const {
  std::vector<const FD*> fields;
  for (int i = 0; i < type->field_count(); ++i) {
    if (Visible(type->field(i))) fields.push_back(type->field(i));
  }
  // A type that declares no extension ranges cannot have extensions, which saves the search
  // through the pool.
  if (type->extension_range_count() == 0) return fields;
  std::vector<const FD*> extensions;
  pool_->FindAllExtensions(type, &extensions);
  // `FindAllExtensions` promises no order; sorting gives scripts a stable one.
  std::sort(extensions.begin(), extensions.end(), [](const FD* a, const FD* b) { return a->number() < b->number(); });
  for (const FD* extension : extensions) {
    if (Visible(extension)) fields.push_back(extension);
  }
  return fields;
}

std::vector<const FD*> TypeDatabase::FieldsByNumber(const gp::Descriptor* type) const {
  std::vector<const FD*> fields;
  for (int i = 0; i < type->field_count(); ++i) {
    if (Visible(type->field(i))) fields.push_back(type->field(i));
  }
  // Fields declared as b = 2, a = 1 come out as a, b.
  std::sort(fields.begin(), fields.end(), [](const FD* a, const FD* b) { return a->number() < b->number(); });
  return fields;
}

const FD* TypeDatabase::FindField(const gp::Descriptor* type, const std::string& name) const {
  // A regular field takes precedence over an extension with the same short name. If that field is
  // hidden the answer is null; the extensions are not tried.
  if (const FD* field = type->FindFieldByName(name)) return Visible(field) ? field : nullptr;
  if (type->extension_range_count() == 0) return nullptr;
  std::vector<const FD*> extensions;
  pool_->FindAllExtensions(type, &extensions);
  for (const FD* extension : extensions) {
    if ((extension->name() == name || extension->full_name() == name) && Visible(extension)) return extension;
  }
  return nullptr;
}

const FD* TypeDatabase::FindField(const gp::Descriptor* type, int number) const {
  const FD* field = type->FindFieldByNumber(number);
  // Extensions are not among the type's own fields, so a number inside a declared extension range
  // needs a second lookup in the pool.
  if (!field && type->IsExtensionNumber(number)) field = pool_->FindExtensionByNumber(type, number);
  return field && Visible(field) ? field : nullptr;
}

// ---- state objects -----------------------------------------------------------

namespace {

// The userdata holds just this owning pointer; the `__gc` metamethod deletes the database.
struct StateBox {
  TypeDatabase* db;
};

int CollectState(lua_State* L) {
  auto* box = static_cast<StateBox*>(luaL_checkudata(L, 1, kStateType));
  delete box->db;
  // Deleting null does nothing, so a repeated call of the finalizer has no effect.
  box->db = nullptr;
  return 0;
}

int StateToString(lua_State* L) {
  lua_pushfstring(L, "pb.State: %p", lua_touserdata(L, 1));
  return 1;
}

// Pushes a new, empty state object.
void NewState(lua_State* L) {
  auto* box = static_cast<StateBox*>(lua_newuserdata(L, sizeof(StateBox)));
  box->db = new TypeDatabase();
  // True only for the first state in a VM; later calls push the metatable already registered. It
  // is attached after `db` is set, because `CollectState` reads that member.
  if (luaL_newmetatable(L, kStateType)) {
    lua_pushcfunction(L, CollectState);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, StateToString);
    lua_setfield(L, -2, "__tostring");
  }
  lua_setmetatable(L, -2);
  lua_createtable(L, 0, 5);
  // "defaults" holds computed tables and those set by the script, "user_defaults" marks the
  // latter, and "metatables" caches what `PushDefaultMetatable` builds. As the userdata's
  // environment, they live as long as the state does.
  for (const char* name : {"hooks", "encode_hooks", "defaults", "user_defaults", "metatables"}) {
    lua_newtable(L);
    lua_setfield(L, -2, name);
  }
  lua_setfenv(L, -2);
}

}  // namespace

TypeDatabase& DatabaseAt(lua_State* L, int state) {
  return *static_cast<StateBox*>(luaL_checkudata(L, state, kStateType))->db;
}

void OpenStates(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kCurrentKey);
  // Opening the module again in the same VM keeps the current state and its loaded types.
  const bool exists = !lua_isnil(L, -1);
  lua_pop(L, 1);
  if (exists) return;
  NewState(L);
  lua_setfield(L, LUA_REGISTRYINDEX, kCurrentKey);
}

int PushCurrentState(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kCurrentKey);
  // The state stays on the stack, which keeps it alive for the caller even if a hook installs
  // another one. The caller has to pop it.
  return lua_gettop(L);
}

TypeDatabase& CurrentDatabase(lua_State* L) {
  TypeDatabase& db = DatabaseAt(L, PushCurrentState(L));
  // After this pop the reference relies on the registry entry alone. Code that may call hooks
  // should hold the state through `PushCurrentState` instead.
  lua_pop(L, 1);
  return db;
}

void PushStateTable(lua_State* L, int state, const char* name) {
  lua_getfenv(L, state);
  lua_getfield(L, -1, name);
  // Removes the environment table from under the result, so exactly one value is added to the
  // stack.
  lua_remove(L, -2);
}

// ---- shared helpers -------------------------------------------------------------

const gp::Descriptor* CheckMessage(lua_State* L, const TypeDatabase& db, int index, const char* function) {
  const char* name = luaL_checkstring(L, index);
  const gp::Descriptor* type = db.Message(Undotted(name));
  // Raises and does not return, so callers get a non-null type.
  if (!type) luaL_error(L, "pb.%s: unknown message type '%s'", function, name);
  return type;
}

bool IsProto3(const gp::FileDescriptor* file) { return file->syntax() == gp::FileDescriptor::SYNTAX_PROTO3; }

const gp::EnumValueDescriptor* EnumName(const gp::EnumDescriptor* type, int number) {
  // The scan goes on to the end on purpose: with A = 1 and B = 1 as aliases, number 1 gives B.
  const gp::EnumValueDescriptor* last = nullptr;
  for (int i = 0; i < type->value_count(); ++i) {
    if (type->value(i)->number() == number) last = type->value(i);
  }
  return last;
}

void PushEnumValue(lua_State* L, const gp::EnumDescriptor* type, int number, bool asName) {
  const gp::EnumValueDescriptor* value = asName ? EnumName(type, number) : nullptr;
  if (value) {
    lua_pushstring(L, value->name().c_str());
  } else {
    // A number without a name in the enum is pushed as a number even when names are asked for, so
    // the value is not lost.
    lua_pushinteger(L, number);
  }
}

void PushInt64(lua_State* L, std::int64_t value, bool isUnsigned, Int64Mode mode) {
  const std::uint64_t bits = static_cast<std::uint64_t>(value);
  // Signed values from -2^31 up to 2^32 - 1 count as 32-bit, so 4000000000 is pushed as a number
  // in the string modes as well.
  const bool fits32 =
      isUnsigned ? bits <= 0xFFFFFFFFull : value >= INT32_MIN && value <= static_cast<std::int64_t>(UINT32_MAX);
  if (mode == Int64Mode::Number || fits32) {
    lua_pushnumber(L, static_cast<lua_Number>(value));
    return;
  }
  const bool negative = !isUnsigned && value < 0;
  // Negating in unsigned arithmetic also works for the smallest value, -2^63, whose magnitude does
  // not fit a signed 64-bit integer.
  std::uint64_t magnitude = negative ? 0 - bits : bits;
  const bool hex = mode == Int64Mode::HexString;
  char digits[32];
  char* end = digits + sizeof(digits);
  // Digits come out lowest first, so the text is written backwards from the end of the buffer,
  // prefixes last. -5000000000 becomes "#-5000000000", or "#-0x12A05F200" in hex. The longest
  // result, 20 digits or 19 and a sign after the "#", takes 21 of the 32 bytes.
  char* p = end;
  do {
    *--p = "0123456789ABCDEF"[magnitude % (hex ? 16 : 10)];
    magnitude /= hex ? 16 : 10;
  } while (magnitude != 0);
  if (hex) {
    *--p = 'x';
    *--p = '0';
  }
  if (negative) *--p = '-';
  *--p = '#';
  lua_pushlstring(L, p, static_cast<size_t>(end - p));
}

void PushDefault(lua_State* L, const FD* f, const Options& options) {
  // This test comes first because `cpp_type` describes the element and would yield a scalar
  // default for a list.
  if (f->is_repeated()) {
    lua_pushnil(L);
    return;
  }
  switch (f->cpp_type()) {
    case FD::CPPTYPE_INT32:
      lua_pushnumber(L, f->default_value_int32());
      return;
    case FD::CPPTYPE_INT64:
      PushInt64(L, f->default_value_int64(), false, options.int64);
      return;
    case FD::CPPTYPE_UINT32:
      lua_pushnumber(L, f->default_value_uint32());
      return;
    case FD::CPPTYPE_UINT64:
      PushInt64(L, static_cast<std::int64_t>(f->default_value_uint64()), true, options.int64);
      return;
    case FD::CPPTYPE_DOUBLE:
      lua_pushnumber(L, f->default_value_double());
      return;
    case FD::CPPTYPE_FLOAT:
      lua_pushnumber(L, f->default_value_float());
      return;
    case FD::CPPTYPE_BOOL:
      lua_pushboolean(L, f->default_value_bool());
      return;
    case FD::CPPTYPE_STRING:
      // The explicit length preserves zero bytes inside a bytes default.
      lua_pushlstring(L, f->default_value_string().data(), f->default_value_string().size());
      return;
    case FD::CPPTYPE_ENUM:
      // Going through the number gives the same name a decoded value gets, so with aliases it is
      // the last one.
      PushEnumValue(L, f->enum_type(), f->default_value_enum()->number(), options.enumAsName);
      return;
    case FD::CPPTYPE_MESSAGE:
      lua_pushnil(L);
      return;
  }
  lua_pushnil(L);
}

void PushDefaultsTable(lua_State* L, int state, const gp::Descriptor* type) {
  PushStateTable(L, state, "defaults");
  lua_getfield(L, -1, type->full_name().c_str());
  if (!lua_isnil(L, -1)) {
    lua_remove(L, -2);
    return;
  }
  lua_pop(L, 1);
  // proto2: the fields the schema gives a default; proto3: the zero values.
  const TypeDatabase& db = DatabaseAt(L, state);
  // The options in force now shape the stored values, such as enum names or 64-bit strings. The
  // table is then reused until a load, a clear or pb.defaults drops it.
  const Options& options = OptionsOf(L);
  lua_newtable(L);
  for (const FD* f : db.Fields(type)) {
    if (f->is_repeated() || f->cpp_type() == FD::CPPTYPE_MESSAGE) continue;
    // Proto3 fields with presence, such as optional or oneof members, are left out because being
    // absent differs from being zero. In proto2 a field counts only if the schema writes a
    // default.
    if (IsProto3(type->file()) ? f->has_presence() : !f->has_default_value()) continue;
    PushDefault(L, f, options);
    lua_setfield(L, -2, f->name().c_str());
  }
  // One reference goes into the cache, the other stays as the result once the cache table is
  // removed.
  lua_pushvalue(L, -1);
  lua_setfield(L, -3, type->full_name().c_str());
  lua_remove(L, -2);
}

void PushDefaultMetatable(lua_State* L, int state, const gp::Descriptor* type) {
  PushStateTable(L, state, "metatables");
  lua_getfield(L, -1, type->full_name().c_str());
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    lua_createtable(L, 0, 1);
    // Through `__index`, an absent field reads as its default without being stored in the message.
    // The metatable refers to this very table, so it must be dropped whenever the type's defaults
    // are replaced.
    PushDefaultsTable(L, state, type);
    lua_setfield(L, -2, "__index");
    lua_pushvalue(L, -1);
    lua_setfield(L, -3, type->full_name().c_str());
  }
  lua_remove(L, -2);
}

void PushHook(lua_State* L, int state, const char* kind, const std::string& typeName) {
  PushStateTable(L, state, kind);
  lua_getfield(L, -1, typeName.c_str());
  lua_remove(L, -2);
}

namespace {

// Forgets the computed defaults tables (a load may change the types); the
// tables a script set stay. `typeName` empty: every type.
// The metatables of maps and arrays ("*map", "*array") stay.
void ForgetDefaults(lua_State* L, const std::string& typeName, bool alsoSetByScript) {
  const int state = PushCurrentState(L);
  PushStateTable(L, state, "defaults");
  PushStateTable(L, state, "user_defaults");
  PushStateTable(L, state, "metatables");
  // Names are gathered first and the tables changed afterwards. Below the key, the stack holds
  // metatables, user_defaults and defaults, which puts defaults at -4 for `lua_next`.
  std::vector<std::string> names;
  lua_pushnil(L);
  while (lua_next(L, -4) != 0) {
    lua_pop(L, 1);
    // The type is tested before `lua_tostring`, because converting a numeric key in place would
    // confuse `lua_next`.
    if (lua_type(L, -1) == LUA_TSTRING && lua_tostring(L, -1)[0] != '*') names.emplace_back(lua_tostring(L, -1));
  }
  for (const std::string& name : names) {
    if (!typeName.empty() && name != typeName) continue;
    lua_getfield(L, -2, name.c_str());
    const bool setByScript = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    // A load passes false here and keeps what the script set; pb.clear passes true.
    if (setByScript && !alsoSetByScript) continue;
    lua_pushnil(L);
    lua_setfield(L, -4, name.c_str());
    lua_pushnil(L);
    lua_setfield(L, -3, name.c_str());
  }
  if (!typeName.empty()) {
    lua_pushnil(L);
    lua_setfield(L, -2, typeName.c_str());
  } else {
    lua_getfenv(L, state);  // every metatable may refer to a forgotten table
    // Swapping in an empty table drops the whole cache at once. Messages decoded earlier keep the
    // metatable they already have.
    lua_newtable(L);
    lua_setfield(L, -2, "metatables");
    lua_pop(L, 1);
  }
  // Pops the state and its three tables.
  lua_pop(L, 4);
}

void CheckNotBusy(lua_State* L, const TypeDatabase& db, const char* function) {
  // `BusyGuard` raises the counter. A rebuild or full clear would free the descriptors that the
  // running walk still uses.
  if (db.busy > 0)
    luaL_error(L, "pb.%s: the types cannot change while an encode or decode runs (called from a hook)", function);
}

// ---- load, loadfile ----------------------------------------------------------------

struct ParsedSet {
  std::vector<gp::FileDescriptorProto> files;
  std::vector<std::size_t> offsets;  // where each file's entry starts
  bool ok = true;
  std::size_t stoppedAt = 0;
};

// Reads a serialized FileDescriptorSet entry by entry, so that a bad one is
// reported with the offset the reading reached.
ParsedSet ParseSet(const std::string& bytes) {
  namespace io = gp::io;
  using gp::internal::WireFormatLite;
  ParsedSet parsed;
  io::CodedInputStream in(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
  while (true) {
    const std::size_t start = static_cast<std::size_t>(in.CurrentPosition());
    const std::uint32_t tag = in.ReadTag();
    if (tag == 0) {
      // `ReadTag` returns 0 at the end of the input as well as for a bad tag, and the position
      // tells them apart. Empty input therefore counts as a valid set without files.
      parsed.ok = start == bytes.size();  // a zero tag before the end is malformed
      parsed.stoppedAt = start;
      return parsed;
    }
    // Field 1 is the list of files in a FileDescriptorSet; other fields are skipped by their wire
    // type.
    if (tag == WireFormatLite::MakeTag(1, WireFormatLite::WIRETYPE_LENGTH_DELIMITED)) {
      std::uint32_t length = 0;
      gp::FileDescriptorProto file;
      // The order of the tests matters: the length is read first, then checked against the bytes
      // left, and only then used to parse straight from the buffer.
      if (!in.ReadVarint32(&length) || static_cast<std::size_t>(in.CurrentPosition()) + length > bytes.size() ||
          !file.ParseFromArray(bytes.data() + in.CurrentPosition(), static_cast<int>(length))) {
        parsed.ok = false;
        parsed.stoppedAt = start;
        return parsed;
      }
      // The file was parsed from `bytes` directly, so the stream has not moved past it yet.
      in.Skip(static_cast<int>(length));
      parsed.files.push_back(std::move(file));
      parsed.offsets.push_back(start);
    } else if (!WireFormatLite::SkipField(&in, tag)) {
      parsed.ok = false;
      parsed.stoppedAt = start;
      return parsed;
    }
  }
}

// true, bytes read | false, offset reached, why
int LoadBytes(lua_State* L, const std::string& bytes, const char* function) {
  TypeDatabase& db = CurrentDatabase(L);
  CheckNotBusy(L, db, function);
  const ParsedSet parsed = ParseSet(bytes);
  if (!parsed.ok) {
    // Bad input is reported through return values so that a script can handle it without pcall;
    // only a busy database raises.
    lua_pushboolean(L, 0);
    lua_pushinteger(L, static_cast<lua_Integer>(parsed.stoppedAt));
    lua_pushfstring(L, "pb.%s: the bytes are not a serialized FileDescriptorSet (stopped at offset %d)", function,
                    static_cast<int>(parsed.stoppedAt));
    return 3;
  }
  std::string error;
  if (!db.Add(parsed.files, error)) {
    // Stays 0 when the error names no file of this set, for example a file from an earlier load or
    // an alias like "a.proto#2".
    std::size_t offset = 0;
    for (std::size_t i = 0; i < parsed.files.size(); ++i) {
      if (error.rfind(parsed.files[i].name() + ":", 0) == 0) offset = parsed.offsets[i];
    }
    lua_pushboolean(L, 0);
    lua_pushinteger(L, static_cast<lua_Integer>(offset));
    lua_pushfstring(L, "pb.%s: %s", function, error.c_str());
    return 3;
  }
  // The descriptors are new, so computed defaults may no longer match them.
  ForgetDefaults(L, "", false);
  lua_pushboolean(L, 1);
  lua_pushinteger(L, static_cast<lua_Integer>(bytes.size()));
  return 2;
}

int l_load(lua_State* L) {
  size_t length = 0;
  const char* data = luaL_checklstring(L, 1, &length);
  return LoadBytes(L, std::string(data, length), "load");
}

int l_loadfile(lua_State* L) {
  const char* path = luaL_checkstring(L, 1);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // A file that cannot be opened gives two values, with no offset, unlike the three of a failed
    // `LoadBytes`.
    lua_pushboolean(L, 0);
    lua_pushfstring(L, "pb.loadfile: cannot open '%s'", path);
    return 2;
  }
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return LoadBytes(L, bytes, "loadfile");
}

// clear() | clear(type) | clear(type, field)
int l_clear(lua_State* L) {
  TypeDatabase& db = CurrentDatabase(L);
  if (lua_isnoneornil(L, 1)) {
    // Only the full clear frees the pool. Hiding a name below leaves the descriptors in place and
    // needs no such check.
    CheckNotBusy(L, db, "clear");
    db.ClearAll();
    ForgetDefaults(L, "", true);
    return 0;
  }
  const std::string type = Undotted(luaL_checkstring(L, 1));
  if (lua_isnoneornil(L, 2)) {
    // The name is not checked, so clearing an unknown type passes silently. A later load that
    // defines the type makes it visible again.
    db.HideType(type);
  } else {
    db.HideField(type, luaL_checkstring(L, 2));
  }
  // Applies to a cleared field too, since the computed table may still hold its default. It also
  // drops a table the script set for this type.
  ForgetDefaults(L, type, true);
  return 0;
}

// ---- type queries -------------------------------------------------------------------

// full name, base name, kind; nothing for an unknown name.
int PushTypeInfo(lua_State* L, const TypeDatabase& db, const std::string& name) {
  if (const gp::Descriptor* message = db.Message(name)) {
    lua_pushstring(L, Dotted(message->full_name()).c_str());
    lua_pushstring(L, message->name().c_str());
    lua_pushstring(L, message->options().map_entry() ? "map" : "message");
    return 3;
  }
  if (const gp::EnumDescriptor* enumeration = db.Enum(name)) {
    lua_pushstring(L, Dotted(enumeration->full_name()).c_str());
    lua_pushstring(L, enumeration->name().c_str());
    lua_pushstring(L, "enum");
    return 3;
  }
  // Adds nothing to the stack, which leaves the choice to the caller: `l_type` turns it into nil,
  // `NextType` moves on to the next name.
  return 0;
}

int l_type(lua_State* L) {
  const int count = PushTypeInfo(L, CurrentDatabase(L), Undotted(luaL_checkstring(L, 1)));
  if (count == 0) lua_pushnil(L);
  return count == 0 ? 1 : count;
}

// The stateless iterator of pb.types: the control value is the last full name.
int NextType(lua_State* L) {
  const TypeDatabase& db = CurrentDatabase(L);
  const std::vector<std::string>& names = db.TypeNames();
  std::size_t next = 0;
  if (lua_type(L, 2) == LUA_TSTRING) {
    // The control value is the dotted name pushed in the previous step, while the list holds names
    // without the dot.
    const std::string last = Undotted(lua_tostring(L, 2));
    auto found = std::find(names.begin(), names.end(), last);
    // If the last name has vanished because the script loaded or cleared types inside the loop,
    // the iteration ends.
    next = found == names.end() ? names.size() : static_cast<std::size_t>(found - names.begin()) + 1;
  }
  // Hidden types are passed over: with a.A, a.B, a.C in the list and a.B cleared, ".a.A" is
  // followed by ".a.C".
  for (; next < names.size(); ++next) {
    const int count = PushTypeInfo(L, db, names[next]);
    if (count > 0) return count;
  }
  return 0;
}

int l_types(lua_State* L) {
  lua_pushcfunction(L, NextType);
  lua_pushnil(L);
  lua_pushnil(L);
  return 3;
}

const char* LabelOf(const FD* f) {
  if (f->is_repeated()) return f->is_packed() ? "packed" : "repeated";
  return "optional";
}

// name, number, type, default, label[, oneof name, oneof index]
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
  if (f->has_default_value()) {
    gp::FieldDescriptorProto proto;  // its default_value is the schema's text
    // Copying back to the proto gives the default as text, so scripts get a string here even for
    // numbers: a default of 5 comes out as "5".
    f->CopyTo(&proto);
    lua_pushlstring(L, proto.default_value().data(), proto.default_value().size());
  } else {
    lua_pushnil(L);
  }
  lua_pushstring(L, LabelOf(f));
  // The two extra values appear only for oneof members; the index counts from 0.
  if (const gp::OneofDescriptor* oneof = f->containing_oneof()) {
    lua_pushstring(L, oneof->name().c_str());
    lua_pushinteger(L, oneof->index());
    return 7;
  }
  return 5;
}

int l_field(lua_State* L) {
  const TypeDatabase& db = CurrentDatabase(L);
  const gp::Descriptor* type = db.Message(Undotted(luaL_checkstring(L, 1)));
  const FD* field = nullptr;
  // The test is on the actual Lua type, so the string "1" is looked up as a name, not as a number.
  // For an unknown type the second argument is not examined.
  if (type)
    field = lua_type(L, 2) == LUA_TNUMBER ? db.FindField(type, static_cast<int>(lua_tointeger(L, 2)))
                                          : db.FindField(type, luaL_checkstring(L, 2));
  if (!field) {
    lua_pushnil(L);
    return 1;
  }
  return PushFieldInfo(L, field);
}

// The stateless iterators of pb.fields: the control value is the last name.
int NextField(lua_State* L) {
  const TypeDatabase& db = CurrentDatabase(L);
  const gp::Descriptor* type = db.Message(luaL_checkstring(L, 1));
  if (!type) return 0;
  // The list is made afresh in each step, so a change of the types inside the loop cannot leave a
  // stale pointer behind.
  const std::vector<const FD*> fields = db.Fields(type);
  std::size_t next = 0;
  if (lua_type(L, 2) == LUA_TSTRING) {
    const std::string last = lua_tostring(L, 2);
    auto found = std::find_if(fields.begin(), fields.end(), [&](const FD* f) { return f->name() == last; });
    next = found == fields.end() ? fields.size() : static_cast<std::size_t>(found - fields.begin()) + 1;
  }
  return next < fields.size() ? PushFieldInfo(L, fields[next]) : 0;
}

int NextEnumValue(lua_State* L) {
  const gp::EnumDescriptor* type = CurrentDatabase(L).Enum(luaL_checkstring(L, 1));
  if (!type) return 0;
  int next = 0;
  if (lua_type(L, 2) == LUA_TSTRING) {
    // Continues by name because aliases share a number and could not mark a unique position.
    const gp::EnumValueDescriptor* last = type->FindValueByName(lua_tostring(L, 2));
    next = last ? last->index() + 1 : type->value_count();
  }
  if (next >= type->value_count()) return 0;
  lua_pushstring(L, type->value(next)->name().c_str());
  lua_pushinteger(L, type->value(next)->number());
  return 2;
}

int l_fields(lua_State* L) {
  const TypeDatabase& db = CurrentDatabase(L);
  const std::string name = Undotted(luaL_checkstring(L, 1));
  if (db.Message(name)) {
    lua_pushcfunction(L, NextField);
  } else if (db.Enum(name)) {
    lua_pushcfunction(L, NextEnumValue);
  } else {
    lua_pushnil(L);
    return 1;
  }
  // The undotted name becomes the loop's fixed argument, and the iterators look the type up again
  // with it in each step.
  lua_pushstring(L, name.c_str());
  lua_pushnil(L);
  return 3;
}

int l_enum(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  const gp::EnumDescriptor* type = CurrentDatabase(L).Enum(Undotted(name));
  if (!type) return luaL_error(L, "pb.enum: unknown enum type '%s'", name);
  // A number asks for the name and a string for the number. A value the enum lacks returns
  // nothing, while an unknown enum type raises.
  if (lua_type(L, 2) == LUA_TNUMBER) {
    const gp::EnumValueDescriptor* value = EnumName(type, static_cast<int>(lua_tointeger(L, 2)));
    if (!value) return 0;
    lua_pushstring(L, value->name().c_str());
    return 1;
  }
  const gp::EnumValueDescriptor* value = type->FindValueByName(luaL_checkstring(L, 2));
  if (!value) return 0;
  lua_pushinteger(L, value->number());
  return 1;
}

// defaults(type) -> table; defaults(type, table | nil) -> the previous table.
// "*map" and "*array" name the metatables of decoded maps and arrays.
int l_defaults(lua_State* L) {
  const std::string name = Undotted(luaL_checkstring(L, 1));
  const bool setting = !lua_isnone(L, 2);
  if (setting && !lua_isnil(L, 2)) luaL_checktype(L, 2, LUA_TTABLE);
  const int state = PushCurrentState(L);
  // "*" cannot occur in a protobuf name, so these keys do not collide with types. `ForgetDefaults`
  // skips them for the same reason.
  if (name == "*map" || name == "*array") {
    PushStateTable(L, state, "defaults");
    lua_getfield(L, -1, name.c_str());
    if (setting) {
      lua_pushvalue(L, 2);
      lua_setfield(L, -3, name.c_str());
    }
    return 1;
  }
  const gp::Descriptor* type = CheckMessage(L, DatabaseAt(L, state), 1, "defaults");
  // Computes the table if there is none yet; it stays below the pushes that follow and is returned
  // as the previous one.
  PushDefaultsTable(L, state, type);
  if (setting) {
    PushStateTable(L, state, "defaults");
    lua_pushvalue(L, 2);
    lua_setfield(L, -2, type->full_name().c_str());
    PushStateTable(L, state, "user_defaults");
    // With nil the mark becomes false and the stored table goes away, so the next use computes the
    // schema's defaults again.
    lua_pushboolean(L, !lua_isnil(L, 2));
    lua_setfield(L, -2, type->full_name().c_str());
    PushStateTable(L, state, "metatables");
    // The cached metatable still points to the old table and must be built anew.
    lua_pushnil(L);
    lua_setfield(L, -2, type->full_name().c_str());
    lua_pop(L, 3);
  }
  return 1;
}

// state() -> the current state; state(s | nil) -> installs s (nil: a new
// empty one) and returns the previous.
int l_state(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kCurrentKey);
  if (lua_isnone(L, 1)) return 1;
  if (lua_isnil(L, 1)) {
    NewState(L);
  } else {
    // Raises for anything but a state object before the registry is touched.
    luaL_checkudata(L, 1, kStateType);
    lua_pushvalue(L, 1);
  }
  // Pops the new state, which leaves the previous one on top as the result. Once nothing refers to
  // that one, the collector frees it along with its database.
  lua_setfield(L, LUA_REGISTRYINDEX, kCurrentKey);
  return 1;
}

const luaL_Reg kTypeFunctions[] = {
    {"load", l_load},         {"loadfile", l_loadfile}, {"clear", l_clear},   {"type", l_type},
    {"types", l_types},       {"field", l_field},       {"fields", l_fields}, {"enum", l_enum},
    {"defaults", l_defaults}, {"state", l_state},       {nullptr, nullptr},
};

}  // namespace

void AddTypeFunctions(lua_State* L) { luaL_register(L, nullptr, kTypeFunctions); }

}  // namespace LuaFramework::pb
