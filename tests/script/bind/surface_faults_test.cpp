// Faults a game meets in its first week on the binding, each a row of a
// table: listener bookkeeping across owners that die and are remade, one
// proxy per engine object, members and statics that reach every class below
// the one that declares them, and look-ups by component type name.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/delegate/multicast.h"
#include "lua_vm.h"
#include "script/bind/BindCore.h"
#include "support/engine_world.h"
#include "toolkit/UICamera.h"
#include "toolkit/UIEventListener.h"

namespace {

using bind_test::LuaVm;
using LuaFramework::bind::Class;
using LuaFramework::bind::ObjectConv;

// A plain (shared, script-made) object with a listener list: the scripts'
// "destroy" is dropping it and letting the collector run.
struct PlainOwner {
  kelvo::Multicast<int> onPing;
};

void RegisterPlainOwner(lua_State* L) {
  Class<PlainOwner>(L, "PlainOwner").Constructor<>().Listener("onPing", &PlainOwner::onPing);
}

// One kind of listener list: how the scripts make and drop its owner, and
// how the test reads the list of the current owner (global `owner`).
struct ListKind {
  const char* name;
  const char* field;                            // the listener field on `owner`
  const char* make;                             // sets the global `owner`
  const char* destroy;                          // lets the current owner go
  std::function<const void*(lua_State*)> list;  // the list behind `owner`, or null
  std::function<std::size_t(const void*)> size;
};

template <class C, class List>
std::function<const void*(lua_State*)> MemberList(List C::*member) {
  return [member](lua_State* L) -> const void* {
    lua_getglobal(L, "owner");
    C* owner = ObjectConv<C>::Pointer(L, -1);
    lua_pop(L, 1);
    return owner == nullptr ? nullptr : &(owner->*member);
  };
}

template <class List>
std::function<std::size_t(const void*)> SizeOf() {
  return [](const void* list) { return list == nullptr ? 0 : static_cast<const List*>(list)->size(); };
}

const std::vector<ListKind>& ListKinds() {
  using kelvo::gui::UIEventListener;
  static const std::vector<ListKind> kinds = {
      {"component list", "onClick", "owner = GameObject.New('row'):AddComponent('UIEventListener')",
       "GameObject.DestroyImmediate(owner.gameObject); owner = nil", MemberList(&UIEventListener::onClick),
       SizeOf<kelvo::Multicast<kelvo::GameObject*>>()},
      {"plain object list", "onPing", "owner = PlainOwner.New()",
       "owner = nil; collectgarbage('collect'); collectgarbage('collect')", MemberList(&PlainOwner::onPing),
       SizeOf<kelvo::Multicast<int>>()},
      {"class-wide list", "onClick", "owner = UICamera", "",
       [](lua_State*) -> const void* { return &kelvo::gui::UICamera::onClick(); },
       SizeOf<std::remove_reference_t<decltype(kelvo::gui::UICamera::onClick())>>()},
  };
  return kinds;
}

struct ListenerRow {
  const ListKind* kind;
  bool sameFunction;
  bool ownerRemade;
  std::string Name() const {
    std::string name = std::string(kind->name) + (sameFunction ? "_sameFunction" : "_newClosure") +
                       (ownerRemade ? "_ownerRemade" : "_ownerKept");
    for (char& c : name) {
      if (c == ' ' || c == '-') c = '_';
    }
    return name;
  }
};

std::vector<ListenerRow> ListenerRows() {
  std::vector<ListenerRow> rows;
  for (const ListKind& kind : ListKinds()) {
    for (bool same : {true, false}) {
      for (bool remade : {false, true}) rows.push_back({&kind, same, remade});
    }
  }
  return rows;
}

class ListenerBookkeeping : public testing_support::EngineTest, public ::testing::WithParamInterface<ListenerRow> {};

constexpr int kRounds = 50;

// Each round assigns a handler (one global function, or a new closure) to
// the current owner's list; a remade owner is destroyed and made again
// first. Every owner must listen, with one entry per distinct function;
// the closures of dead owners must be collectable.
TEST_P(ListenerBookkeeping, EveryOwnerListensOnceAndDeadOnesLetGo) {
  const ListenerRow& row = GetParam();
  const ListKind& kind = *row.kind;
  const bool classWide = kind.destroy[0] == '\0';
  auto vm = std::make_unique<LuaVm>();
  RegisterPlainOwner(vm->L());
  ASSERT_EQ(vm->Run("handler = function() end; made = setmetatable({}, {__mode = 'k'})"), "nil");
  const std::string assign = std::string("local f = ") + (row.sameFunction ? "handler" : "function() end") +
                             "; made[f] = true; owner." + kind.field + " = f";
  ASSERT_EQ(vm->Run(kind.make), "nil");
  const std::size_t before = kind.size(kind.list(vm->L()));
  int silentOwners = 0;
  int wrongSizes = 0;
  for (int round = 1; round <= kRounds; ++round) {
    if (row.ownerRemade && round > 1) {
      if (classWide) {
        vm = std::make_unique<LuaVm>();  // the class-wide list outlives the VM that filled it
        ASSERT_EQ(vm->Run("handler = function() end; made = setmetatable({}, {__mode = 'k'})"), "nil");
      } else {
        ASSERT_EQ(vm->Run(kind.destroy), "nil");
      }
      ASSERT_EQ(vm->Run(kind.make), "nil");
    }
    ASSERT_EQ(vm->Run(assign), "nil");
    if (vm->Run(std::string("return owner.") + kind.field) != "true") ++silentOwners;
    const std::size_t expected = before + (row.ownerRemade || row.sameFunction ? 1 : round);
    if (kind.size(kind.list(vm->L())) != expected) ++wrongSizes;
  }
  EXPECT_EQ(silentOwners, 0) << "owners that did not get their listener";
  EXPECT_EQ(wrongSizes, 0) << "rounds whose list did not hold one entry per distinct function";

  if (row.ownerRemade && !classWide) {
    ASSERT_EQ(vm->Run(kind.destroy), "nil");
    StepFrames(1);
    EXPECT_EQ(vm->Run("collectgarbage('collect'); collectgarbage('collect');"
                      "local n = 0; for f in pairs(made) do if f ~= handler then n = n + 1 end end; return n"),
              "0")
        << "closures still reachable after their owners died";
  }
  if (classWide) {
    vm.reset();
    EXPECT_EQ(kind.size(kind.list(nullptr)), before) << "closing the VM takes its functions off";
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, ListenerBookkeeping, ::testing::ValuesIn(ListenerRows()),
                         [](const auto& info) { return info.param.Name(); });

TEST_F(ListenerBookkeeping, AListenerOnARemadeOwnerIsCalled) {
  LuaVm vm;
  ASSERT_EQ(vm.Run("hits = 0; handler = function(go) hits = hits + 1 end;"
                   "for i = 1, 20 do"
                   "  local go = GameObject.New('row' .. i); UIEventListener.Get(go).onClick = handler;"
                   "  if last then GameObject.DestroyImmediate(last) end; last = go "
                   "end"),
            "nil");
  kelvo::GameObject* row = kelvo::GameObject::Find("row20");
  ASSERT_NE(row, nullptr);
  row->GetComponent<kelvo::gui::UIEventListener>()->onClick(row);
  EXPECT_EQ(vm.Run("return hits"), "1");
}

// The script checks of the same faults are cases of tests/lua/surface.lua.

}  // namespace
