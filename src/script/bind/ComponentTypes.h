#pragma once
// Lets GetComponent("Name") and its relatives find a component class that
// another registration file binds (wrap_toolkit.cpp keeps the name table).

#include <string>

#include "engine/core/component.h"

namespace LuaFramework::bind {

void AddNamedComponentType(const std::string& name, bool (*test)(const kelvo::Component*));

template <class T>
void AddNamedComponentType(const std::string& name) {
  AddNamedComponentType(name, [](const kelvo::Component* c) { return dynamic_cast<const T*>(c) != nullptr; });
}

}  // namespace LuaFramework::bind
