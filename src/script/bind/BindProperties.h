#pragma once
// Properties: fields, getters and setters of objects and classes.

#include <lua.hpp>

#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "script/bind/BindOverloads.h"

namespace LuaFramework::bind {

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
  // A listener list's argument names for the API file; empty when none given.
  std::vector<std::string> argumentNames;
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

}  // namespace LuaFramework::bind
