/*
 * Registers C++ classes, members and enumerations in a Lua VM and carries script calls and
 * property accesses over to them. Registration starts at BeginClass, which builds a class table
 * and an object metatable, and AddMethod and AddProperty then fill the tables behind them. At run
 * time the metatable functions find a Method or PropertyBase by its raw address and run it through
 * ProtectedCall, which turns C++ exceptions into Lua errors. One BindState per VM owns these
 * records, so their addresses hold until the VM closes. Script functions kept by C++ share its
 * alive flag, which lets them outlast the VM.
 */
#include "script/bind/BindCore.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <unordered_map>

#include "engine/log/log.h"
#include "script/bind/LuaBind.h"
#include "script/bind/LuaCall.h"
#include "script/bind/ScriptCallScope.h"

namespace LuaFramework::bind {

namespace {

// Everything the binding keeps for one VM. Lives in a userdata in the
// registry, so lua_close ends it; its finalizer removes the scripts'
// listeners from the shell's lists before the VM goes.
struct BindState {
  // The state that first registered something. Function references run on it even when a coroutine
  // handed the function over.
  lua_State* main = nullptr;
  // Shared with each LuaFunctionRef, so the flag can still be read after this struct is destroyed.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  // Held by pointer because the maps below and the Lua closures keep raw ClassInfo addresses,
  // which must survive growth of the vector.
  std::vector<std::unique_ptr<ClassInfo>> classes;
  std::unordered_map<TypeKey, ClassInfo*> byType;
  // The transparent comparison lets FindClassByName search with a string_view without building a
  // string.
  std::map<std::string, ClassInfo*, std::less<>> byName;
  std::vector<const ClassInfo*> engineClasses;
  // The most derived registered class per dynamic C++ type of an engine
  // object; emptied when a class is registered.
  std::unordered_map<std::type_index, const ClassInfo*> classOfDynamicType;
  int proxiesRef = LUA_NOREF;                              // engine objects' proxies: weak values, keyed by instance id
  // Each closure holds the address of its Method as an upvalue, so an entry must not be replaced
  // or erased while the VM lives.
  std::map<std::string, std::unique_ptr<Method>> methods;  // "<class>.<name>" or "<class>:<name>"
  // Owns what the member and static tables hold as light userdata, which Lua neither counts nor
  // frees.
  std::vector<std::unique_ptr<PropertyBase>> properties;
  std::unordered_map<std::type_index, AnyPusher> anyPushers;
  // Script functions in the shell's lists (the entries own them): what
  // closing the VM takes off the lists that are still there.
  struct ListenerNote {
    // Weak, so a note never keeps a function alive. Once it has expired, the owning list entry is
    // gone and there is nothing left to remove.
    std::weak_ptr<LuaFunctionRef> function;
    std::function<void()> remove;
  };
  std::vector<ListenerNote> listenerNotes;
  // Number of notes at which NoteScriptListener next drops the expired ones.
  std::size_t pruneNotesAt = 64;
  // For DescribeApi: members in registration order, enumerations.
  struct MemberRecord {
    const ClassInfo* cls;
    std::string name;
    bool isStatic;
    // Exactly one of method and property is set, and DescribeApi branches on which.
    const Method* method;  // or
    const PropertyBase* property;
  };
  std::vector<MemberRecord> members;
  std::vector<EnumDescription> enums;
  int eqRef = LUA_NOREF;  // one __eq for every class, so objects of any two compare
};

// Only its address matters: it is a registry key that no other code can produce by accident.
char stateKey;

// Finalizer of the BindState userdata. The flag has to fall before the listeners are removed,
// because removing one may destroy the last LuaFunctionRef, whose destructor would otherwise
// release its reference in a VM that is closing.
int CloseState(lua_State* L) {
  auto* state = static_cast<BindState*>(lua_touserdata(L, 1));
  *state->alive = false;  // function references stop touching the VM from here on
  for (auto& note : state->listenerNotes) {
    if (!note.function.expired()) note.remove();
  }
  // Lua frees the userdata's memory itself, so only the destructor is run here.
  state->~BindState();
  return 0;
}

// Null until something has been registered, since the missing registry entry reads as nil. The
// stack is left as it was.
BindState* FindState(lua_State* L) {
  lua_pushlightuserdata(L, &stateKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  auto* state = static_cast<BindState*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return state;
}

// Plain objects are equal when they share an address, so two copies of the same value differ.
// Engine objects need equal handles and a living object. Lua calls __eq only for two distinct
// userdata, so a reference to a destroyed object still equals itself.
int ObjectsEqual(lua_State* L) {
  ObjectBox* a = ToBox(L, 1);
  ObjectBox* b = ToBox(L, 2);
  bool same = false;
  if (a != nullptr && b != nullptr) {
    same = a->cls->engineObject ? a->handle == b->handle && a->handle.alive()
                                : a->plain.get() == b->plain.get() && a->plain.get() != nullptr;
  }
  lua_pushboolean(L, same ? 1 : 0);
  return 1;
}

BindState& EnsureState(lua_State* L) {
  if (BindState* state = FindState(L)) return *state;
  lua_pushlightuserdata(L, &stateKey);
  void* memory = lua_newuserdata(L, sizeof(BindState));
  // Constructed before the metatable with __gc is attached, so a collection in between cannot
  // finalize raw memory.
  auto* state = new (memory) BindState();
  state->main = L;
  lua_createtable(L, 0, 1);
  lua_pushcfunction(L, CloseState);
  lua_setfield(L, -2, "__gc");
  lua_setmetatable(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
  // Kept as one function value: Lua 5.1 calls __eq only if both operands' metatables hold the same
  // one, and each lua_pushcfunction makes a new one.
  lua_pushcfunction(L, ObjectsEqual);
  state->eqRef = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_newtable(L);
  lua_createtable(L, 0, 1);
  // Weak values let a proxy be collected once no script holds it; the table alone does not keep
  // it.
  lua_pushliteral(L, "v");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  state->proxiesRef = luaL_ref(L, LUA_REGISTRYINDEX);
  return *state;
}

BindState& RequireState(lua_State* L) {
  BindState* state = FindState(L);
  if (state == nullptr) throw BindError("no classes are registered in this VM");
  return *state;
}

// "Marlo.TCP.Packet" -> ("Marlo.TCP", "Packet").
std::pair<std::string_view, std::string_view> SplitName(std::string_view fullName) {
  // Cuts at the last dot; a name without one gets an empty namespace. Both parts are views into
  // the argument, so they must not outlive it.
  const auto dot = fullName.rfind('.');
  if (dot == std::string_view::npos) return {{}, fullName};
  return {fullName.substr(0, dot), fullName.substr(dot + 1)};
}

// A key that is not a string is named by its type, so assigning to obj[true] reports a member
// named 'boolean'.
void PushMemberName(lua_State* L, int key) {
  if (lua_type(L, key) == LUA_TSTRING) {
    lua_pushvalue(L, key);
  } else {
    lua_pushstring(L, luaL_typename(L, key));
  }
}

int PropertyGetBody(lua_State* L, void* context) {
  static_cast<PropertyBase*>(context)->Get(L, 1);
  return 1;
}

// Slots 1 and 3 are the object and the value as __newindex receives them, so callers must bring
// the stack back to those three arguments first.
int PropertySetBody(lua_State* L, void* context) {
  static_cast<PropertyBase*>(context)->Set(L, 1, 3);
  return 0;
}

// Raises "<where><text>" as a Lua error. No C++ object lives in this frame.
int RaiseError(lua_State* L) {
  // Level 1 is the caller of the running C function, so the message gets the position of the
  // script line. The insert then puts that position in front of the text before the two are
  // joined.
  luaL_where(L, 1);
  lua_insert(L, -2);
  lua_concat(L, 2);
  return lua_error(L);
}

// Assignment to a member: a writable property takes it, anything else is
// refused with the member's name.
int AssignMember(lua_State* L, int members, const ClassInfo& cls) {
  // The members index is an upvalue pseudo-index, so the pushes here do not shift it.
  lua_pushvalue(L, 2);
  lua_gettable(L, members);  // through the parents' members
  if (lua_islightuserdata(L, -1)) {
    auto* property = static_cast<PropertyBase*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (!property->writable) {
      lua_pushfstring(L, "property %s is read-only", property->fullName.c_str());
      return RaiseError(L);
    }
    return ProtectedCall(L, property->fullName, PropertySetBody, property);
  }
  const bool isMethod = lua_isfunction(L, -1);
  lua_pop(L, 1);
  PushMemberName(L, 2);
  // Both formats take the class name and then the key, so one argument list serves either message.
  lua_pushfstring(L, isMethod ? "method %s.%s cannot be assigned" : "%s has no member named '%s'", cls.fullName.c_str(),
                  lua_tostring(L, -1));
  // Drops the key's name from under the message, which RaiseError expects on top.
  lua_remove(L, -2);
  return RaiseError(L);
}

// Property read from the objects' __index: (object, property).
int GetProperty(lua_State* L) {
  // The pointer is read before settop drops its slot. Only the object stays, at index 1, where
  // PropertyGetBody looks for it.
  auto* property = static_cast<PropertyBase*>(lua_touserdata(L, 2));
  lua_settop(L, 1);
  return ProtectedCall(L, property->fullName, PropertyGetBody, property);
}

// The objects' __index is a Lua function, so LuaJIT compiles the member
// lookup into the caller's trace; only the member itself is a C call. The
// property read is a tail call, so its errors name the script's line.
const char* const kObjectIndex = R"(
  local members, statics, getProperty, type = ...
  return function(object, key)
    local member = members[key]
    if member == nil then return statics[key] end
    if type(member) == "function" then return member end
    return getProperty(object, member)
  end
)";

// Pushes the __index function of a class.
void PushObjectIndex(lua_State* L, const ClassInfo& cls) {
  if (luaL_loadbuffer(L, kObjectIndex, std::strlen(kObjectIndex), "=binding") != 0) lua_error(L);
  // The four pushes follow the order of the chunk's "..." line: members, statics, getProperty,
  // type. The statics argument is the class table itself, so a key missing from the members goes
  // on through ClassIndex to static properties and parents. Capturing type here keeps the lookup
  // working if a script later replaces the global.
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.membersRef);
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.classTableRef);
  lua_pushcfunction(L, GetProperty);
  lua_getglobal(L, "type");
  lua_call(L, 4, 1);
}

// Object __newindex: upvalue 1 the members, 2 the class.
int ObjectNewIndex(lua_State* L) {
  const auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(2)));
  return AssignMember(L, lua_upvalueindex(1), *cls);
}

