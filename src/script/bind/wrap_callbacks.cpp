// The shell's callback types under their names (VantorDelegates.ObjectDelegate,
// Marlo.TCP.TcpEventDelegate, ...). A script function is already such a
// callback: a listener field takes the function itself, and
// `VantorDelegates.ObjectDelegate.New(f)` gives `f` back, so code written
// against the named types runs unchanged.

#include "script/bind/BindCore.h"
#include "script/bind/Registrations.h"

namespace LuaFramework::bind {

namespace {

template <int N>
struct CallbackType {};

template <int N>
void AddCallbackType(lua_State* L, const char* fullName) {
  Class<CallbackType<N>>(L, fullName).Static("New", [](ScriptFunction func) { return func; }, {"func"});
}

}  // namespace

void RegisterCallbackTypes(lua_State* L) {
  AddCallbackType<0>(L, "VantorDelegates.MultiArgsDelegate");
  AddCallbackType<1>(L, "VantorDelegates.ObjectDelegate");
  AddCallbackType<2>(L, "VantorDelegates.BoolGameObjectDelegate");
  AddCallbackType<3>(L, "VantorDelegates.GameObjectDelegate");
  AddCallbackType<4>(L, "VantorDelegates.UIGameObject2Handle");
  AddCallbackType<5>(L, "VantorDelegates.UIObjectHandle");
  AddCallbackType<6>(L, "VantorDelegates.UIObject2Handle");
  AddCallbackType<7>(L, "VantorDelegates.UIGameObjectVector2");
  AddCallbackType<8>(L, "VantorDelegates.UpdateProgressDelegate");
  AddCallbackType<9>(L, "Marlo.TCP.TcpOutputDelegate");
  AddCallbackType<10>(L, "Marlo.TCP.TcpInputDelegate");
  AddCallbackType<11>(L, "Marlo.TCP.TcpEventDelegate");
  AddCallbackType<12>(L, "Marlo.Net.HttpErrorDelegate");
  AddCallbackType<13>(L, "Marlo.Net.HttpEventHandler");
  AddCallbackType<14>(L, "Marlo.Net.NetDetectionHandler");
}

}  // namespace LuaFramework::bind
