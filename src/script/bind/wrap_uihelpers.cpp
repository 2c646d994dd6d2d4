// The UI helpers the scripts drive: event registrations (UITools' event
// operations, UIEventHandle), screen-wide gestures (GuestureCheck), the
// container that fills a script table (UIContainer) and the row cascade
// (ScrollViewAnimController).

#include <string>

#include "script/bind/BindCore.h"
#include "script/bind/Registrations.h"
#include "script/bind/UIToolsEvents.h"
#include "toolkit/UIWidget.h"
#include "ui/GuestureCheck.h"
#include "ui/GuideMask.h"
#include "ui/ScrollViewAnimController.h"
#include "ui/UIContainer.h"
#include "ui/UIEventHandle.h"
#include "ui/UITools.h"

namespace LuaFramework::bind {

// AddEvtArg has two overloads told apart by argument count: four arguments include a path below
// the root, three name the object itself. Their id is a string, whereas DelEvtArg takes an int, so
// the two ids are not the same kind of value.
void AddUIToolsEventMembers(Class<UITools>& tools) {
  using kelvo::Object;
  tools
      .Static("AddEvtArg",
              [](Object* root, const std::string& path, const std::string& id, const std::string& evtStr) {
                return UITools::AddEvtArg(root, path, id, evtStr);
              },
              {"root", "path", "id", "evtStr"})
      .Static("AddEvtArg",
              [](Object* go, const std::string& id, const std::string& evtStr) {
                return UITools::AddEvtArg(go, id, evtStr);
              },
              {"go", "id", "evtStr"})
      .Static("DelEvtArg", [](int id) { UITools::DelEvtArg(id); }, {"id"})
      .Static("DelGameEvtArg", [](Object* go) { UITools::DelGameEvtArg(go); }, {"go"});
}

namespace {

void RegisterUIEventHandle(lua_State* L) {
  // EvtID is read-only, so scripts can look at the id but not reassign it.
  Class<UIEventHandle>(L, "UIEventHandle").Base<kelvo::Behaviour>().ReadOnly("EvtID", [](const UIEventHandle& handle) {
    return handle.EvtID();
  });
}

void RegisterGuestureCheck(lua_State* L) {
  // Initialize has an empty body: a script may call it, and the call itself changes nothing.
  // pressNotify and dragNotify are static, so their listeners belong to the class and are shared,
  // not kept per object.
  Class<GuestureCheck>(L, "GuestureCheck")
      .Base<kelvo::Behaviour>()
      .Instance([] { return GuestureCheck::Instance(); })
      .StaticReadOnly("IsValid", [] { return GuestureCheck::IsValid(); })
      .Method("Initialize", [](GuestureCheck&) {})
      .StaticListener("pressNotify", &GuestureCheck::pressNotify, {"id", "isPressed", "go"})
      .StaticListener("dragNotify", &GuestureCheck::dragNotify, {"id", "go"});
}

// Writes the filled table's keys and positions into the table at `index`.
void WriteTable(lua_State* L, int index, const FilledTable& table) {
  // With five values on the stack, -1 becomes 5 and stays right after a key is pushed, when -1
  // would mean the key. Positive indices pass through unchanged.
  if (index < 0) index = lua_gettop(L) + index + 1;  // absolute: pushes below move the top
  // While a nested table is filled, its parent's key and the table itself stay on the stack, so
  // each level of recursion reserves its own room. If the stack cannot grow, this raises a Lua
  // error.
  luaL_checkstack(L, 4, "container nested too deep");
  // Leaves exactly one value on the stack, which the set call in the loops below then pops.
  const auto push = [L](const FilledTable::Value& value) {
    if (const auto* handle = std::get_if<kelvo::Handle<kelvo::Object>>(&value)) {
      Conv<kelvo::Object*>::Push(L, handle->get());
    } else {
      // The new table stays on top while the recursive call fills it, and is still there
      // afterwards for the caller to store.
      lua_newtable(L);
      WriteTable(L, -1, *std::get<std::shared_ptr<FilledTable>>(value));
    }
  };
  for (const auto& [key, value] : table.named) {
    // Passing the length keeps keys that contain zero bytes whole.
    lua_pushlstring(L, key.data(), key.size());
    push(value);
    // Unlike the raw write for positions below, this honours a __newindex metamethod on the
    // script's table.
    lua_settable(L, index);
  }
  for (const auto& [position, value] : table.indexed) {
    push(value);
    // Positions are used as stored, with no shift between counting from zero and from one.
    lua_rawseti(L, index, position);
  }
}

// UIContainer.FillProperty(table) takes the object from table.gameObject;
// UIContainer.FillProperty(gameObject, table) is given it.
int FillPropertyBody(lua_State* L, void*) {
  // FillProperty(go, t) has two values, so the table is at 2; FillProperty(t) has one, so it is at
  // 1. With no arguments, index 1 is empty and the next check throws.
  const int tableIndex = lua_gettop(L) >= 2 ? 2 : 1;
  if (!lua_istable(L, tableIndex)) throw BindError("a script table is needed");
  kelvo::GameObject* go = nullptr;
  if (tableIndex == 2) {
    // A first argument that does not convert leaves go null, which ends in an untouched table and
    // not an error.
    if (Conv<kelvo::GameObject*>::Score(L, 1) > 0) go = Conv<kelvo::GameObject*>::Get(L, 1);
  } else {
    lua_getfield(L, 1, "gameObject");
    if (Conv<kelvo::GameObject*>::Score(L, -1) > 0) go = Conv<kelvo::GameObject*>::Get(L, -1);
    // Popped only after Get has read the value, which restores the stack before WriteTable runs.
    lua_pop(L, 1);
  }
  // A missing object or container is not an error: the table stays as it was. The table is filled
  // in place, so the function returns no values either way.
  const UIContainer* container = go != nullptr ? go->GetComponent<UIContainer>() : nullptr;
  if (container != nullptr) WriteTable(L, tableIndex, container->Fill());
  return 0;
}

// The body throws BindError, so it is entered through ProtectedCall and is never registered with
// Lua directly.
int FillProperty(lua_State* L) { return ProtectedCall(L, "UIContainer.FillProperty", &FillPropertyBody, nullptr); }

void RegisterUIContainer(lua_State* L) {
  // FillProperty needs the raw Lua stack to write into the caller's table, so it is added by hand
  // below and not through Static.
  Class<UIContainer>(L, "UIContainer").Base<kelvo::Component>();
  PushNamespace(L, "UIContainer");
  lua_pushstring(L, "FillProperty");
  lua_pushcfunction(L, &FillProperty);
  // The function is at -1, its name at -2 and the class table at -3. The call pops the first two,
  // and the pop below removes the table.
  lua_rawset(L, -3);  // raw: the class table refuses unknown names
  lua_pop(L, 1);
}

void RegisterScrollViewAnimController(lua_State* L) {
  // The settings are plain fields: a write only stores the value and does not call Reset.
  Class<ScrollViewAnimController>(L, "ScrollViewAnimController")
      .Base<kelvo::Behaviour>()
      .Method("Reset", [](ScrollViewAnimController& self) { self.Reset(); })
      .Field("animGap", &ScrollViewAnimController::animGap)
      .Field("animDuration", &ScrollViewAnimController::animDuration)
      .Field("isTweenPos", &ScrollViewAnimController::isTweenPos)
      .Field("isTweenAlpha", &ScrollViewAnimController::isTweenAlpha);
}

void RegisterGuideMask(lua_State* L) {
  // The name has no dot, so this enumeration stands on its own and can be registered before any
  // class.
  RegisterEnum(L, "MaskType", kMaskTypeNames);
  Class<GuideMask>(L, "GuideMask")
      .Base<kelvo::Behaviour>()
      .Method("ShowMask",
              [](GuideMask& self, float atten, kelvo::gui::UIWidget* target, int maskType, float alpha,
                 float followTargetDuration, float scale, const kelvo::Vector3& offset) {
                // FromNumber gives an empty result for a number outside the table. The error is
                // then thrown before ShowMask is called, so the mask keeps its state; an unlisted
                // 99 would read "no MaskType 99".
                const std::optional<MaskType> type = kMaskTypeNames.FromNumber(maskType);
                if (!type) throw BindError("no MaskType " + std::to_string(maskType));
                self.ShowMask(atten, target, *type, alpha, followTargetDuration, scale, offset);
              },
              {"atten", "target", "maskType", "alpha", "followTargetDuration", "scale", "offset"})
      .Method("ResetMask", [](GuideMask& self) { self.ResetMask(); });
}

}  // namespace

// The UITools event members are not added here, because RegisterUITools holds the class object
// they need.
void RegisterUiHelperClasses(lua_State* L) {
  RegisterGuideMask(L);
  RegisterUIEventHandle(L);
  RegisterGuestureCheck(L);
  RegisterUIContainer(L);
  RegisterScrollViewAnimController(L);
}

}  // namespace LuaFramework::bind