// Class table __index / __newindex: upvalue 1 the static properties, 2 the
// class. A name the class lacks is looked up in its parent's class table,
// so statics added to a base at any time reach every class below it.
int ClassIndex(lua_State* L) {
  // Lua gets here only when the class table has no raw entry for the key, so the class's own
  // static methods never pass through this function.
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(1));
  if (lua_islightuserdata(L, -1)) {
    auto* property = static_cast<PropertyBase*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return ProtectedCall(L, property->fullName, PropertyGetBody, property);
  }
  const auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(2)));
  if (cls->parent == nullptr) return 1;  // nil
  lua_pop(L, 1);
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls->parent->classTableRef);
  lua_pushvalue(L, 2);
  // Not a raw get: a miss in the parent's table runs ClassIndex again for the parent, which climbs
  // the chain one class at a time until a class has no parent.
  lua_gettable(L, -2);
  return 1;
}

// Assignment to a class table: a writable static property of the class or
// of a parent takes it.
int ClassNewIndex(lua_State* L) {
  const auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(2)));
  bool isMethod = false;
  // Goes from the class upwards, so the nearest static property of that name takes the value.
  for (const ClassInfo* owner = cls; owner != nullptr; owner = owner->parent) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, owner->staticsRef);
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    if (lua_islightuserdata(L, -1)) {
      auto* property = static_cast<PropertyBase*>(lua_touserdata(L, -1));
      // Removes the property and the statics table, leaving the table, key and value that
      // PropertySetBody reads by index.
      lua_pop(L, 2);
      if (!property->writable) {
        lua_pushfstring(L, "property %s is read-only", property->fullName.c_str());
        return RaiseError(L);
      }
      return ProtectedCall(L, property->fullName, PropertySetBody, property);
    }
    lua_pop(L, 2);
    lua_rawgeti(L, LUA_REGISTRYINDEX, owner->classTableRef);
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    // Only picks the wording of the refusal. The walk continues, because a parent further up may
    // still hold a property of this name.
    isMethod = isMethod || lua_isfunction(L, -1);
    lua_pop(L, 2);
  }
  PushMemberName(L, 2);
  lua_pushfstring(L, isMethod ? "method %s.%s cannot be assigned" : "%s has no member named '%s'",
                  cls->fullName.c_str(), lua_tostring(L, -1));
  lua_remove(L, -2);
  return RaiseError(L);
}

