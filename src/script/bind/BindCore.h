#pragma once
// The binding core: how a C++ class becomes a Lua class table. A class's Lua
// surface is one chain of members:
//
//   Class<Marlo::TCP::InputPacket>(L, "Marlo.TCP.InputPacket")
//       .Base<Marlo::TCP::Packet>()
//       .Constructor<const Bytes&, bool>()
//       .Method("ReadInt", &InputPacket::ReadInt)
//       .Property("ErrorCode", getter, setter);
//
// What the scripts see:
// * the class table under its dotted name (namespaces as nested tables),
//   statics and `New` on it; instance members on objects (`obj:Method()`,
//   `obj.Field`, `obj.Field = v`); a read-only member refuses assignment;
// * overloads chosen by argument count and kinds (a whole number prefers an
//   integer parameter, any other number a floating one); none fitting is the
//   error "invalid arguments to method: <Class>.<Member>" ("ctor method" and
//   "<Class>.New" for constructors);
// * byte arrays as Lua strings both ways; non-const references to numbers and
//   strings are out parameters, returned after the result;
// * engine objects (kelvo::Object) as weak handles: a destroyed object gives
//   a Lua error naming the member, never a dangling pointer; plain objects by
//   shared ownership (a plain object handed over as a raw pointer is taken to
//   live for the whole process: the singletons);
// * listener lists (kelvo::Multicast) as fields: assigning a function adds it
//   once, assigning nil removes every function the scripts added; the shell's
//   own listeners stay. Reading such a field gives whether it has listeners.
//
// Every C++ exception thrown by a member becomes a Lua error
// "<Class>.<Member>: <what>" in exactly one place (ProtectedCall).
//
// Threads: the Lua VM is only entered from the main thread; so is this.
// Ownership: everything registered belongs to the lua_State it was
// registered in and goes away with lua_close; listener functions the scripts
// added are removed from their lists when the VM closes.

#include <lua.hpp>

#include <any>
#include <array>
#include <cmath>
#include <optional>
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/object.h"
#include "engine/delegate/multicast.h"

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
  void* (*toParent)(void*) = nullptr;          // plain classes: this class's pointer as the parent's
  bool (*isInstance)(kelvo::Object*) = nullptr;  // engine classes: dynamic type test
  bool engineObject = false;
  int depth = 0;             // parents above
  int membersRef = LUA_NOREF;    // instance members: name -> function | property
  int metatableRef = LUA_NOREF;  // metatable of the objects
  int classTableRef = LUA_NOREF;
  int staticsRef = LUA_NOREF;    // static properties: name -> property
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
// The most derived registered engine class the object is an instance of.
const ClassInfo* EngineClassOf(lua_State* L, kelvo::Object* object);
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

// --- values --------------------------------------------------------------

using Bytes = std::vector<std::uint8_t>;

template <class T>
struct ObjectConv;

// Scores: 0 no match, 1 accepted with a conversion, 2 good, 3 exact.
// The primary template converts objects of bound classes by value: copied
// in and out (engine objects go by handle).
template <class T>
struct Conv {
  static int Score(lua_State* L, int i) { return lua_isnil(L, i) ? 0 : ObjectConv<T>::Score(L, i); }
  static T& Get(lua_State* L, int i);
  static void Push(lua_State* L, const T& v);
};

inline bool IsWhole(lua_Number n) { return std::isfinite(n) && std::floor(n) == n; }

template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
struct Conv<T> {
  static int Score(lua_State* L, int i) {
    if (lua_type(L, i) != LUA_TNUMBER) return 0;
    const lua_Number n = lua_tonumber(L, i);
    // Written so that NaN fails every comparison.
    if (!(n > static_cast<lua_Number>(std::numeric_limits<T>::min()) - 1.0 &&
          n < static_cast<lua_Number>(std::numeric_limits<T>::max()) + 1.0))
      return 0;
    return std::trunc(n) == n ? 3 : 1;  // a fraction is cut toward zero
  }
  static T TryGet(lua_State* L, int i, bool& fits) {
    if (lua_type(L, i) != LUA_TNUMBER) {
      fits = false;
      return 0;
    }
    const lua_Number n = lua_tonumber(L, i);
    if (!(n > static_cast<lua_Number>(std::numeric_limits<T>::min()) - 1.0 &&
          n < static_cast<lua_Number>(std::numeric_limits<T>::max()) + 1.0)) {
      fits = false;
      return 0;
    }
    return FromNumber(n);
  }
  static T Get(lua_State* L, int i) { return FromNumber(lua_tonumber(L, i)); }
  static T FromNumber(lua_Number n) {
    const lua_Number t = std::trunc(n);
    // 2^63 itself is past int64's range although the double compares equal.
    if constexpr (sizeof(T) == 8) {
      if (t >= 9223372036854775807.0) return std::numeric_limits<T>::max();
    }
    return static_cast<T>(t);
  }
  static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
};

template <class T>
  requires std::is_floating_point_v<T>
struct Conv<T> {
  static int Score(lua_State* L, int i) {
    if (lua_type(L, i) != LUA_TNUMBER) return 0;
    return IsWhole(lua_tonumber(L, i)) ? 2 : 3;
  }
  static T Get(lua_State* L, int i) { return static_cast<T>(lua_tonumber(L, i)); }
  static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
};

template <class T>
  requires std::is_enum_v<T>
