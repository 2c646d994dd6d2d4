// The UI helpers the scripts drive: event registrations (UITools' event
// operations, UIEventHandle) and screen-wide gestures (GuestureCheck).

#include <string>

#include "script/bind/BindCore.h"
#include "script/bind/Registrations.h"
#include "script/bind/UIToolsEvents.h"
#include "ui/GuestureCheck.h"
#include "ui/UIEventHandle.h"
#include "ui/UITools.h"

namespace LuaFramework::bind {

void AddUIToolsEventMembers(Class<UITools>& tools) {
  using kelvo::Object;
  tools
      .Static("AddEvtArg",
              [](Object* root, const std::string& path, const std::string& id, const std::string& evtStr) {
                return UITools::AddEvtArg(root, path, id, evtStr);
              })
      .Static("AddEvtArg", [](Object* go, const std::string& id, const std::string& evtStr) {
        return UITools::AddEvtArg(go, id, evtStr);
      })
      .Static("DelEvtArg", [](int id) { UITools::DelEvtArg(id); })
      .Static("DelGameEvtArg", [](Object* go) { UITools::DelGameEvtArg(go); });
}

namespace {

void RegisterUIEventHandle(lua_State* L) {
  Class<UIEventHandle>(L, "UIEventHandle")
      .Base<kelvo::Behaviour>()
      .ReadOnly("EvtID", [](const UIEventHandle& handle) { return handle.EvtID(); });
}

void RegisterGuestureCheck(lua_State* L) {
  Class<GuestureCheck>(L, "GuestureCheck")
      .Base<kelvo::Behaviour>()
      .Instance([] { return GuestureCheck::Instance(); })
      .StaticReadOnly("IsValid", [] { return GuestureCheck::IsValid(); })
      .Method("Initialize", [](GuestureCheck&) {})
      .StaticListener("pressNotify", &GuestureCheck::pressNotify)
      .StaticListener("dragNotify", &GuestureCheck::dragNotify);
}

}  // namespace

void RegisterUiHelperClasses(lua_State* L) {
  RegisterUIEventHandle(L);
  RegisterGuestureCheck(L);
}

}  // namespace LuaFramework::bind