// Destroys the box inside the userdata, which drops its share of the object. A plain object ends
// here if that was the last share.
int ObjectGc(lua_State* L) {
  if (ObjectBox* box = ToBox(L, 1)) box->~ObjectBox();
  return 0;
}

// Gives "<name> (<class>)" for a living engine object, "<class> (destroyed)" for a dead one, and
// the class with an address for a plain object.
int ObjectToString(lua_State* L) {
  ObjectBox* box = ToBox(L, 1);
  if (box == nullptr) return 0;
  if (box->cls->engineObject) {
    kelvo::Object* object = box->handle.get();
    if (object == nullptr) {
      lua_pushfstring(L, "%s (destroyed)", box->cls->fullName.c_str());
    } else {
      lua_pushfstring(L, "%s (%s)", object->name().c_str(), box->cls->fullName.c_str());
    }
  } else {
    lua_pushfstring(L, "%s: %p", box->cls->fullName.c_str(), box->plain.get());
  }
  return 1;
}

int ReturnSelf(lua_State* L) {
  // Drops the call's arguments, so calling an object with anything gives back the object.
  lua_settop(L, 1);
  return 1;
}

// "invalid arguments to method: <Class>.<Member>", and where the
// registration named the parameters, what each overload expects:
// "; expected (key: string, luaEvtID: string)".
ArgumentMismatch NoOverloadFits(lua_State* L, const Method& method) {
  // Builds the error without throwing it. Overloads registered without names are left out of the
  // expected list, and further ones are joined with " or (".
  std::string text =
      std::string(method.constructor ? "invalid arguments to ctor method: " : "invalid arguments to method: ") +
      method.fullName;
  std::string expected;
  for (const auto& overload : method.overloads) {
    if (overload->names.empty()) continue;
    std::vector<std::string> kinds = overload->ParameterKinds(L);
    // An object method's first kind is its object, which has no name.
    const std::size_t skip = kinds.size() > overload->names.size() ? kinds.size() - overload->names.size() : 0;
    std::string one;
    for (std::size_t k = 0; k < overload->names.size(); ++k) {
      if (k > 0) one += ", ";
      one += overload->names[k];
      if (k + skip < kinds.size()) one += ": " + kinds[k + skip];
    }
    expected += (expected.empty() ? "; expected (" : " or (") + one + ")";
  }
  return ArgumentMismatch(text + expected);
}