struct Conv<T> {
  using U = std::underlying_type_t<T>;
  static int Score(lua_State* L, int i) { return Conv<U>::Score(L, i) == 3 ? 3 : 0; }
  static T Get(lua_State* L, int i) { return static_cast<T>(Conv<U>::Get(L, i)); }
  static void Push(lua_State* L, T v) { Conv<U>::Push(L, static_cast<U>(v)); }
};

template <>
struct Conv<bool> {
  static int Score(lua_State* L, int i) { return lua_type(L, i) == LUA_TBOOLEAN ? 3 : 0; }
  static bool Get(lua_State* L, int i) { return lua_toboolean(L, i) != 0; }
  static void Push(lua_State* L, bool v) { lua_pushboolean(L, v ? 1 : 0); }
};

template <>
struct Conv<std::string_view> {
  static int Score(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING ? 3 : 0; }
  static std::string_view Get(lua_State* L, int i) {
    size_t size = 0;
    const char* data = lua_tolstring(L, i, &size);
    return {data, size};
  }
  static void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
};

template <>
struct Conv<std::string> {
  static int Score(lua_State* L, int i) { return Conv<std::string_view>::Score(L, i); }
  static std::string Get(lua_State* L, int i) { return std::string(Conv<std::string_view>::Get(L, i)); }
  static void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
};

template <>
struct Conv<const char*> {
  static void Push(lua_State* L, const char* v) {
    if (v == nullptr) {
      lua_pushnil(L);
    } else {
      lua_pushstring(L, v);
    }
  }
};

// Byte arrays travel as Lua strings, embedded zeros included.
template <>
struct Conv<Bytes> {
  static int Score(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING ? 3 : 0; }
  static Bytes Get(lua_State* L, int i) {
    const std::string_view view = Conv<std::string_view>::Get(L, i);
    return Bytes(view.begin(), view.end());
  }
  static void Push(lua_State* L, const Bytes& v) {
    lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
  }
};

template <>
struct Conv<std::span<const std::uint8_t>> {
  static void Push(lua_State* L, std::span<const std::uint8_t> v) {
    lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
  }
};

template <class T>
struct Conv<std::optional<T>> {
  static void Push(lua_State* L, const std::optional<T>& v) {
    if (v) {
      Conv<T>::Push(L, *v);
    } else {
      lua_pushnil(L);
    }
  }
};

// Other arrays are 1-based tables, both ways.
template <class T>
struct Conv<std::vector<T>> {
  static int Score(lua_State* L, int i) { return lua_istable(L, i) ? 2 : 0; }
  static std::vector<T> Get(lua_State* L, int i) {
    if (i < 0) i = lua_gettop(L) + i + 1;
    std::vector<T> out;
    const int count = static_cast<int>(lua_objlen(L, i));
    for (int k = 1; k <= count; ++k) {
      lua_rawgeti(L, i, k);
      if (Conv<T>::Score(L, -1) == 0) {
        lua_pop(L, 1);
        throw BindError("element " + std::to_string(k) + " of the table has the wrong kind");
      }
      out.push_back(Conv<T>::Get(L, -1));
      lua_pop(L, 1);
    }
    return out;
  }
  static void Push(lua_State* L, const std::vector<T>& v) {
    lua_createtable(L, static_cast<int>(v.size()), 0);
    for (std::size_t k = 0; k < v.size(); ++k) {
      Conv<T>::Push(L, v[k]);
      lua_rawseti(L, -2, static_cast<int>(k + 1));
    }
  }
};

// Maps reach the scripts as tables keyed by the map's keys (a copy: the
// scripts' changes stay in their table).
template <class K, class V>
struct Conv<std::map<K, V>> {
  static void Push(lua_State* L, const std::map<K, V>& v) {
    lua_createtable(L, 0, static_cast<int>(v.size()));
    for (const auto& [key, value] : v) {
      Conv<K>::Push(L, key);
      Conv<V>::Push(L, value);
      lua_rawset(L, -3);
    }
  }
  static constexpr const char* kKindName = "table";
};

// A script function held by the shell. Calls are protected: a script error
// is logged and the caller goes on. Calls after the VM closed do nothing.
class LuaFunctionRef {
 public:
  LuaFunctionRef(lua_State* L, int index);
  ~LuaFunctionRef();
  LuaFunctionRef(const LuaFunctionRef&) = delete;
  LuaFunctionRef& operator=(const LuaFunctionRef&) = delete;

  // Pushes the function; false (nothing pushed) when the VM is gone.
  bool Push() const;
  lua_State* state() const { return L_; }
  bool alive() const { return *alive_; }
  // Runs the function with `nargs` arguments pushed above it; logs errors.
  void CallPushed(int nargs) const;

 private:
  lua_State* L_;
  int ref_;
  std::shared_ptr<bool> alive_;
};

template <class... Args>
struct LuaCallback {
  std::shared_ptr<LuaFunctionRef> fn;
  void operator()(Args... args) const {
    if (!fn || !fn->alive()) return;
    lua_State* L = fn->state();
    const int top = lua_gettop(L);
    if (!lua_checkstack(L, static_cast<int>(sizeof...(Args)) + 2)) {
      LogCallbackError("no room on the script stack");
      return;
    }
    try {
      if (!fn->Push()) return;
      (Conv<std::remove_cvref_t<Args>>::Push(L, args), ...);
    } catch (const std::exception& e) {
      lua_settop(L, top);
      LogCallbackError(e.what());
      return;
    }
    fn->CallPushed(static_cast<int>(sizeof...(Args)));
    lua_settop(L, top);
  }
};

