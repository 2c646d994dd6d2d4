/*
 * Links the SDK bridges to the native module and gives them their build settings. Calls arrive at
 * NativeModuleRoute, which looks the module up through the root object and forwards them.
 * InstallSdkEnvironment sets the route and the settings, then points the network test screen's
 * buttons at the phone's settings pages.
 */
#include "core/SdkEnvironment.h"

#include "boot/NetWorkDetectionView.h"
#include "core/AppConst.h"
#include "core/BuildSettings.h"
#include "core/VarorAdiviz.h"
#include "script/NativeModule.h"
#include "sdk/NativeUtils.h"
#include "sdk/SdkHookup.h"

namespace {

Marlo::NativeModule* FindNativeModule() {
  VarorAdiviz* root = VarorAdiviz::Instance();
  return root == nullptr ? nullptr : root->FindModule<Marlo::NativeModule>(Marlo::NativeModule::kName);
}

// Holds no module: each call finds it again, so a reset leaves nothing stale.
class NativeModuleRoute final : public Marlo::Sdk::INativeRoute {
 public:
  // True means only that the module was found and called. Without a root or a module the call is
  // dropped with false.
  bool NotifyJson(const std::string& json) override {
    Marlo::NativeModule* module = FindNativeModule();
    if (module == nullptr) return false;
    module->NotifyHandle(json);
    return true;
  }
  bool NotifyValue(const std::string& id, const std::any& value) override {
    Marlo::NativeModule* module = FindNativeModule();
    if (module == nullptr) return false;
    module->NotifyHandle(id, value);
    return true;
  }
  bool Register(const std::string& type, const std::string& id) override {
    Marlo::NativeModule* module = FindNativeModule();
    if (module == nullptr) return false;
    module->RegisterOperationType(type, id);
    return true;
  }
  bool Remove(const std::string& type, const std::string& id) override {
    Marlo::NativeModule* module = FindNativeModule();
    if (module == nullptr) return false;
    module->RemoveOperationType(type, id);
    return true;
  }
};

}  // namespace

void InstallSdkEnvironment() {
  // Static because SetRoute receives its address, which has to stay valid after this function
  // returns.
  static NativeModuleRoute route;
  Marlo::Sdk::SetRoute(&route);
  Marlo::Sdk::Settings settings;
  // The package name and the debug switch are read now; the service values are looked up at each
  // call.
  settings.appPackageName = BuildSettings::Get("appPackageName");
  settings.debugMode = LuaFramework::AppConst::DebugMode;
  settings.service = [](const std::string& name) { return BuildSettings::ThirdParty(name); };
  Marlo::Sdk::SetSettings(std::move(settings));
  // The network test screen's settings buttons open the phone's settings.
  NetWorkDetectionView::openSystemSettings = &NativeUtils::OpenSysSetting;
  NetWorkDetectionView::openAppSettings = &NativeUtils::OpenAppDetailsSetting;
}