// One overload converts and checks in a single pass; several are scored
// first and the best one called.
int DispatchBody(lua_State* L, void* context) {
  const Method& method = *static_cast<const Method*>(context);
  const int count = lua_gettop(L);
  if (method.overloads.size() == 1) {
    const int results = method.overloads.front()->InvokeChecked(L, 1, count);
    // A negative count means the arguments did not fit; 0 is a valid call without results.
    if (results >= 0) return results;
    throw NoOverloadFits(L, method);
  }
  const Overload* best = nullptr;
  int bestScore = 0;
  for (const auto& overload : method.overloads) {
    const int score = overload->Score(L, 1, count);
    // Strictly greater, so on a tie the overload registered first wins, and a score of 0 is never
    // chosen. Scores of 2, 3 and 3 call the second overload.
    if (score > bestScore) {
      best = overload.get();
      bestScore = score;
    }
  }
  if (best == nullptr) throw NoOverloadFits(L, method);
  return best->Invoke(L, 1);
}

// Every bound method: upvalue 1 its Method.
int CallMethod(lua_State* L) {
  auto* method = static_cast<Method*>(lua_touserdata(L, lua_upvalueindex(1)));
  return ProtectedCall(L, method->fullName, DispatchBody, method);
}

}  // namespace

// Runs a body that may throw and returns its result count. A C++ exception becomes a Lua error at
// the script's line, prefixed with the member's name.
int ProtectedCall(lua_State* L, const std::string& who, int (*body)(lua_State*, void*), void* context) {
  // Errors raised by LuaJIT itself (they unwind as foreign exceptions) are
  // not caught here and go on as they are.
  try {
    return body(L, context);
  } catch (const ArgumentMismatch& error) {
    // Goes out without the prefix, since NoOverloadFits has already put the member's name in the
    // text.
    lua_pushstring(L, error.what());
  } catch (const std::exception& error) {
    lua_pushfstring(L, "%s: %s", who.c_str(), error.what());
  }
  // Raised after the catch blocks, so the exception object is already destroyed when lua_error
  // leaves the frame. Its text was copied to the Lua stack before that.
  return RaiseError(L);
}

void LogCallbackError(const std::string& what) { kelvo::Log::Error("script callback failed: " + what); }