// Script functions as callback parameters; nil gives an empty function.
template <class R, class... Args>
struct Conv<std::function<R(Args...)>> {
  static_assert(std::is_void_v<R>, "script callbacks return nothing");
  static int Score(lua_State* L, int i) {
    const int t = lua_type(L, i);
    return t == LUA_TFUNCTION ? 3 : (t == LUA_TNIL ? 1 : 0);
  }
  static std::function<void(Args...)> Get(lua_State* L, int i) {
    if (lua_isnil(L, i)) return {};
    return LuaCallback<Args...>{std::make_shared<LuaFunctionRef>(L, i)};
  }
};

// An object reference of a shell callback: any registered object, a
// number, boolean or string; nil for anything else.
template <>
struct Conv<std::any> {
  static void Push(lua_State* L, const std::any& value);
  static constexpr const char* kKindName = "any";
};

// --- objects -------------------------------------------------------------

template <class T>
constexpr bool kIsEngine = std::is_base_of_v<kelvo::Object, T>;

template <class T>
struct ObjectConv {
  static int Score(lua_State* L, int i) {
    if (lua_isnil(L, i)) return 1;
    ObjectBox* box = ToBox(L, i);
    return box != nullptr && BoxIs(*box, KeyOf<T>()) ? 3 : 0;
  }
  // Null for nil; throws for a destroyed engine object.
  static T* Pointer(lua_State* L, int i) {
    ObjectBox* box = ToBox(L, i);
    return box == nullptr ? nullptr : FromBox(*box);
  }
  // Null when the object is not a T; throws for a destroyed engine object.
  static T* FromBox(const ObjectBox& box) {
    if constexpr (kIsEngine<T>) {
      if (!BoxIs(box, KeyOf<T>())) return nullptr;
      kelvo::Object* object = box.handle.get();
      if (object == nullptr) throw BindError("the " + box.cls->fullName + " has been destroyed");
      return dynamic_cast<T*>(object);
    } else {
      return static_cast<T*>(UpcastPlain(box, KeyOf<T>()));
    }
  }
  static std::shared_ptr<T> Shared(lua_State* L, int i) {
    ObjectBox* box = ToBox(L, i);
    if (box == nullptr) return nullptr;
    T* object = Pointer(L, i);
    return std::shared_ptr<T>(box->plain, object);
  }
  static void PushPointer(lua_State* L, T* object) {
    if (object == nullptr) {
      lua_pushnil(L);
      return;
    }
    ObjectBox box;
    if constexpr (kIsEngine<T>) {
      box.cls = EngineClassOf(L, object);
      if (box.cls == nullptr) box.cls = &RequireClassOf<T>(L);
      box.handle = kelvo::Handle<kelvo::Object>(static_cast<kelvo::Object*>(object));
    } else {
      // A plain object handed over by pointer lives for the process.
      box.cls = &RequireClassOf<T>(L);
      box.plain = std::shared_ptr<void>(std::shared_ptr<void>(), static_cast<void*>(object));
    }
    PushBox(L, std::move(box));
  }
  // Shared ownership. An engine object held this way (an asset) is kept
  // alive by the script's reference and still checked through its handle,
  // so destroying it explicitly is seen.
  static void PushShared(lua_State* L, std::shared_ptr<T> object) {
    if (!object) {
      lua_pushnil(L);
      return;
    }
    ObjectBox box;
    if constexpr (kIsEngine<T>) {
      box.cls = EngineClassOf(L, object.get());
      if (box.cls == nullptr) box.cls = &RequireClassOf<T>(L);
      box.handle = kelvo::Handle<kelvo::Object>(static_cast<kelvo::Object*>(object.get()));
    } else {
      box.cls = &RequireClassOf<T>(L);
    }
    box.plain = std::static_pointer_cast<void>(std::const_pointer_cast<std::remove_const_t<T>>(object));
    PushBox(L, std::move(box));
  }
};

template <class T>
T& Conv<T>::Get(lua_State* L, int i) {
  T* object = ObjectConv<T>::Pointer(L, i);
  if (object == nullptr) throw BindError("an object is needed, got nil");
  return *object;
}
template <class T>
void Conv<T>::Push(lua_State* L, const T& v) {
  if constexpr (kIsEngine<T>) {
    ObjectConv<T>::PushPointer(L, const_cast<T*>(&v));
  } else {
    ObjectConv<T>::PushShared(L, std::make_shared<T>(v));
  }
}

template <class T>
struct Conv<T*> {
  using U = std::remove_const_t<T>;
  static int Score(lua_State* L, int i) { return ObjectConv<U>::Score(L, i); }
  static T* Get(lua_State* L, int i) { return ObjectConv<U>::Pointer(L, i); }
  static void Push(lua_State* L, T* v) { ObjectConv<U>::PushPointer(L, const_cast<U*>(v)); }
};

