/*
 * Keeps two maps in step, from name to factory for building components and from C++ type to name
 * for looking the name up again. Registration fills both and Unregister clears both.
 */
#include "engine/assets/component_registry.h"

#include <map>
#include <unordered_map>

namespace kelvo {
namespace {

struct Registry {
  std::map<std::string, ComponentRegistry::Factory, std::less<>> factories;
  std::unordered_map<std::type_index, std::string> names;
};

Registry& registry() {
  static auto* instance = new Registry();  // never destroyed: objects may outlive main
  return *instance;
}

}  // namespace

void ComponentRegistry::RegisterFactory(std::string typeName, std::type_index type, Factory factory) {
  Registry& r = registry();
  // The name is copied here first because the next line moves it away.
  r.names[type] = typeName;
  r.factories[std::move(typeName)] = std::move(factory);
}

bool ComponentRegistry::IsRegistered(std::string_view typeName) { return registry().factories.contains(typeName); }

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view typeName) {
  Registry& r = registry();
  auto it = r.factories.find(typeName);
  return it == r.factories.end() ? nullptr : it->second();
}

std::string ComponentRegistry::NameOf(const Component& component) {
  Registry& r = registry();
  // typeid on the reference yields the object's dynamic type, so a derived component needs its own
  // registration to have a name.
  auto it = r.names.find(typeid(component));
  return it == r.names.end() ? std::string() : it->second;
}

void ComponentRegistry::Unregister(std::string_view typeName) {
  Registry& r = registry();
  auto it = r.factories.find(typeName);
  if (it == r.factories.end()) return;
  // More than one type can carry the same name, since registering a name again for another type
  // adds an entry here, so all matches are erased.
  std::erase_if(r.names, [&](const auto& entry) { return entry.second == typeName; });
  r.factories.erase(it);
}

}  // namespace kelvo