std::string InvalidValue(lua_State* L, int value) {
  return std::string("invalid value (got ") + luaL_typename(L, value) + ")";
}

void PushBox(lua_State* L, ObjectBox box) {
  // Read before the box is moved from. The box must have its class set by now.
  const int metatable = box.cls->metatableRef;
  void* memory = lua_newuserdata(L, sizeof(ObjectBox));
  // The box is built before it gets its metatable, so ObjectGc never meets a half-made one.
  new (memory) ObjectBox(std::move(box));
  lua_rawgeti(L, LUA_REGISTRYINDEX, metatable);
  lua_setmetatable(L, -2);
}

const ClassInfo* FindClass(lua_State* L, TypeKey type) {
  BindState* state = FindState(L);
  if (state == nullptr) return nullptr;
  auto found = state->byType.find(type);
  return found == state->byType.end() ? nullptr : found->second;
}

// Throws a BindError for an unregistered type, so it belongs under a caller that catches C++
// exceptions.
const ClassInfo& RequireClass(lua_State* L, TypeKey type, const char* typeName) {
  const ClassInfo* cls = FindClass(L, type);
  if (cls == nullptr) throw BindError(std::string("the C++ type ") + typeName + " is not exposed to the scripts");
  return *cls;
}

// Picks the deepest registered class that accepts the object, so a C++ subclass that was never
// registered appears as its closest registered base. The object must not be null, because its
// dynamic type is read.
const ClassInfo* EngineClassOf(lua_State* L, kelvo::Object* object) {
  BindState& state = RequireState(L);
  const std::type_index dynamicType = typeid(*object);
  if (auto cached = state.classOfDynamicType.find(dynamicType); cached != state.classOfDynamicType.end())
    return cached->second;
  const ClassInfo* best = nullptr;
  for (const ClassInfo* cls : state.engineClasses) {
    // Depth decides, not registration order: if classes of depth 0, 1 and 2 all accept the object,
    // the one at depth 2 is taken.
    if ((best == nullptr || cls->depth > best->depth) && cls->isInstance(object)) best = cls;
  }
  // A null result is cached too; BeginClass and SetParent empty the cache, so a later registration
  // is still seen.
  state.classOfDynamicType.emplace(dynamicType, best);
  return best;
}

// Keeps one userdata per living engine object, found by instance id, so scripts that receive the
// object twice hold the same value and can use it as a table key.
void PushEngineObject(lua_State* L, kelvo::Object* object, TypeKey staticType, const char* typeName,
                      std::shared_ptr<void> owner) {
  BindState& state = RequireState(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, state.proxiesRef);
  const auto id = static_cast<lua_Number>(object->GetInstanceID());
  lua_pushnumber(L, id);
  lua_rawget(L, -2);
  if (ObjectBox* box = ToBox(L, -1)) {
    if (owner && !box->plain) box->plain = std::move(owner);  // now shared: the script's reference keeps it
    // Takes the proxies table from under the result, so the caller finds just the object on top.
    lua_remove(L, -2);
    return;
  }
  lua_pop(L, 1);
  ObjectBox box;
  box.cls = EngineClassOf(L, object);
  // No registered class accepts the object, so the C++ type it was handed over as is used; this
  // throws if that is unregistered as well.
  if (box.cls == nullptr) box.cls = &RequireClass(L, staticType, typeName);
  box.handle = kelvo::Handle<kelvo::Object>(object);
  box.plain = std::move(owner);
  PushBox(L, std::move(box));
  lua_pushnumber(L, id);
  lua_pushvalue(L, -2);
  // The stack is proxies, box, id, box, so the table sits at -4. The copy goes into the table and
  // the first box stays as the result.
  lua_rawset(L, -4);
  lua_remove(L, -2);
}

const ClassInfo* FindClassByName(lua_State* L, std::string_view fullName) {
  BindState* state = FindState(L);
  if (state == nullptr) return nullptr;
  auto found = state->byName.find(fullName);
  return found == state->byName.end() ? nullptr : found->second;
}

void PushNamespace(lua_State* L, std::string_view path) {
  // An empty path leaves the globals table itself on the stack, so a class or enumeration without
  // a dot in its name becomes a global.
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  while (!path.empty()) {
    const auto dot = path.find('.');
    const std::string part(path.substr(0, dot));
    path = dot == std::string_view::npos ? std::string_view{} : path.substr(dot + 1);
    lua_getfield(L, -1, part.c_str());
    // Missing steps are created, and a value that is not a table is replaced by a new one.
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      lua_newtable(L);
      // One copy is stored in the outer table, the other stays as the place to walk on from.
      lua_pushvalue(L, -1);
      lua_setfield(L, -3, part.c_str());
    }
    lua_remove(L, -2);
  }
}