template <class T>
struct Conv<std::shared_ptr<T>> {
  using U = std::remove_const_t<T>;
  static int Score(lua_State* L, int i) { return ObjectConv<U>::Score(L, i); }
  static std::shared_ptr<T> Get(lua_State* L, int i) { return ObjectConv<U>::Shared(L, i); }
  // A shared const object is pushed like any other: register such a class
  // with read-only members only, so the scripts cannot change it.
  static void Push(lua_State* L, const std::shared_ptr<T>& v) {
    ObjectConv<U>::PushShared(L, std::const_pointer_cast<U>(v));
  }
};

template <class T>
struct Conv<kelvo::Handle<T>> {
  static int Score(lua_State* L, int i) { return ObjectConv<T>::Score(L, i); }
  static kelvo::Handle<T> Get(lua_State* L, int i) {
    ObjectBox* box = ToBox(L, i);
    if (box == nullptr) return {};
    return box->handle.template As<T>();
  }
  static void Push(lua_State* L, const kelvo::Handle<T>& v) { ObjectConv<T>::PushPointer(L, v.get()); }
};

// --- parameters ----------------------------------------------------------

// Types converted as values (everything else of class type is a bound class).
template <class V>
struct IsValueConv : std::bool_constant<!std::is_class_v<V>> {};
template <>
struct IsValueConv<std::string> : std::true_type {};
template <>
struct IsValueConv<std::string_view> : std::true_type {};
template <class T>
struct IsValueConv<std::vector<T>> : std::true_type {};
template <class T>
struct IsValueConv<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsValueConv<kelvo::Handle<T>> : std::true_type {};
template <class F>
struct IsValueConv<std::function<F>> : std::true_type {};

// A non-const reference to a number or string is an out parameter: it takes
// no argument and is returned after the result.
template <class P>
constexpr bool kIsOut = std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>> &&
                        (std::is_arithmetic_v<std::remove_reference_t<P>> ||
                         std::is_same_v<std::remove_reference_t<P>, std::string>);

template <class P>
struct Param {
  using V = std::remove_cvref_t<P>;
  static constexpr bool out = kIsOut<P>;
  // A reference to a bound object: nil is refused.
  static constexpr bool byRef = std::is_reference_v<P> && !IsValueConv<V>::value;
  static constexpr int slots = out ? 0 : 1;

  static int Score(lua_State* L, int i) {
    if constexpr (out) {
      return 3;
    } else if constexpr (byRef) {
      return lua_isnil(L, i) ? 0 : ObjectConv<V>::Score(L, i);
    } else {
      return Conv<V>::Score(L, i);
    }
  }

  // Holds the converted argument for the duration of the call.
  struct Holder {
    using Stored = std::conditional_t<
        out, V, std::conditional_t<byRef, V*, std::decay_t<decltype(Conv<V>::Get(std::declval<lua_State*>(), 0))>>>;
    Stored value;
    Holder(lua_State* L, int i) : value(Make(L, i)) {}
    // Converts and checks in one pass; `fits` turns false on a mismatch.
    Holder(lua_State* L, int i, bool& fits) : value(TryMake(L, i, fits)) {}
    static Stored TryMake(lua_State* L, int i, bool& fits) {
      if constexpr (out) {
        return V{};
      } else if constexpr (byRef) {
        ObjectBox* box = ToBox(L, i);
        V* object = box == nullptr ? nullptr : ObjectConv<V>::FromBox(*box);
        if (object == nullptr) fits = false;
        return object;
      } else if constexpr (requires(bool& ok) { Conv<V>::TryGet(L, i, ok); }) {
        return Conv<V>::TryGet(L, i, fits);
      } else {
        if (Conv<V>::Score(L, i) == 0) {
          fits = false;
          return Stored{};
        }
        return Conv<V>::Get(L, i);
      }
    }
    static Stored Make(lua_State* L, int i) {
      if constexpr (out) {
        return V{};
      } else if constexpr (byRef) {
        V* object = ObjectConv<V>::Pointer(L, i);
        if (object == nullptr) throw BindError("an object is needed, got nil");
        return object;
      } else {
        return Conv<V>::Get(L, i);
      }
    }
    decltype(auto) get() {
      if constexpr (byRef) {
        return static_cast<P>(*value);
      } else if constexpr (std::is_lvalue_reference_v<P>) {
        return static_cast<P>(value);
      } else {
        return static_cast<V&&>(value);  // taken once, by the call
      }
    }
  };
};

// Argument positions of each parameter (out parameters take none).
template <class... P>
constexpr auto ArgOffsets() {
  std::array<int, sizeof...(P) + 1> offsets{};
  int next = 0;
  int k = 0;
  ((offsets[k++] = next, next += Param<P>::slots), ...);
  offsets[sizeof...(P)] = next;
  return offsets;
}

// --- kind names (for the API description) -------------------------------

// The Lua kind of a C++ type as script authors read it: "integer",
// "number", "boolean", "string", "function", "K[]" for arrays, "K?" for
// values that may be nil, or the full name of a bound class ("unexposed"
// when the class is not registered).
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsShared : std::false_type {};
template <class T>
struct IsShared<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsHandle : std::false_type {};
template <class T>
struct IsHandle<kelvo::Handle<T>> : std::true_type {};
template <class T>
struct IsFunction : std::false_type {};
template <class F>
struct IsFunction<std::function<F>> : std::true_type {};

std::string ClassKindName(lua_State* L, TypeKey type);

