#pragma once
// Parameters and overloads: how a C++ function's arguments are scored,
// converted (out parameters, references to bound objects, the calling VM)
// and called.

#include <lua.hpp>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "script/bind/BindConversions.h"

namespace LuaFramework::bind {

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
constexpr bool kIsOut =
    std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>> &&
    (std::is_arithmetic_v<std::remove_reference_t<P>> || std::is_same_v<std::remove_reference_t<P>, std::string>);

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

// A `lua_State*` parameter takes no argument: the member gets the VM it
// was called from (for members that look something up in the binding).
template <>
struct Param<lua_State*> {
  static constexpr bool out = false;
  static constexpr bool byRef = false;
  static constexpr int slots = 0;
  static int Score(lua_State*, int) { return 3; }
  struct Holder {
    lua_State* value;
    Holder(lua_State* L, int) : value(L) {}
    Holder(lua_State* L, int, bool&) : value(L) {}
    lua_State* get() const { return value; }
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
  // The names of the Lua arguments (an object method's object not counted),
  // for the API file and the errors; empty when the registration gave none.
  std::vector<std::string> names;
};

// Parameter names a registration gives: `.Method("RegisterKey", &M::RegisterKey, {"key", "luaEvtID"})`.
using ParamNames = std::initializer_list<const char*>;
inline std::unique_ptr<Overload> Named(std::unique_ptr<Overload> overload, ParamNames names) {
  overload->names.assign(names.begin(), names.end());
  return overload;
}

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
  static std::unique_ptr<Overload> Make(F fn) { return std::make_unique<FunctionOverload<F, R, P...>>(std::move(fn)); }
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

}  // namespace LuaFramework::bind