// Sets up a class without members or parent; those are added through the returned reference. A
// null isInstance marks a class of plain objects.
ClassInfo& BeginClass(lua_State* L, std::string_view fullName, TypeKey type, bool (*isInstance)(kelvo::Object*)) {
  BindState& state = EnsureState(L);
  if (state.byType.count(type) != 0) throw BindError("class registered twice: " + std::string(fullName));
  auto owned = std::make_unique<ClassInfo>();
  ClassInfo& cls = *owned;
  cls.fullName = std::string(fullName);
  cls.type = type;
  cls.isInstance = isInstance;
  cls.engineObject = isInstance != nullptr;
  state.byType[type] = &cls;
  // emplace keeps an existing entry, so a name used for two C++ types still finds the first class.
  state.byName.emplace(cls.fullName, &cls);
  if (cls.engineObject) {
    state.engineClasses.push_back(&cls);
    state.classOfDynamicType.clear();  // a new class may be the better match
  }
  state.classes.push_back(std::move(owned));

  // The members table holds the methods and properties of objects, the statics table only static
  // properties. Static methods go straight into the class table.
  lua_newtable(L);
  cls.membersRef = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_newtable(L);
  cls.staticsRef = luaL_ref(L, LUA_REGISTRYINDEX);

  // The class table under its dotted name.
  const auto [space, leaf] = SplitName(fullName);
  PushNamespace(L, space);
  lua_newtable(L);
  lua_createtable(L, 0, 2);
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.staticsRef);
  lua_pushlightuserdata(L, &cls);
  lua_pushcclosure(L, ClassIndex, 2);
  lua_setfield(L, -2, "__index");
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.staticsRef);
  lua_pushlightuserdata(L, &cls);
  lua_pushcclosure(L, ClassNewIndex, 2);
  lua_setfield(L, -2, "__newindex");
  lua_setmetatable(L, -2);
  // The registry keeps its own reference, so objects and derived classes still find the table if a
  // script overwrites the name.
  lua_pushvalue(L, -1);
  cls.classTableRef = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_setfield(L, -2, std::string(leaf).c_str());
  lua_pop(L, 1);

  // The objects' metatable.
  lua_createtable(L, 0, 6);
  // Reads membersRef and classTableRef, so both must have been filled above.
  PushObjectIndex(L, cls);
  lua_setfield(L, -2, "__index");
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.membersRef);
  lua_pushlightuserdata(L, &cls);
  lua_pushcclosure(L, ObjectNewIndex, 2);
  lua_setfield(L, -2, "__newindex");
  lua_pushcfunction(L, ObjectGc);
  lua_setfield(L, -2, "__gc");
  lua_pushcfunction(L, ObjectToString);
  lua_setfield(L, -2, "__tostring");
  lua_rawgeti(L, LUA_REGISTRYINDEX, state.eqRef);
  lua_setfield(L, -2, "__eq");
  lua_pushstring(L, cls.fullName.c_str());
  lua_setfield(L, -2, "__name");
  cls.metatableRef = luaL_ref(L, LUA_REGISTRYINDEX);
  return cls;
}

void SetParent(lua_State* L, ClassInfo& cls, const ClassInfo& parent, void* (*toParent)(void*)) {
  cls.parent = &parent;
  cls.toParent = toParent;
  // Copied once, not followed later: the parent's own parent has to be set first. A parent at
  // depth 1 gives 2 here, and the value stays 2 if the parent moves deeper afterwards.
  cls.depth = parent.depth + 1;
  // Members the class lacks are looked up in the parent's, at lookup time:
  // members added to a parent later reach the class too.
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.membersRef);
  lua_createtable(L, 0, 1);
  lua_rawgeti(L, LUA_REGISTRYINDEX, parent.membersRef);
  lua_setfield(L, -2, "__index");
  lua_setmetatable(L, -2);
  lua_pop(L, 1);
  RequireState(L).classOfDynamicType.clear();  // depths changed
}