template <class T>
std::string KindName(lua_State* L) {
  using V = std::remove_cvref_t<T>;
  if constexpr (requires { Conv<V>::kKindName; }) {
    return Conv<V>::kKindName;  // a converter that names its own kind
  } else if constexpr (std::is_same_v<V, bool>) {
    return "boolean";
  } else if constexpr (std::is_integral_v<V> || std::is_enum_v<V>) {
    return "integer";
  } else if constexpr (std::is_floating_point_v<V>) {
    return "number";
  } else if constexpr (std::is_same_v<V, std::string> || std::is_same_v<V, std::string_view> ||
                       std::is_same_v<V, Bytes> || std::is_same_v<V, const char*> ||
                       std::is_same_v<V, std::span<const std::uint8_t>>) {
    return "string";
  } else if constexpr (IsFunction<V>::value) {
    return "function";
  } else if constexpr (IsVector<V>::value) {
    return KindName<typename V::value_type>(L) + "[]";
  } else if constexpr (IsOptional<V>::value) {
    return KindName<typename V::value_type>(L) + "?";
  } else if constexpr (IsShared<V>::value || IsHandle<V>::value) {
    return ClassKindName(L, KeyOf<std::remove_const_t<typename V::element_type>>());
  } else if constexpr (std::is_pointer_v<V>) {
    return ClassKindName(L, KeyOf<std::remove_const_t<std::remove_pointer_t<V>>>());
  } else if constexpr (std::is_class_v<V> && requires { typename V::first_type; }) {
    return KindName<typename V::first_type>(L) + "[]";  // a pair as a two-element array
  } else {
    return ClassKindName(L, KeyOf<V>());
  }
}

// --- overloads -----------------------------------------------------------

class Overload {
 public:
  virtual ~Overload() = default;
  // 0 when the arguments at base.. (count of them `count`) do not fit.
  virtual int Score(lua_State* L, int base, int count) const = 0;
  // Calls with the arguments from `base`; pushes the results, returns their count.
  virtual int Invoke(lua_State* L, int base) const = 0;
  // The same without a Score first: checks while converting; -1 (nothing
  // called) when the arguments do not fit.
  virtual int InvokeChecked(lua_State* L, int base, int count) const = 0;
  // Kinds of the arguments it takes and of the values it returns.
  virtual std::vector<std::string> ParameterKinds(lua_State* L) const = 0;
  virtual std::vector<std::string> ResultKinds(lua_State* L) const = 0;
};

template <class F, class R, class... P>
class FunctionOverload final : public Overload {
 public:
  explicit FunctionOverload(F fn) : fn_(std::move(fn)) {}

  int Score(lua_State* L, int base, int count) const override {
    if (count != kOffsets[sizeof...(P)]) return 0;
    return ScoreAll(L, base, std::index_sequence_for<P...>{});
  }

  int Invoke(lua_State* L, int base) const override {
    return InvokeAll<false>(L, base, std::index_sequence_for<P...>{});
  }
  int InvokeChecked(lua_State* L, int base, int count) const override {
    if (count != kOffsets[sizeof...(P)]) return -1;
    return InvokeAll<true>(L, base, std::index_sequence_for<P...>{});
  }
  std::vector<std::string> ParameterKinds([[maybe_unused]] lua_State* L) const override {
    std::vector<std::string> kinds;
    ((Param<P>::slots == 1 ? kinds.push_back(KindName<P>(L)) : void()), ...);
    return kinds;
  }
  std::vector<std::string> ResultKinds([[maybe_unused]] lua_State* L) const override {
    std::vector<std::string> kinds;
    if constexpr (!std::is_void_v<R>) kinds.push_back(KindName<R>(L));
    ((kIsOut<P> ? kinds.push_back(KindName<P>(L)) : void()), ...);
    return kinds;
  }

 private:
  static constexpr auto kOffsets = ArgOffsets<P...>();

  template <std::size_t... I>
  static int ScoreAll([[maybe_unused]] lua_State* L, [[maybe_unused]] int base, std::index_sequence<I...>) {
    int total = 1;
    bool fits = true;
    (
        [&] {
          if (!fits || Param<P>::slots == 0) return;
          const int s = Param<P>::Score(L, base + kOffsets[I]);
          if (s == 0) fits = false;
          total += s;
        }(),
        ...);
    return fits ? total : 0;
  }

  template <bool checked, std::size_t... I>
  int InvokeAll(lua_State* L, [[maybe_unused]] int base, std::index_sequence<I...>) const {
    [[maybe_unused]] bool fits = true;
    auto holders = [&] {
      if constexpr (checked) {
        return std::tuple<typename Param<P>::Holder...>{typename Param<P>::Holder(L, base + kOffsets[I], fits)...};
      } else {
        return std::tuple<typename Param<P>::Holder...>{typename Param<P>::Holder(L, base + kOffsets[I])...};
      }
    }();
    if constexpr (checked) {
      if (!fits) return -1;
    }
    int results = 0;
    if constexpr (std::is_void_v<R>) {
      std::invoke(fn_, std::get<I>(holders).get()...);
    } else {
      using Out = std::remove_cvref_t<R>;
      if constexpr (std::is_reference_v<R>) {
        Conv<Out>::Push(L, std::invoke(fn_, std::get<I>(holders).get()...));
      } else {
        R value = std::invoke(fn_, std::get<I>(holders).get()...);
        Conv<Out>::Push(L, value);
      }
      results = 1;
    }
    (
        [&] {
          if constexpr (kIsOut<P>) {
            Conv<std::remove_cvref_t<P>>::Push(L, std::get<I>(holders).value);
            ++results;
          }
        }(),
        ...);
    return results;
  }

