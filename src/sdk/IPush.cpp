#include "sdk/IPush.h"

#include "sdk/HostBridge.h"

namespace Marlo::IPush {

namespace {
constexpr const char* kPush = "com.secondfury.nativetoolkit.Main";
}

void IPushPluginAndroid::StartService() { Sdk::CallStatic("IPush.StartService", kPush, "StartPushService"); }
void IPushPluginAndroid::SetAlias(const std::string& alias) {
  Sdk::CallStatic("IPush.SetAlias", kPush, "SetAlias", {alias});
}
void IPushPluginAndroid::SetTags(const std::string& tags) {
  Sdk::CallStatic("IPush.SetTags", kPush, "SetTags", {tags});
}
void IPushPluginAndroid::DeleteTag(const std::string& tag) {
  Sdk::CallStatic("IPush.DeleteTag", kPush, "DeleteTag", {tag});
}

// The Android plug-in on a phone's host; the do-nothing base elsewhere.
IPushPluginBase* IPush::plugin() {
  static IPushPluginAndroid android;
  static IPushPluginBase other;
  return Sdk::OnAndroid() ? static_cast<IPushPluginBase*>(&android) : &other;
}

}  // namespace Marlo::IPush
