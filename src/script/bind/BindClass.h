#pragma once
// The class builder (Class<T>) and the registration steps under it.

#include <lua.hpp>

#include <any>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/enum_names.h"
#include "engine/core/game_object.h"
#include "script/bind/BindListeners.h"

namespace LuaFramework::bind {

// --- class registration --------------------------------------------------

// The value type of a setter given as a member function pointer.
template <class S>
struct SetterValue;
template <class C, class R, class V>
struct SetterValue<R (C::*)(V)> {
  using type = V;
};
template <class C, class R, class V>
struct SetterValue<R (C::*)(V) noexcept> {
  using type = V;
};

// Creates the class's tables; members are added by the builder.
// Registering a class twice in one VM is refused (BindError).
ClassInfo& BeginClass(lua_State* L, std::string_view fullName, TypeKey type, bool (*isInstance)(kelvo::Object*));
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
void RegisterEnum(lua_State* L, std::string_view fullName,
                  const std::vector<std::pair<const char*, lua_Number>>& values);
// The table of an enumeration described once (kelvo::DescribeEnum).
template <class E, std::size_t N>
void RegisterEnum(lua_State* L, std::string_view fullName, const kelvo::EnumNames<E, N>& names) {
  std::vector<std::pair<const char*, lua_Number>> values;
  for (const auto& entry : names.entries) {
    values.emplace_back(entry.name, static_cast<lua_Number>(static_cast<std::underlying_type_t<E>>(entry.value)));
  }
  RegisterEnum(L, fullName, values);
}
// A script number as an enumerator of `names`; any other number is refused
// ("no such value: 42") rather than handed to a switch that does not know it.
template <class E, std::size_t N>
E EnumValue(const kelvo::EnumNames<E, N>& names, long long value) {
  if (const std::optional<E> enumerator = names.FromNumber(value)) return *enumerator;
  throw BindError("no such value: " + std::to_string(value));
}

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
    if constexpr (std::is_base_of_v<kelvo::Component, T>) {
      cls_.component = true;
      if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T> &&
                    !std::is_same_v<T, kelvo::Transform>) {
        cls_.attach = [](kelvo::GameObject& object) -> kelvo::Component* {
          return object.AttachComponent(std::make_unique<T>());
        };
      }
    }
  }

  template <class B>
  Class& Base() {
    static_assert(std::is_base_of_v<B, T>);
    SetParent(L_, cls_, RequireClassOf<B>(L_), [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); });
    return *this;
  }

  // `New` with these constructor arguments.
  template <class... P>
  Class& Constructor(ParamNames names = {}) {
    static_assert(!kIsEngine<T>, "engine objects are made by the engine");
    auto make = [](P... args) { return std::make_shared<T>(std::forward<P>(args)...); };
    AddMethod(L_, cls_, "New", true, true).overloads.push_back(Named(MakeFreeOverload(std::move(make)), names));
    return *this;
  }
  // `New` through a factory function.
  template <class F>
  Class& Factory(F fn, ParamNames names = {}) {
    AddMethod(L_, cls_, "New", true, true).overloads.push_back(Named(MakeFreeOverload(std::move(fn)), names));
    return *this;
  }

  // An instance member function, or a function whose first parameter is T&.
  template <class F>
  Class& Method(const std::string& name, F fn, ParamNames names = {}) {
    auto& method = AddMethod(L_, cls_, name, false, false);
    if constexpr (std::is_member_function_pointer_v<F>) {
      method.overloads.push_back(Named(MakeMemberOverload(fn), names));
    } else {
      method.overloads.push_back(Named(MakeFreeOverload(std::move(fn)), names));
    }
    return *this;
  }
  template <class F>
  Class& Static(const std::string& name, F fn, ParamNames names = {}) {
    AddMethod(L_, cls_, name, true, false).overloads.push_back(Named(MakeFreeOverload(std::move(fn)), names));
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
    return Property(name, AsGetter(std::move(getter)), nullptr);
  }
  // Getter and setter as lambdas over T&, or as member function pointers
  // (`.Property("depth", &UIWidget::depth, &UIWidget::setDepth)`).
  template <class G, class S>
  Class& Property(const std::string& name, G getter, S setter) {
    if constexpr (std::is_member_function_pointer_v<G> || std::is_member_function_pointer_v<S>) {
      return Property(name, AsGetter(getter), AsSetter(setter));
    } else {
      auto property = std::make_unique<AccessorProperty<T, G, S>>(std::move(getter), std::move(setter));
      property->writable = !std::is_same_v<S, std::nullptr_t>;
      AddProperty(L_, cls_, name, false, std::move(property));
      return *this;
    }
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
  // `argumentNames` name what a listener receives, for the API file:
  // `.Listener("onPress", &UIEventListener::onPress, {"go", "isPressed"})`.
  template <class... Args>
  Class& StaticListener(const std::string& name, kelvo::Multicast<Args...>* list, ParamNames argumentNames = {}) {
    auto property = std::make_unique<StaticListenerProperty<Args...>>(list);
    CheckArgumentNames(name, argumentNames.size(), sizeof...(Args));
    property->writable = true;
    property->listener = true;
    property->argumentNames.assign(argumentNames.begin(), argumentNames.end());
    AddProperty(L_, cls_, name, true, std::move(property));
    return *this;
  }

  template <class... Args>
  Class& Listener(const std::string& name, kelvo::Multicast<Args...> T::*member, ParamNames argumentNames = {}) {
    auto property = std::make_unique<ListenerProperty<T, Args...>>(member);
    CheckArgumentNames(name, argumentNames.size(), sizeof...(Args));
    property->writable = true;
    property->listener = true;
    property->argumentNames.assign(argumentNames.begin(), argumentNames.end());
    AddProperty(L_, cls_, name, false, std::move(property));
    return *this;
  }

 private:
  static void CheckArgumentNames(const std::string& name, std::size_t given, std::size_t arguments) {
    if (given != 0 && given != arguments) {
      throw BindError("listener " + name + " names " + std::to_string(given) + " of its " + std::to_string(arguments) +
                      " arguments");
    }
  }
  // Member function pointers as the lambdas AccessorProperty takes.
  template <class G>
  static auto AsGetter(G getter) {
    if constexpr (std::is_member_function_pointer_v<G>) {
      return [getter](T& self) -> decltype(auto) { return std::invoke(getter, self); };
    } else {
      return getter;
    }
  }
  template <class S>
  static auto AsSetter(S setter) {
    if constexpr (std::is_member_function_pointer_v<S>) {
      using V = typename SetterValue<S>::type;
      return [setter](T& self, V value) { std::invoke(setter, self, std::forward<V>(value)); };
    } else {
      return setter;
    }
  }

  static bool (*InstanceTest())(kelvo::Object*) {
    if constexpr (kIsEngine<T>) {
      return [](kelvo::Object* object) { return dynamic_cast<T*>(object) != nullptr; };
    } else {
      return nullptr;
    }
  }

  void RegisterAnyPushers() {
    if constexpr (kIsEngine<T>) {
      AddAnyPusher(L_, typeid(T*),
                   [](lua_State* L, const std::any& any) { Conv<T*>::Push(L, std::any_cast<T*>(any)); });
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