  F fn_;
};

// Call signatures of functions, lambdas and member functions.
template <class F>
struct Signature : Signature<decltype(&F::operator())> {};
template <class R, class... P>
struct Signature<R (*)(P...)> {
  using Ret = R;
  using Params = std::tuple<P...>;
};
template <class R, class... P>
struct Signature<R (*)(P...) noexcept> : Signature<R (*)(P...)> {};
// A lambda's call operator: the closure type is dropped.
template <class C, class R, class... P>
struct Signature<R (C::*)(P...) const> {
  using Ret = R;
  using Params = std::tuple<P...>;
};
template <class C, class R, class... P>
struct Signature<R (C::*)(P...)> {
  using Ret = R;
  using Params = std::tuple<P...>;
};

template <class F, class R, class Tuple>
struct MakeOverloadT;
template <class F, class R, class... P>
struct MakeOverloadT<F, R, std::tuple<P...>> {
  static std::unique_ptr<Overload> Make(F fn) {
    return std::make_unique<FunctionOverload<F, R, P...>>(std::move(fn));
  }
};

// A free function or lambda as one overload.
template <class F>
std::unique_ptr<Overload> MakeFreeOverload(F fn) {
  using S = Signature<std::decay_t<F>>;
  return MakeOverloadT<std::decay_t<F>, typename S::Ret, typename S::Params>::Make(std::move(fn));
}

// A member function as one overload whose first parameter is the object.
template <class C, class R, class... P>
std::unique_ptr<Overload> MakeMemberOverload(R (C::*pmf)(P...)) {
  auto fn = [pmf](C& self, P... args) -> R { return (self.*pmf)(std::forward<P>(args)...); };
  return std::make_unique<FunctionOverload<decltype(fn), R, C&, P...>>(std::move(fn));
}
template <class C, class R, class... P>
std::unique_ptr<Overload> MakeMemberOverload(R (C::*pmf)(P...) const) {
  auto fn = [pmf](const C& self, P... args) -> R { return (self.*pmf)(std::forward<P>(args)...); };
  return std::make_unique<FunctionOverload<decltype(fn), R, const C&, P...>>(std::move(fn));
}

// A named member with its overloads; its closure carries it as upvalue.
struct Method {
  std::string fullName;  // "Marlo.TCP.InputPacket.ReadInt"
  bool constructor = false;
  std::vector<std::unique_ptr<Overload>> overloads;
};

// --- properties ----------------------------------------------------------

// "invalid value (got <type>)" for an assignment that does not fit.
std::string InvalidValue(lua_State* L, int value);

class PropertyBase {
 public:
  virtual ~PropertyBase() = default;
  // Pushes the value of the object at `self` (ignored for statics).
  virtual void Get(lua_State* L, int self) const = 0;
  // Assigns the value at `value`; a read-only property never gets here.
  virtual void Set(lua_State* L, int self, int value) const = 0;
  // The kind of its value; for a listener list, the kinds of the arguments
  // its functions get.
  virtual std::vector<std::string> ValueKinds(lua_State* L) const = 0;
  std::string fullName;
  bool writable = false;
  bool listener = false;
};

template <class C, class G, class S>
class AccessorProperty final : public PropertyBase {
 public:
  AccessorProperty(G getter, S setter) : getter_(std::move(getter)), setter_(std::move(setter)) {}

  void Get(lua_State* L, int self) const override {
    using R = std::remove_cvref_t<std::invoke_result_t<const G&, C&>>;
    Conv<R>::Push(L, getter_(Self(L, self)));
  }
  std::vector<std::string> ValueKinds(lua_State* L) const override {
    return {KindName<std::invoke_result_t<const G&, C&>>(L)};
  }
  void Set(lua_State* L, int self, int value) const override {
    if constexpr (!std::is_same_v<S, std::nullptr_t>) {
      using V = std::remove_cvref_t<typename std::tuple_element_t<1, typename Signature<S>::Params>>;
      if (Param<const V&>::Score(L, value) == 0) throw BindError(InvalidValue(L, value));
      typename Param<const V&>::Holder holder(L, value);
      setter_(Self(L, self), holder.get());
    }
  }

 private:
  static C& Self(lua_State* L, int self) {
    C* object = ObjectConv<C>::Pointer(L, self);
    if (object == nullptr) throw BindError("called without its object");
    return *object;
  }
  G getter_;
  S setter_;
};

template <class G, class S>
class StaticProperty final : public PropertyBase {
 public:
  StaticProperty(G getter, S setter) : getter_(std::move(getter)), setter_(std::move(setter)) {}
  void Get(lua_State* L, int) const override {
    using R = std::remove_cvref_t<std::invoke_result_t<const G&>>;
    Conv<R>::Push(L, getter_());
  }
  std::vector<std::string> ValueKinds(lua_State* L) const override {
    return {KindName<std::invoke_result_t<const G&>>(L)};
  }
  void Set(lua_State* L, int, int value) const override {
    if constexpr (!std::is_same_v<S, std::nullptr_t>) {
      using V = std::remove_cvref_t<typename std::tuple_element_t<0, typename Signature<S>::Params>>;
      if (Param<const V&>::Score(L, value) == 0) throw BindError(InvalidValue(L, value));
      typename Param<const V&>::Holder holder(L, value);
      setter_(holder.get());
    }
  }

