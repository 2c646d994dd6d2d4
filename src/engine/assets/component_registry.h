#pragma once
// Component types by name, for templates: "type": "Spinner" in a template
// makes a Spinner when it was registered with
//   kelvo::ComponentRegistry::Register<Spinner>("Spinner");

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>

#include "engine/core/game_object.h"

namespace kelvo {

class ComponentRegistry {
 public:
  using Factory = std::function<std::unique_ptr<Component>()>;

  template <class T>
  static void Register(std::string typeName) {
    static_assert(std::is_base_of_v<Component, T>, "Register<T> needs a Component");
    static_assert(std::is_default_constructible_v<T>, "registered components need a default constructor");
    RegisterFactory(std::move(typeName), typeid(T), [] { return std::unique_ptr<Component>(new T()); });
  }
  static void RegisterFactory(std::string typeName, std::type_index type, Factory factory);
  static bool IsRegistered(std::string_view typeName);
  // A new, unattached component, or null for an unknown name.
  static std::unique_ptr<Component> Create(std::string_view typeName);
  // The registered name of a component's type, or empty.
  static std::string NameOf(const Component& component);
  static void Unregister(std::string_view typeName);
};

}  // namespace kelvo