// Returns the Method to which the caller adds an overload. Repeating a name gives back the same
// Method with no new closure or record, and the constructor flag of the first call stays.
Method& AddMethod(lua_State* L, ClassInfo& cls, const std::string& name, bool isStatic, bool constructor) {
  BindState& state = RequireState(L);
  // The separator keeps a static and an object method of one name apart: "A.B.Run" and "A.B:Run"
  // are different entries.
  auto& slot = state.methods[cls.fullName + (isStatic ? "." : ":") + name];
  if (slot) return *slot;
  slot = std::make_unique<Method>();
  slot->fullName = cls.fullName + "." + name;
  slot->constructor = constructor;
  state.members.push_back({&cls, name, isStatic, slot.get(), nullptr});
  // Raw: the class table's __newindex refuses new names.
  lua_rawgeti(L, LUA_REGISTRYINDEX, isStatic ? cls.classTableRef : cls.membersRef);
  lua_pushlstring(L, name.data(), name.size());
  lua_pushlightuserdata(L, slot.get());
  lua_pushcclosure(L, CallMethod, 1);
  lua_rawset(L, -3);
  lua_pop(L, 1);
  return *slot;
}

void AddProperty(lua_State* L, ClassInfo& cls, const std::string& name, bool isStatic,
                 std::unique_ptr<PropertyBase> property) {
  BindState& state = RequireState(L);
  property->fullName = cls.fullName + "." + name;
  lua_rawgeti(L, LUA_REGISTRYINDEX, isStatic ? cls.staticsRef : cls.membersRef);
  // Light userdata is how each lookup tells a property from a method, which is stored as a
  // function.
  lua_pushlightuserdata(L, property.get());
  lua_setfield(L, -2, name.c_str());
  lua_pop(L, 1);
  state.members.push_back({&cls, name, isStatic, nullptr, property.get()});
  // Moved last, because the steps above still take the raw pointer from it.
  state.properties.push_back(std::move(property));
}

void MakeObjectsCallable(lua_State* L, ClassInfo& cls) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.metatableRef);
  lua_pushcfunction(L, ReturnSelf);
  lua_setfield(L, -2, "__call");
  lua_pop(L, 1);
}

void RegisterEnum(lua_State* L, std::string_view fullName,
                  std::initializer_list<std::pair<const char*, lua_Number>> values) {
  RegisterEnum(L, fullName, std::vector<std::pair<const char*, lua_Number>>(values));
}

void RegisterEnum(lua_State* L, std::string_view fullName,
                  const std::vector<std::pair<const char*, lua_Number>>& values) {
  // Names are copied into the description, so the caller's strings need not outlive the call.
  EnumDescription description{std::string(fullName), {}};
  const auto [space, leaf] = SplitName(fullName);
  PushNamespace(L, space);
  lua_createtable(L, 0, static_cast<int>(values.size()));
  for (const auto& [name, value] : values) {
    description.values.emplace_back(name, value);
    lua_pushnumber(L, value);
    lua_setfield(L, -2, name);
  }
  // Raw: an enumeration nested in a class ("UILabel.Effect") goes past the
  // class table's refusal of new names.
  const std::string leafName(leaf);
  lua_pushlstring(L, leafName.data(), leafName.size());
  // Puts the name below the value table, the order lua_rawset expects.
  lua_insert(L, -2);
  lua_rawset(L, -3);
  lua_pop(L, 1);
  // EnsureState instead of RequireState, so an enumeration may be the first thing registered in a
  // VM.
  EnsureState(L).enums.push_back(std::move(description));
}

std::string ClassKindName(lua_State* L, TypeKey type) {
  const ClassInfo* cls = FindClass(L, type);
  return cls != nullptr ? cls->fullName : "unexposed";
}