 private:
  G getter_;
  S setter_;
};

// Listener lists: the subscriptions the scripts made, per VM.
void AddScriptListener(lua_State* L, const void* list, int function, const std::function<std::uint64_t()>& add,
                       std::function<void(std::uint64_t)> remove);
void RemoveScriptListeners(lua_State* L, const void* list);

template <class C, class... Args>
class ListenerProperty final : public PropertyBase {
 public:
  using List = kelvo::Multicast<Args...>;
  explicit ListenerProperty(List C::*member) : member_(member) {}

  void Get(lua_State* L, int self) const override { lua_pushboolean(L, !(Object(L, self).*member_).empty()); }
  // Lists without arguments (Multicast<>) leave L unused.
  std::vector<std::string> ValueKinds([[maybe_unused]] lua_State* L) const override { return {KindName<Args>(L)...}; }
  void Set(lua_State* L, int self, int value) const override {
    C& object = Object(L, self);
    List* list = &(object.*member_);
    const int type = lua_type(L, value);
    if (type == LUA_TNIL) {
      RemoveScriptListeners(L, list);
      return;
    }
    if (type != LUA_TFUNCTION)
      throw BindError(std::string("a function or nil is needed, got ") + luaL_typename(L, value));
    auto weak = OwnerOf(L, self);
    auto member = member_;
    auto callback = LuaCallback<Args...>{std::make_shared<LuaFunctionRef>(L, value)};
    AddScriptListener(
        L, list, value, [list, callback] { return list->Add(callback); },
        [weak, member](std::uint64_t token) {
          if (C* owner = weak()) (owner->*member).Remove(token);
        });
  }

 private:
  static C& Object(lua_State* L, int self) {
    C* object = ObjectConv<C>::Pointer(L, self);
    if (object == nullptr) throw BindError("called without its object");
    return *object;
  }
  // How to find the owner again later without keeping it alive.
  static std::function<C*()> OwnerOf(lua_State* L, int self) {
    ObjectBox* box = ToBox(L, self);
    if constexpr (kIsEngine<C>) {
      kelvo::Handle<C> handle = box->handle.template As<C>();
      return [handle] { return handle.get(); };
    } else {
      C* raw = static_cast<C*>(UpcastPlain(*box, KeyOf<C>()));
      if (box->plain.use_count() == 0) return [raw] { return raw; };  // lives for the process
      std::weak_ptr<void> weak = box->plain;
      return [weak, raw]() -> C* { return weak.expired() ? nullptr : raw; };
    }
  }
  List C::*member_;
};

template <class... Args>
class StaticListenerProperty final : public PropertyBase {
 public:
  using List = kelvo::Multicast<Args...>;
  explicit StaticListenerProperty(List* list) : list_(list) {}

  void Get(lua_State* L, int) const override { lua_pushboolean(L, !list_->empty()); }
  void Set(lua_State* L, int, int value) const override {
    const int type = lua_type(L, value);
    if (type == LUA_TNIL) {
      RemoveScriptListeners(L, list_);
      return;
    }
    if (type != LUA_TFUNCTION)
      throw BindError(std::string("a function or nil is needed, got ") + luaL_typename(L, value));
    List* list = list_;
    auto callback = LuaCallback<Args...>{std::make_shared<LuaFunctionRef>(L, value)};
    AddScriptListener(
        L, list, value, [list, callback] { return list->Add(callback); },
        [list](std::uint64_t token) { list->Remove(token); });
  }
  // Lists without arguments (Multicast<>) leave L unused.
  std::vector<std::string> ValueKinds([[maybe_unused]] lua_State* L) const override { return {KindName<Args>(L)...}; }

 private:
  List* list_;
};

// --- class registration --------------------------------------------------

// Creates the class's tables; members are added by the builder.
// Registering a class twice in one VM is refused (BindError).
ClassInfo& BeginClass(lua_State* L, std::string_view fullName, TypeKey type,
                      bool (*isInstance)(kelvo::Object*));
void SetParent(lua_State* L, ClassInfo& cls, const ClassInfo& parent, void* (*toParent)(void*));
// The builder's Lua-facing steps.
Method& AddMethod(lua_State* L, ClassInfo& cls, const std::string& name, bool isStatic, bool constructor);
void AddProperty(lua_State* L, ClassInfo& cls, const std::string& name, bool isStatic,
                 std::unique_ptr<PropertyBase> property);
// Lets an object be called: `Class.Instance()` then gives the object itself.
void MakeObjectsCallable(lua_State* L, ClassInfo& cls);
// Makes a table of named numbers under `fullName`.
void RegisterEnum(lua_State* L, std::string_view fullName,
                  std::initializer_list<std::pair<const char*, lua_Number>> values);

// Pushers PushObject uses, keyed by the C++ type held in a std::any.
using AnyPusher = void (*)(lua_State*, const std::any&);
void AddAnyPusher(lua_State* L, std::type_index type, AnyPusher push);
// Null when no class of that held type is registered.
AnyPusher FindAnyPusher(lua_State* L, std::type_index type);

