#pragma once
// Shared pieces of the "pb" module's files (LuaPb*.cpp); not for other code.
//
// A type database (`TypeDatabase`) lives in a Lua userdata (the "state"
// object of pb.state); its environment table keeps what belongs to it on the
// Lua side: hooks, encode hooks, defaults tables, default metatables. The
// module's options belong to the Lua VM. Main thread only, like the VM.

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/descriptor_database.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace LuaFramework::pb {

namespace gp = google::protobuf;
using FD = gp::FieldDescriptor;

constexpr int kMaxDepth = 100;

// ---- options (LuaPbOptions.cpp) -------------------------------------------

enum class Int64Mode { Number, String, HexString };
enum class DefaultsMode { Auto, None, Use, Metatable };

struct Options {
  bool enumAsName = true;
  Int64Mode int64 = Int64Mode::Number;
  DefaultsMode defaults = DefaultsMode::Auto;
  bool decodeDefaultArray = false;
  bool decodeDefaultMessage = false;
  bool encodeDefaultValues = false;
  bool encodeOrder = false;  // fields are always written in number order; kept for scripts that set it
  bool hooks = false;
  bool encodeHooks = false;
};

Options& OptionsOf(lua_State* L);

// ---- the type database (LuaPbTypes.cpp) ------------------------------------

// Collects the first error the pool reports while it builds a file.
class FirstError : public gp::DescriptorPool::ErrorCollector {
 public:
  void AddError(const std::string& filename, const std::string& element, const gp::Message*, ErrorLocation,
                const std::string& message) override;
  std::string text;
};

class TypeDatabase {
 public:
  ~TypeDatabase();

  // Adds the files of a set: a name already loaded gets the new file's
  // types added (a type of the same name is replaced). Files whose imports
  // are not loaded yet wait for them. On failure nothing changes and
  // `error` says why.
  bool Add(const std::vector<gp::FileDescriptorProto>& set, std::string& error);
  void ClearAll();
  void HideType(const std::string& fullName) { hiddenTypes_.insert(fullName); }
  void HideField(const std::string& typeName, const std::string& fieldName) {
    hiddenFields_.insert(typeName + "\n" + fieldName);
  }

  // Unknown or cleared: null.
  const gp::Descriptor* Message(const std::string& fullName) const;
  const gp::EnumDescriptor* Enum(const std::string& fullName) const;
  // False for a cleared field and for a field whose type was cleared.
  bool Visible(const FD* field) const;
  // Visible fields in declaration order, then the visible extensions.
  std::vector<const FD*> Fields(const gp::Descriptor* type) const;
  // The visible fields of the message itself (no extensions) in number order.
  std::vector<const FD*> FieldsByNumber(const gp::Descriptor* type) const;
  // A visible field or extension by its name (an extension also by its full name).
  const FD* FindField(const gp::Descriptor* type, const std::string& name) const;
  const FD* FindField(const gp::Descriptor* type, int number) const;
  gp::Message* NewMessage(const gp::Descriptor* type) const { return factory_->GetPrototype(type)->New(); }

  // Every built message and enum type in load order (hidden ones included).
  const std::vector<std::string>& TypeNames() const { return typeNames_; }

  // Set while an encode or decode of this database runs (hooks may call back
  // into the module): the pool must not be rebuilt under it.
  int busy = 0;

 private:
  bool Rebuild(const std::vector<gp::FileDescriptorProto>& files, std::string& error);
  void Reset();

  std::vector<gp::FileDescriptorProto> files_;  // one entry per name, in load order
  std::set<std::string> hiddenTypes_;
  std::set<std::string> hiddenFields_;  // "<type>\n<field>"
  FirstError errors_;                   // the pool keeps a pointer to it
  std::unique_ptr<gp::SimpleDescriptorDatabase> loaded_;
  std::unique_ptr<gp::DescriptorPoolDatabase> builtIn_;
  std::unique_ptr<gp::MergedDescriptorDatabase> merged_;
  std::unique_ptr<gp::DescriptorPool> pool_;
  std::unique_ptr<gp::DynamicMessageFactory> factory_;
  std::vector<std::string> typeNames_;
};

// Marks the database busy while a walk that may call hooks runs.
class BusyGuard {
 public:
  explicit BusyGuard(TypeDatabase& db) : db_(db) { ++db_.busy; }
  ~BusyGuard() { --db_.busy; }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;

 private:
  TypeDatabase& db_;
};

// A state object is a userdata at a stack index. Encoding and decoding keep
// the state they began with there and use it throughout, so that a hook that
// installs another state neither frees nor switches the one in use.
int PushCurrentState(lua_State* L);  // -> its absolute index
TypeDatabase& DatabaseAt(lua_State* L, int state);
TypeDatabase& CurrentDatabase(lua_State* L);
// Pushes the field `name` (a table) of the state's environment table.
void PushStateTable(lua_State* L, int state, const char* name);
void OpenStates(lua_State* L);

// ---- names and values shared by the directions -----------------------------

inline std::string Dotted(const std::string& fullName) { return "." + fullName; }
inline std::string Undotted(const char* name) { return name[0] == '.' ? std::string(name + 1) : std::string(name); }

// The message type named by argument `index`; raises naming `function` when unknown.
const gp::Descriptor* CheckMessage(lua_State* L, const TypeDatabase& db, int index, const char* function);

// The last name given to `number` (aliases decode to it); null when undefined.
const gp::EnumValueDescriptor* EnumName(const gp::EnumDescriptor* type, int number);
bool IsProto3(const gp::FileDescriptor* file);

// Pushes a 64-bit value in the chosen mode ("#..." strings outside the
// 32-bit range when strings are asked for).
void PushInt64(lua_State* L, std::int64_t value, bool isUnsigned, Int64Mode mode);
void PushEnumValue(lua_State* L, const gp::EnumDescriptor* type, int number, bool asName);
// A field's default: the schema's for proto2, the zero value otherwise (nil
// for messages and repeated fields).
void PushDefault(lua_State* L, const FD* field, const Options& options);

// Pushes the type's defaults table (computed once per state, or set by the script).
void PushDefaultsTable(lua_State* L, int state, const gp::Descriptor* type);
// Pushes the metatable decoded messages of `type` get under use_default_metatable.
void PushDefaultMetatable(lua_State* L, int state, const gp::Descriptor* type);
// Pushes a hook of the state ("hooks" or "encode_hooks") or nil.
void PushHook(lua_State* L, int state, const char* kind, const std::string& typeName);

// ---- the directions (LuaPbEncode.cpp, LuaPbDecode.cpp) ------------------------

// Encodes the table at `index` as `type`; on failure returns false with `error`.
bool EncodeTable(lua_State* L, int state, const gp::Descriptor* type, int index, std::string& bytes,
                 std::string& error);
// Decodes `bytes` as `type` into the table at `target` (0: a new table) and
// pushes the result (a hook may replace it); on failure pushes nothing.
bool DecodeBytes(lua_State* L, int state, const gp::Descriptor* type, const std::string& bytes, int target,
                 std::string& error);

// ---- the functions each file adds to the module table ----------------------

void AddTypeFunctions(lua_State* L);    // load, loadfile, clear, type, types, field, fields, enum, defaults, state
void AddEncodeFunctions(lua_State* L);  // encode, pack
void AddDecodeFunctions(lua_State* L);  // decode, unpack
void AddOptionFunctions(lua_State* L);  // option, hook, encode_hook, tohex, fromhex, result, typefmt

}  // namespace LuaFramework::pb
