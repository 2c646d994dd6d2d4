#pragma once
// Listener lists (kelvo::Multicast) as fields the scripts assign functions to.

#include <lua.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/delegate/multicast.h"
#include "script/bind/BindProperties.h"

namespace LuaFramework::bind {

// Listener lists. A script function joins a list as an entry of its own
// (a LuaCallback holding the function), so the entry is the record: it goes
// with the list, or with its owner, and so does the function with whatever
// it closes over. Assigning the same function again finds it among the
// list's entries; nil removes this VM's entries. The VM keeps only a weak
// note of each entry, to take it off a list that outlives the VM.
void NoteScriptListener(lua_State* L, const std::shared_ptr<LuaFunctionRef>& function, std::function<void()> remove);

template <class... Args>
void AssignScriptListener(lua_State* L, kelvo::Multicast<Args...>& list, int value,
                          const std::function<std::function<void()>(std::uint64_t)>& remover) {
  using Callback = LuaCallback<Args...>;
  const int type = lua_type(L, value);
  if (type == LUA_TNIL) {
    std::vector<std::uint64_t> tokens;
    list.ForEach([&](std::uint64_t token, const auto& fn) {
      const Callback* callback = fn.template target<Callback>();
      if (callback != nullptr && callback->fn && callback->fn->Of(L)) tokens.push_back(token);
    });
    for (const std::uint64_t token : tokens) list.Remove(token);
    return;
  }
  if (type != LUA_TFUNCTION)
    throw BindError(std::string("a function or nil is needed, got ") + luaL_typename(L, value));
  bool listening = false;
  list.ForEach([&](std::uint64_t, const auto& fn) {
    const Callback* callback = fn.template target<Callback>();
    if (callback != nullptr && callback->fn && callback->fn->Is(L, value)) listening = true;
  });
  if (listening) return;  // the same function again
  auto function = std::make_shared<LuaFunctionRef>(L, value);
  const std::uint64_t token = list.Add(Callback{function});
  NoteScriptListener(L, function, remover(token));
}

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
    auto owner = OwnerOf(L, self);
    auto member = member_;
    AssignScriptListener(L, object.*member_, value, [owner, member](std::uint64_t token) -> std::function<void()> {
      return [owner, member, token] {
        if (C* alive = owner()) (alive->*member).Remove(token);
      };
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
    List* list = list_;
    AssignScriptListener(L, *list, value, [list](std::uint64_t token) -> std::function<void()> {
      return [list, token] { list->Remove(token); };
    });
  }
  // Lists without arguments (Multicast<>) leave L unused.
  std::vector<std::string> ValueKinds([[maybe_unused]] lua_State* L) const override { return {KindName<Args>(L)...}; }

 private:
  List* list_;
};

}  // namespace LuaFramework::bind
