#pragma once
// Values across the boundary: Conv<T> for numbers, strings, byte arrays,
// arrays, maps, script functions and objects, and the kind names the API
// description gives them.

#include <lua.hpp>

#include <any>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/object.h"
#include "script/bind/BindRecords.h"
#include "script/bind/LuaCall.h"

namespace LuaFramework::bind {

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
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) struct Conv<T> {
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

// Other arrays are 1-based tables.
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
  // Runs the function with `nargs` arguments pushed above it; a script
  // error is logged and the caller goes on (OnScriptError::LogAndGoOn).
  void CallPushed(int nargs) const;
  // Whether this is the function at `index` of the live VM `L`.
  bool Is(lua_State* L, int index) const;
  // Whether it belongs to the live VM `L`.
  bool Of(lua_State* L) const;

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
    const StackGuard guard(L);
    if (!lua_checkstack(L, static_cast<int>(sizeof...(Args)) + 2)) {
      LogCallbackError("no room on the script stack");
      return;
    }
    try {
      if (!fn->Push()) return;
      (Conv<std::remove_cvref_t<Args>>::Push(L, args), ...);
    } catch (const std::exception& e) {
      LogCallbackError(e.what());
      return;
    }
    fn->CallPushed(static_cast<int>(sizeof...(Args)));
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

// A script function passed through as it is: what the callback types'
// `New(func)` gives back (a listener field takes the function itself).
struct ScriptFunction {
  int index = 0;  // its absolute stack slot during the call
};
template <>
struct Conv<ScriptFunction> {
  static int Score(lua_State* L, int i) { return lua_type(L, i) == LUA_TFUNCTION ? 3 : 0; }
  static ScriptFunction Get(lua_State*, int i) { return {i}; }
  static void Push(lua_State* L, ScriptFunction fn) { lua_pushvalue(L, fn.index); }
  static constexpr const char* kKindName = "function";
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
    if constexpr (kIsEngine<T>) {
      PushEngineObject(L, static_cast<kelvo::Object*>(object), KeyOf<T>(), typeid(T).name(), nullptr);
    } else {
      // A plain object handed over by pointer lives for the process.
      ObjectBox box;
      box.cls = &RequireClassOf<T>(L);
      box.plain = std::shared_ptr<void>(std::shared_ptr<void>(), static_cast<void*>(object));
      PushBox(L, std::move(box));
    }
  }
  // Shared ownership. An engine object held this way (an asset) is kept
  // alive by the script's reference and still checked through its handle,
  // so destroying it explicitly is seen.
  static void PushShared(lua_State* L, std::shared_ptr<T> object) {
    if (!object) {
      lua_pushnil(L);
      return;
    }
    auto owner = std::static_pointer_cast<void>(std::const_pointer_cast<std::remove_const_t<T>>(object));
    if constexpr (kIsEngine<T>) {
      PushEngineObject(L, static_cast<kelvo::Object*>(object.get()), KeyOf<T>(), typeid(T).name(), std::move(owner));
    } else {
      ObjectBox box;
      box.cls = &RequireClassOf<T>(L);
      box.plain = std::move(owner);
      PushBox(L, std::move(box));
    }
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

}  // namespace LuaFramework::bind
