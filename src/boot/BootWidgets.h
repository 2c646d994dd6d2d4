#pragma once
// The boot screens find their widgets by child path below their own object;
// a missing child gives an empty handle (the screen then does without it).

#include <string>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"

namespace BootWidgets {

inline kelvo::Handle<kelvo::GameObject> FindObject(const kelvo::Component* owner, const char* path) {
  kelvo::Transform* found = owner->transform()->Find(path);
  return kelvo::Handle<kelvo::GameObject>(found != nullptr ? found->gameObject() : nullptr);
}

template <class T>
kelvo::Handle<T> Find(const kelvo::Component* owner, const char* path) {
  kelvo::Transform* found = owner->transform()->Find(path);
  return kelvo::Handle<T>(found != nullptr ? found->gameObject()->GetComponent<T>() : nullptr);
}

}  // namespace BootWidgets
