#include "core/VoiceHookup.h"

#include <any>
#include <memory>
#include <string>

#include "base/Logger.h"
#include "core/VarorAdiviz.h"
#include "script/NativeModule.h"
#include "script/bind/BindCore.h"
#include "sdk/NativeHost.h"
#include "voice/MicrophoneManager.h"

namespace LuaFramework {

namespace {

Marlo::NativeModule* FindNativeModule() {
  VarorAdiviz* root = VarorAdiviz::Instance();
  return root == nullptr ? nullptr : root->FindModule<Marlo::NativeModule>(Marlo::NativeModule::kName);
}

// What MicrophoneManager talks to. It holds no module: each call finds the
// module again, so a module removed between the lookup and the call is
// simply not there.
class NativeModuleTarget final : public VoiceNotifyTarget {
 public:
  void NotifyJson(const std::string& json) override {
    if (Marlo::NativeModule* module = FindNativeModule()) module->NotifyHandle(json);
  }
  void Notify(const std::string& method, const VoiceData& data) override {
    // Scripts get their own VoiceData object, shared so it outlives the call.
    if (Marlo::NativeModule* module = FindNativeModule()) {
      module->NotifyHandle(method, std::any(std::make_shared<VoiceData>(data)));
    }
  }
};

VoiceNotifyTarget* LookUpNativeTarget() {
  static NativeModuleTarget target;
  return FindNativeModule() == nullptr ? nullptr : &target;
}

void CallHost(const std::string& className, const std::string& method) {
  const Marlo::NativeHost::Result result = Marlo::NativeHost::Get().CallStatic(className, method, {});
  if (!result.ok) Logger::Warning("[MicrophoneManager] " + className + "." + method + " failed: " + result.error);
}

// The scripts' registration of callback ids for native operation types.
class NativeRoutes {
 public:
  static NativeRoutes* Instance() {
    static NativeRoutes routes;
    return &routes;
  }
  void RegisterOperateType(const std::string& type, const std::string& id) {
    if (Marlo::NativeModule* module = FindNativeModule()) {
      module->RegisterOperationType(type, id);
    } else {
      Logger::Warning("[SDKMgr.RegisterOperateType] no NativeModule; " + type + " (" + id + ") is not registered");
    }
  }
  void RemoveOperateType(const std::string& type, const std::string& id) {
    if (Marlo::NativeModule* module = FindNativeModule()) module->RemoveOperationType(type, id);
  }
};

}  // namespace

void HookUpVoice() {
  MicrophoneManager::SetNativeLookup(&LookUpNativeTarget);
  MicrophoneManager::SetHostCall(&CallHost);
}

void RegisterNativeRoutes(lua_State* L) {
  bind::Class<NativeRoutes>(L, "SDKMgr")
      .Instance([] { return NativeRoutes::Instance(); })
      .Method("RegisterOperateType", &NativeRoutes::RegisterOperateType, {"type", "id"})
      .Method("RemoveOperateType", &NativeRoutes::RemoveOperateType, {"type", "id"});
}

}  // namespace LuaFramework
