// The script host's own classes as the scripts see them: the scene-object
// bridge and the host it reports to, the door to the input module, the
// names of the native operation types and the routine host.

#include "script/wrap_script.h"

#include <string>
#include <utility>

#include "base/CoroutineManager.h"
#include "script/InputModule.h"
#include "script/LuaGameObjectBridge.h"
#include "script/LuaModule.h"
#include "script/LuaRoutines.h"
#include "script/NativeEventConst.h"
#include "script/bind/BindCore.h"

namespace LuaFramework {

namespace {

// A Lua thread handed over as it is (coroutine.create's), by its stack slot.
struct LuaThread {
  int index = 0;
};

}  // namespace

namespace bind {
template <>
struct Conv<LuaThread> {
  // Below a RoutineHandle's score: a thread coroutine.start ran is its handle.
  static int Score(lua_State* L, int i) { return lua_type(L, i) == LUA_TTHREAD ? 2 : 0; }
  static LuaThread Get(lua_State*, int i) { return {i}; }
  static constexpr const char* kKindName = "thread";
};
}  // namespace bind

namespace {

void RegisterHost(lua_State* L) {
  bind::Class<LuaModule>(L, "LuaModule")
      .Method("LuaGC", &LuaModule::LuaGC)
      .Method("DoFile", &LuaModule::DoFile, {"filename"});
  bind::Class<LuaGameObjectBridge>(L, "LuaGameObjectBridge")
      .Base<kelvo::Component>()
      .Field("LuaObjectID", &LuaGameObjectBridge::LuaObjectID)
      // The host it found when it awoke, while that host still lives.
      .ReadOnly("luaModule",
                [](const LuaGameObjectBridge& self) -> LuaModule* {
                  return self.luaModule == LuaModule::Instance() ? self.luaModule : nullptr;
                })
      .StaticListener("gameobjectNotify", &LuaGameObjectBridge::gameobjectNotify, {"id", "args"});
}

void RegisterInput(lua_State* L) {
  using Marlo::InputManager;
  bind::Class<InputManager>(L, "InputManager")
      .Factory([] { return InputManager::Instance(); })
      .Instance([] { return InputManager::Instance(); })
      .Method("RegisterKey", &InputManager::RegisterKey, {"key", "luaEvtID"})
      .Method("RemoveKey", &InputManager::RemoveKey, {"key", "luaEvtID"})
      .Method("RegisterInputAxis", &InputManager::RegisterInputAxis, {"key", "luaEvtID"})
      .Method("RemoveInputAxis", &InputManager::RemoveInputAxis, {"key", "luaEvtID"});
}

#define NATIVE_EVENT(name) \
  { #name, NativeEventConst::name }
constexpr std::pair<const char*, const char*> kNativeEvents[] = {
    NATIVE_EVENT(EVENT_ID_KEY),
    NATIVE_EVENT(PAY),
    NATIVE_EVENT(PRODUCT_LIST),
    NATIVE_EVENT(IAP),
    NATIVE_EVENT(SCREEN_SHOT),
    NATIVE_EVENT(IMAGE_SAVE),
    NATIVE_EVENT(IMAGE_PICKED),
    NATIVE_EVENT(PICK_CONTACT),
    NATIVE_EVENT(DIALOG_PRESS),
    NATIVE_EVENT(RATE_PRESS),
    NATIVE_EVENT(FB_INIT),
    NATIVE_EVENT(FB_HIDE_KELVO),
    NATIVE_EVENT(FB_LOGIN),
    NATIVE_EVENT(FB_REFRESH_ACCESS_TOKEN),
    NATIVE_EVENT(FB_POST_TO_WALL),
    NATIVE_EVENT(FB_FEED_SHARE),
    NATIVE_EVENT(FB_UPLOAD_IMAGE),
    NATIVE_EVENT(FB_SHARE_WITH_FRIENDS),
    NATIVE_EVENT(FB_GET_PROFILE_PIC),
    NATIVE_EVENT(FB_GET_USER_DETAILS),
    NATIVE_EVENT(FB_APP_INVITE),
    NATIVE_EVENT(FB_APP_LINK),
    NATIVE_EVENT(FB_DEFERRED_APP_LINK),
    NATIVE_EVENT(FB_DEL_APP_REQUEST),
    NATIVE_EVENT(APPS_FLYER_RECEIVE_Link),
    NATIVE_EVENT(SHARE_FINISH),
    NATIVE_EVENT(IOS_CONTACT),
    NATIVE_EVENT(RECEIVE_MESSAGE),
    NATIVE_EVENT(GOOGLESCORE_REPLY),
    NATIVE_EVENT(SDK_LOGIN),
    NATIVE_EVENT(GET_PRODUCT_DETAILS),
    NATIVE_EVENT(AD_DID_LOAD),
    NATIVE_EVENT(AD_REWARD_START),
    NATIVE_EVENT(AD_COMPLETE),
    NATIVE_EVENT(BIDDING_AD_FINISH),
    NATIVE_EVENT(AD_DID_CLICK),
    NATIVE_EVENT(AD_DID_CLOSE),
    NATIVE_EVENT(AD_Did_FAIL_WITH_ERROR),
    NATIVE_EVENT(FB_AD_DID_LOAD),
    NATIVE_EVENT(FB_AD_COMPLETE),
    NATIVE_EVENT(FB_AD_DID_CLICK),
    NATIVE_EVENT(FB_AD_DID_CLOSE),
    NATIVE_EVENT(FB_AD_Did_FAIL_WITH_ERROR),
    NATIVE_EVENT(IMAGE_SAVE_ERROR),
    NATIVE_EVENT(Apple_LOGIN),
    NATIVE_EVENT(CREATE_DEEP_LINK),
    NATIVE_EVENT(RECEIVED_DEEP_LINK),
    NATIVE_EVENT(ADJUST_RECEIVE_Link),
};
#undef NATIVE_EVENT

ScriptRoutines& RoutinesOf(lua_State* L) {
  ScriptRoutines* routines = ScriptRoutines::Of(L);
  if (routines == nullptr) throw bind::BindError("this VM runs no script routines");
  return *routines;
}

// AddCoroutine(f) runs f as coroutine.start does; AddCoroutine(thread) runs a
// coroutine.create thread from where it stands; a handle (or the thread
// coroutine.start gave) is already running on the host and comes back as it is.
void RegisterRoutineHost(lua_State* L) {
  using Marlo::CoroutineManager;
  bind::Class<CoroutineManager>(L, "Marlo.CoroutineManager")
      .Base<kelvo::Behaviour>()
      .Instance([] { return CoroutineManager::Instance(); })
      .StaticReadOnly("IsValid", [] { return CoroutineManager::IsValid(); })
      .Static(
          "AddCoroutine",
          [](lua_State* vm, bind::ScriptFunction routine) { return RoutinesOf(vm).StartFunction(vm, routine.index); },
          {"routine"})
      .Static("AddCoroutine",
              [](lua_State* vm, LuaThread routine) {
                const kelvo::RoutineHandle handle = RoutinesOf(vm).Adopt(vm, routine.index);
                if (!handle) throw bind::BindError("the thread is not suspended (it is running or dead)");
                return handle;
              },
              {"routine"})
      .Static("AddCoroutine", [](kelvo::RoutineHandle routine) { return routine; }, {"routine"})
      .Static("StopAllCoroutine", [] { CoroutineManager::StopAllCoroutine(); });
}

void RegisterNativeEventConst(lua_State* L) {
  bind::Class<NativeEventConst> cls(L, "NativeEventConst");
  cls.Constructor<>();
  for (const auto& [name, value] : kNativeEvents) {
    cls.StaticReadOnly(name, [value = value] { return std::string(value); });
  }
}

}  // namespace

const bind::Registrations& ScriptHostRegistrations() {
  static const bind::Registrations registrations = [] {
    bind::Registrations list = bind::BindingRegistrations();
    list.push_back(&RegisterScriptClasses);
    return list;
  }();
  return registrations;
}

void RegisterScriptClasses(lua_State* L) {
  RegisterHost(L);
  RegisterInput(L);
  RegisterNativeEventConst(L);
  RegisterRoutineHost(L);
}

}  // namespace LuaFramework
