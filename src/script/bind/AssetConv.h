#pragma once
// What a load hands back (kelvo::ObjectRef) reaches the scripts as the
// object itself: the scene object (a weak handle) or the asset (shared), nil
// when empty. Include this where a member returns an ObjectRef.

#include "engine/assets/asset.h"
#include "script/bind/BindCore.h"

namespace LuaFramework::bind {

template <>
struct Conv<kelvo::ObjectRef> {
  static void Push(lua_State* L, const kelvo::ObjectRef& ref) {
    if (ref.isGameObject()) {
      Conv<kelvo::GameObject*>::Push(L, ref.gameObject());
    } else if (ref.asset()) {
      Conv<std::shared_ptr<kelvo::Asset>>::Push(L, ref.asset());
    } else {
      lua_pushnil(L);
    }
  }
  static constexpr const char* kKindName = "Object";
};

}  // namespace LuaFramework::bind
