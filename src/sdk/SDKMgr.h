#pragma once
// "SDKMgr": the engine object the native host answers (AndroidNotifyHandle
// with a JSON text naming its "Method", and the attribution service's four
// conversion callbacks). Its component passes native events to the
// native-callback module "NativeModule" (through the route the core fills
// in) and holds the scripts' registrations of callback ids. Host messages
// reach it while the component lives: it subscribes when created and
// unsubscribes when destroyed, so after a reset exactly one SDKMgr answers.
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace kelvo {
class Texture2D;
}

class SDKMgr : public kelvo::Behaviour {
 public:
  static constexpr const char* kObjectName = "SDKMgr";
  // The live component; creates the engine object "SDKMgr" when there is none.
  static SDKMgr* Instance();
  static bool Exists();

  // The JSON text goes to the native-callback module; without the module
  // the warning "AndroidNotifyHandle :: not intit SDKMoudle ? ..." is logged.
  void AndroidNotifyHandle(const std::string& jsonStr);
  // (callback id, texture) to the module.
  void TextureNotifyHandle(const std::string& isSuc, std::shared_ptr<kelvo::Texture2D> tex);
  void RegisterOperateType(const std::string& type, const std::string& id);
  void RemoveOperateType(const std::string& type, const std::string& id);
  void didReceiveConversionData(const std::string& conversionData);
  void didReceiveConversionDataWithError(const std::string& error);
  void onAppOpenAttribution(const std::string& validateResult);
  void onAppOpenAttributionFailure(const std::string& error);
  void SetDebugLevel(int level) { (void)level; }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  static inline kelvo::Handle<SDKMgr> instance;
  std::vector<std::uint64_t> subscriptions_;
};