// Turns the registration records into plain data. A VM in which nothing was registered gives an
// empty description.
ApiDescription DescribeApi(lua_State* L) {
  ApiDescription api;
  BindState* state = FindState(L);
  if (state == nullptr) return api;
  // Position of each class in the result. The member records form one list across all classes, and
  // this sends each to its own class while keeping registration order.
  std::unordered_map<const ClassInfo*, std::size_t> index;
  for (const auto& cls : state->classes) {
    index[cls.get()] = api.classes.size();
    ClassDescription description;
    description.fullName = cls->fullName;
    if (cls->parent != nullptr) description.baseName = cls->parent->fullName;
    api.classes.push_back(std::move(description));
  }
  using Kind = MemberDescription::Kind;
  for (const auto& record : state->members) {
    MemberDescription member;
    member.name = record.name;
    if (record.method != nullptr) {
      member.kind = record.method->constructor ? Kind::Constructor
                    : record.isStatic          ? Kind::StaticMethod
                                               : Kind::Method;
      // The three lists grow together, so entry k of each belongs to overload k.
      for (const auto& overload : record.method->overloads) {
        member.parameterKinds.push_back(overload->ParameterKinds(L));
        member.resultKinds.push_back(overload->ResultKinds(L));
        member.parameterNames.push_back(overload->names);
      }
    } else {
      member.kind = record.property->listener ? Kind::Listener
                    : record.isStatic         ? Kind::StaticProperty
                                              : Kind::Property;
      member.readOnly = !record.property->writable;
      member.valueKinds = record.property->ValueKinds(L);
      if (record.property->listener) member.parameterNames.push_back(record.property->argumentNames);
      // Callable is derived from a static property named "Instance", not from the __call entry
      // that MakeObjectsCallable sets.
      if (member.name == "Instance" && record.isStatic) api.classes[index[record.cls]].callable = true;
    }
    api.classes[index[record.cls]].members.push_back(std::move(member));
  }
  api.enums = state->enums;
  return api;
}

// A second pusher for the same type replaces the first.
void AddAnyPusher(lua_State* L, std::type_index type, AnyPusher push) { EnsureState(L).anyPushers[type] = push; }

AnyPusher FindAnyPusher(lua_State* L, std::type_index type) {
  BindState* state = FindState(L);
  if (state == nullptr) return nullptr;
  auto found = state->anyPushers.find(type);
  return found == state->anyPushers.end() ? nullptr : found->second;
}

void Conv<std::any>::Push(lua_State* L, const std::any& value) { PushAny(L, value); }

// Remembers how to take a script function off a C++ list when the VM closes. The remove function
// must not own the LuaFunctionRef, or the note would never expire.
void NoteScriptListener(lua_State* L, const std::shared_ptr<LuaFunctionRef>& function, std::function<void()> remove) {
  BindState& state = RequireState(L);
  if (state.listenerNotes.size() >= state.pruneNotesAt) {
    std::erase_if(state.listenerNotes, [](const BindState::ListenerNote& note) { return note.function.expired(); });
    // The limit doubles with what is left, so pruning stays cheap per call: 40 live notes of 64
    // give a next limit of 80, and 20 give 64 again.
    state.pruneNotesAt = std::max<std::size_t>(64, 2 * state.listenerNotes.size());
  }
  state.listenerNotes.push_back({function, std::move(remove)});
}

LuaFunctionRef::LuaFunctionRef(lua_State* L, int index) {
  BindState& state = RequireState(L);
  // The function may come from a coroutine that is collected before the callback fires, so the
  // main state is kept. The registry is shared by both, so the reference made through L is valid
  // there.
  L_ = state.main;
  alive_ = state.alive;
  lua_pushvalue(L, index);
  ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
}

LuaFunctionRef::~LuaFunctionRef() {
  // After closing, the registry no longer exists and there is nothing to release.
  if (*alive_) luaL_unref(L_, LUA_REGISTRYINDEX, ref_);
}

// Pushes onto the main state's stack, so arguments must go to state() and not to the state the
// function came from.
bool LuaFunctionRef::Push() const {
  if (!*alive_) return false;
  lua_rawgeti(L_, LUA_REGISTRYINDEX, ref_);
  return true;
}

bool LuaFunctionRef::Of(lua_State* L) const {
  if (!*alive_) return false;
  BindState* state = FindState(L);
  // Compares main states, so any coroutine of the same VM matches.
  return state != nullptr && state->main == L_;
}

bool LuaFunctionRef::Is(lua_State* L, int index) const {
  if (!Of(L)) return false;
  // A relative index is made absolute before the push below shifts it: with 4 slots in use, -1
  // becomes 4. Pseudo-indices are left as they are.
  if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
  const bool same = lua_rawequal(L, -1, index) != 0;
  lua_pop(L, 1);
  return same;
}

void LuaFunctionRef::CallPushed(int nargs) const {
  const ScriptCallScope call;
  // Slot of the function beneath its arguments: with 5 slots in use and 2 arguments it is 3.
  // Cutting the stack to 2 afterwards drops whatever the call left, so results do not pile up on
  // the main stack.
  const int function = lua_gettop(L_) - nargs;
  if (CallProtected(L_, nargs, OnScriptError::LogAndGoOn) > 0) lua_settop(L_, function - 1);
}

}  // namespace LuaFramework::bind