template <class T>
class Class {
 public:
  Class(lua_State* L, std::string_view fullName) : L_(L), cls_(BeginClass(L, fullName, KeyOf<T>(), InstanceTest())) {
    RegisterAnyPushers();
  }

  template <class B>
  Class& Base() {
    static_assert(std::is_base_of_v<B, T>);
    SetParent(L_, cls_, RequireClassOf<B>(L_),
              [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); });
    return *this;
  }

  // `New` with these constructor arguments.
  template <class... P>
  Class& Constructor() {
    static_assert(!kIsEngine<T>, "engine objects are made by the engine");
    auto make = [](P... args) { return std::make_shared<T>(std::forward<P>(args)...); };
    AddMethod(L_, cls_, "New", true, true).overloads.push_back(MakeFreeOverload(std::move(make)));
    return *this;
  }
  // `New` through a factory function.
  template <class F>
  Class& Factory(F fn) {
    AddMethod(L_, cls_, "New", true, true).overloads.push_back(MakeFreeOverload(std::move(fn)));
    return *this;
  }

  // An instance member function, or a function whose first parameter is T&.
  template <class F>
  Class& Method(const std::string& name, F fn) {
    auto& method = AddMethod(L_, cls_, name, false, false);
    if constexpr (std::is_member_function_pointer_v<F>) {
      method.overloads.push_back(MakeMemberOverload(fn));
    } else {
      method.overloads.push_back(MakeFreeOverload(std::move(fn)));
    }
    return *this;
  }
  template <class F>
  Class& Static(const std::string& name, F fn) {
    AddMethod(L_, cls_, name, true, false).overloads.push_back(MakeFreeOverload(std::move(fn)));
    return *this;
  }

  // A field, read-write.
  template <class M>
  Class& Field(const std::string& name, M T::*member) {
    return Property(
        name, [member](T& self) -> const M& { return self.*member; },
        [member](T& self, const M& value) { self.*member = value; });
  }
  template <class G>
  Class& ReadOnly(const std::string& name, G getter) {
    return Property(name, std::move(getter), nullptr);
  }
  template <class G, class S>
  Class& Property(const std::string& name, G getter, S setter) {
    auto property = std::make_unique<AccessorProperty<T, G, S>>(std::move(getter), std::move(setter));
    property->writable = !std::is_same_v<S, std::nullptr_t>;
    AddProperty(L_, cls_, name, false, std::move(property));
    return *this;
  }

  template <class M>
  Class& StaticField(const std::string& name, M* variable) {
    return StaticProperty(
        name, [variable]() -> const M& { return *variable; }, [variable](const M& value) { *variable = value; });
  }
  template <class G>
  Class& StaticReadOnly(const std::string& name, G getter) {
    return StaticProperty(name, std::move(getter), nullptr);
  }
  template <class G, class S>
  Class& StaticProperty(const std::string& name, G getter, S setter) {
    auto property = std::make_unique<bind::StaticProperty<G, S>>(std::move(getter), std::move(setter));
    property->writable = !std::is_same_v<S, std::nullptr_t>;
    AddProperty(L_, cls_, name, true, std::move(property));
    return *this;
  }
  // `Instance` as a read-only static that also works when called.
  template <class G>
  Class& Instance(G getter) {
    MakeObjectsCallable(L_, cls_);
    return StaticReadOnly("Instance", std::move(getter));
  }

  // A class-wide listener list.
  template <class... Args>
  Class& StaticListener(const std::string& name, kelvo::Multicast<Args...>* list) {
    auto property = std::make_unique<StaticListenerProperty<Args...>>(list);
    property->writable = true;
    property->listener = true;
    AddProperty(L_, cls_, name, true, std::move(property));
    return *this;
  }

  template <class... Args>
  Class& Listener(const std::string& name, kelvo::Multicast<Args...> T::*member) {
    auto property = std::make_unique<ListenerProperty<T, Args...>>(member);
    property->writable = true;
    property->listener = true;
    AddProperty(L_, cls_, name, false, std::move(property));
    return *this;
  }

 private:
  static bool (*InstanceTest())(kelvo::Object*) {
    if constexpr (kIsEngine<T>) {
      return [](kelvo::Object* object) { return dynamic_cast<T*>(object) != nullptr; };
    } else {
      return nullptr;
    }
  }

  void RegisterAnyPushers() {
    if constexpr (kIsEngine<T>) {
      AddAnyPusher(L_, typeid(T*), [](lua_State* L, const std::any& any) {
        Conv<T*>::Push(L, std::any_cast<T*>(any));
      });
      AddAnyPusher(L_, typeid(kelvo::Handle<T>), [](lua_State* L, const std::any& any) {
        Conv<kelvo::Handle<T>>::Push(L, std::any_cast<const kelvo::Handle<T>&>(any));
      });
      AddAnyPusher(L_, typeid(std::shared_ptr<T>), [](lua_State* L, const std::any& any) {
        Conv<std::shared_ptr<T>>::Push(L, std::any_cast<const std::shared_ptr<T>&>(any));
      });
    } else {
      AddAnyPusher(L_, typeid(std::shared_ptr<T>), [](lua_State* L, const std::any& any) {
        Conv<std::shared_ptr<T>>::Push(L, std::any_cast<const std::shared_ptr<T>&>(any));
      });
    }
  }

  lua_State* L_;
  ClassInfo& cls_;
};

}  // namespace LuaFramework::bind
