#include "sdk/SDKMgr.h"

#include "base/Logger.h"
#include "engine/core/game_object.h"
#include "engine/render/texture.h"
#include "sdk/HostBridge.h"
#include "sdk/HostMessages.h"
#include "sdk/SdkHookup.h"

SDKMgr* SDKMgr::Instance() {
  if (!instance.alive()) {
    kelvo::GameObject* host = kelvo::GameObject::Create(kObjectName);
    host->AddComponent<SDKMgr>();  // Awake sets `instance`
  }
  return instance.get();
}

bool SDKMgr::Exists() { return instance.alive(); }

void SDKMgr::Awake() {
  if (instance.alive() && instance.get() != this) {
    kelvo::Object::Destroy(gameObject());
    return;
  }
  instance = kelvo::Handle<SDKMgr>(this);
  using Method = void (SDKMgr::*)(const std::string&);
  const std::pair<const char*, Method> routes[] = {
      {"AndroidNotifyHandle", &SDKMgr::AndroidNotifyHandle},
      {"didReceiveConversionData", &SDKMgr::didReceiveConversionData},
      {"didReceiveConversionDataWithError", &SDKMgr::didReceiveConversionDataWithError},
      {"onAppOpenAttribution", &SDKMgr::onAppOpenAttribution},
      {"onAppOpenAttributionFailure", &SDKMgr::onAppOpenAttributionFailure},
  };
  for (const auto& [name, method] : routes) {
    subscriptions_.push_back(Marlo::HostMessages::Subscribe(kObjectName, name, [method](const std::string& text) {
      if (SDKMgr* live = instance.get()) (live->*method)(text);
    }));
  }
}

void SDKMgr::OnDestroy() {
  for (const auto token : subscriptions_) Marlo::HostMessages::Unsubscribe(token);
  subscriptions_.clear();
  if (instance.get() == this) instance = kelvo::Handle<SDKMgr>();
}

void SDKMgr::AndroidNotifyHandle(const std::string& jsonStr) {
  Marlo::Sdk::INativeRoute* route = Marlo::Sdk::Route();
  if (route == nullptr || !route->NotifyJson(jsonStr)) {
    Logger::Warning("AndroidNotifyHandle :: not intit SDKMoudle ? notifyInfo = " + Marlo::Sdk::LoggedPayload(jsonStr) +
                    " ");
  }
}

void SDKMgr::TextureNotifyHandle(const std::string& isSuc, std::shared_ptr<kelvo::Texture2D> tex) {
  Marlo::Sdk::INativeRoute* route = Marlo::Sdk::Route();
  if (!tex) return;
  if (route == nullptr || !route->NotifyValue(isSuc, std::any(std::move(tex)))) {
    Logger::Warning("TextureNotifyHandle :: not intit SDKMoudle ? id = " + isSuc);
  }
}

void SDKMgr::RegisterOperateType(const std::string& type, const std::string& id) {
  Marlo::Sdk::INativeRoute* route = Marlo::Sdk::Route();
  if (route == nullptr || !route->Register(type, id)) {
    Logger::Warning("[SDKMgr.RegisterOperateType] no NativeModule; " + type + " (" + id + ") is not registered");
  }
}

void SDKMgr::RemoveOperateType(const std::string& type, const std::string& id) {
  if (Marlo::Sdk::INativeRoute* route = Marlo::Sdk::Route()) route->Remove(type, id);
}

// The attribution answers carry install and campaign data: their lines show
// the summary only (the whole text with secrets redacted in developer builds).
void SDKMgr::didReceiveConversionData(const std::string& conversionData) {
  Logger::Log("AppsFlyerTrackerCallbacks:: got conversion data = " + Marlo::Sdk::LoggedPayload(conversionData));
}

void SDKMgr::didReceiveConversionDataWithError(const std::string& error) {
  Logger::Log("AppsFlyerTrackerCallbacks:: got conversion data error = " + error.substr(0, 200));
}

void SDKMgr::onAppOpenAttribution(const std::string& validateResult) {
  Logger::Log("AppsFlyerTrackerCallbacks:: got onAppOpenAttribution  = " + Marlo::Sdk::LoggedPayload(validateResult));
}

void SDKMgr::onAppOpenAttributionFailure(const std::string& error) {
  Logger::Log("AppsFlyerTrackerCallbacks:: got onAppOpenAttributionFailure error = " + error.substr(0, 200));
}
