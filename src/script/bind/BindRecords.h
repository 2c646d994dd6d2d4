#pragma once
// The binding's records of a VM: class records, object boxes, the errors
// the binding raises, and the look-ups every other part uses.

#include <lua.hpp>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/core/object.h"

namespace kelvo {
class Component;
class GameObject;
}  // namespace kelvo

namespace LuaFramework::bind {

// A fault the binding itself finds (wrong kind of value, a dead object).
class BindError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// No overload fits the arguments; its text is the whole error message.
class ArgumentMismatch : public BindError {
 public:
  using BindError::BindError;
};

struct ClassInfo;

// Identifies a bound C++ type; one address per type in the program, so a
// type test is a pointer comparison.
using TypeKey = const void*;
template <class T>
TypeKey KeyOf() {
  static const char key = 0;
  return &key;
}

// What an object userdata holds.
struct ObjectBox {
  static constexpr std::uint32_t kMagic = 0x4b4c4f42;  // tells our userdata from others
  std::uint32_t magic = kMagic;
  const ClassInfo* cls = nullptr;
  std::shared_ptr<void> plain;          // plain objects (shared or process-lived)
  kelvo::Handle<kelvo::Object> handle;  // engine objects
};

struct ClassInfo {
  std::string fullName;  // "Marlo.TCP.Packet"
  TypeKey type = nullptr;
  const ClassInfo* parent = nullptr;
  void* (*toParent)(void*) = nullptr;            // plain classes: this class's pointer as the parent's
  bool (*isInstance)(kelvo::Object*) = nullptr;  // engine classes: dynamic type test
  bool engineObject = false;
  bool component = false;  // a scene component: GetComponent and AddComponent name it
  // Component classes that can be made without arguments: attaches a new one.
  kelvo::Component* (*attach)(kelvo::GameObject&) = nullptr;
  int depth = 0;                 // parents above
  int membersRef = LUA_NOREF;    // instance members: name -> function | property
  int metatableRef = LUA_NOREF;  // metatable of the objects
  int classTableRef = LUA_NOREF;
  int staticsRef = LUA_NOREF;  // static properties: name -> property
};

// The box at `index` when it is one of ours, else null. (Light userdata and
// other values have no length of a box.)
inline ObjectBox* ToBox(lua_State* L, int index) {
  auto* box = static_cast<ObjectBox*>(lua_touserdata(L, index));
  if (box == nullptr || lua_objlen(L, index) != sizeof(ObjectBox)) return nullptr;
  return box->magic == ObjectBox::kMagic ? box : nullptr;
}
// A new userdata holding `box`, with its class's metatable, on the stack.
void PushBox(lua_State* L, ObjectBox box);
// The class registered for `type` in this VM, or null.
const ClassInfo* FindClass(lua_State* L, TypeKey type);
// Throws BindError naming `typeName` when the type is not registered.
const ClassInfo& RequireClass(lua_State* L, TypeKey type, const char* typeName);
template <class T>
const ClassInfo& RequireClassOf(lua_State* L) {
  return RequireClass(L, KeyOf<T>(), typeid(T).name());
}
// The most derived registered engine class the object is an instance of
// (found once per dynamic type, then cached).
const ClassInfo* EngineClassOf(lua_State* L, kelvo::Object* object);
// Pushes the one proxy of an engine object: the same userdata for as long as
// the scripts hold it (kept in a weak table keyed by the object's id), so it
// works as a table key and rawequal holds. `owner`, when set, keeps the
// object alive (shared assets); `staticType` names the class to use when
// the object's own class is not registered.
void PushEngineObject(lua_State* L, kelvo::Object* object, TypeKey staticType, const char* typeName,
                      std::shared_ptr<void> owner);
// The registered class of that full name ("UILabel"), or null.
const ClassInfo* FindClassByName(lua_State* L, std::string_view fullName);
// Converts a C++ exception (or BindError) into a Lua error naming `who`.
// Exactly one function does this; every member call goes through it.
int ProtectedCall(lua_State* L, const std::string& who, int (*body)(lua_State*, void*), void* context);
// Logs a failed script callback on the engine log.
void LogCallbackError(const std::string& what);

// Pushes the dotted path's table, creating missing levels ("Marlo.TCP").
void PushNamespace(lua_State* L, std::string_view path);

// Whether the box's class is `type` or derives from it.
inline bool BoxIs(const ObjectBox& box, TypeKey type) {
  for (const ClassInfo* cls = box.cls; cls != nullptr; cls = cls->parent) {
    if (cls->type == type) return true;
  }
  return false;
}

// Walks the box's class chain up to `type`; the pointer as that class, or
// null when the object is not one.
inline void* UpcastPlain(const ObjectBox& box, TypeKey type) {
  void* pointer = box.plain.get();
  for (const ClassInfo* cls = box.cls; cls != nullptr; cls = cls->parent) {
    if (cls->type == type) return pointer;
    if (cls->toParent == nullptr) break;
    pointer = cls->toParent(pointer);
  }
  return nullptr;
}

}  // namespace LuaFramework::bind
