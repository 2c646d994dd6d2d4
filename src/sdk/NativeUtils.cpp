#include "sdk/NativeUtils.h"

#include <sys/utsname.h>

#include <nlohmann/json.hpp>

#include "base/Logger.h"
#include "sdk/HostBridge.h"
#include "sdk/SDKMgr.h"

namespace {

constexpr const char* kHost = "com.secondfury.nativetoolkit.NativeToolKitCtr";
constexpr const char* kClipboard = "com.tessalworks.util.ClipboardTools";
constexpr const char* kNotification = "com.tessalworks.util.NotifiCationUtil";

std::optional<Marlo::Sdk::Value> Host(const std::string& className, const std::string& method,
                                      const std::vector<Marlo::Sdk::Value>& args = {}) {
  return Marlo::Sdk::CallStatic("NativeUtils." + method, className, method, args);
}

std::string WithoutBlanks(std::string text) {
  std::erase_if(text, [](unsigned char c) { return std::isspace(c) != 0; });
  return text;
}

}  // namespace

void NativeUtilsForAndroid::Call(const std::string& method) { Host(kHost, method); }
void NativeUtilsForAndroid::Call(const std::string& method, const std::string& argument) {
  Host(kHost, method, {argument});
}
std::string NativeUtilsForAndroid::Text(const std::string& className, const std::string& method) {
  return Marlo::Sdk::TextOf(Host(className, method));
}
bool NativeUtilsForAndroid::Flag(const std::string& className, const std::string& method, bool fallback) {
  return Marlo::Sdk::BoolOf(Host(className, method), fallback);
}

void NativeUtils::InitBattery() { NativeUtilsForAndroid::Call("initBattery"); }
float NativeUtils::GetBattleVal() {
  NativeUtilsForAndroid::Call("getBattery");
  return 100;
}
void NativeUtils::InitWifi() { NativeUtilsForAndroid::Call("initWifi"); }
void NativeUtils::GetWifiVal() { NativeUtilsForAndroid::Call("getWifiState"); }
std::string NativeUtils::GetContact() { return NativeUtilsForAndroid::Text(kHost, "getContact"); }

void NativeUtils::OpenPhoneMessage(const std::string& number, const std::string& content) {
  NativeUtilsForAndroid::Call("openPhoneMessage", nlohmann::json{{"number", number}, {"content", content}}.dump());
}

void NativeUtils::Vibrate() { Marlo::Sdk::Service("Device", "Vibrate"); }

std::string NativeUtils::GetSystemInfo() {
  utsname system{};
  std::string model = "PC";
  std::string os = "Linux";
  if (uname(&system) == 0) {
    model = system.machine;
    os = std::string(system.sysname) + system.release;
  }
  return WithoutBlanks(model + "-" + os);
}

void NativeUtils::CopyToClipboard(const std::string& input) { Host(kClipboard, "copyTextToClipboard", {input}); }
std::string NativeUtils::GetTextFromClipboard() {
  return NativeUtilsForAndroid::Text(kClipboard, "getTextFromClipboard");
}
bool NativeUtils::IsNotifyEnabled() { return NativeUtilsForAndroid::Flag(kHost, "isNotifyEnabled", false); }
void NativeUtils::Jump2Notification() { NativeUtilsForAndroid::Call("jump2Notification"); }
void NativeUtils::GetLocation() { NativeUtilsForAndroid::Call("GetLocation"); }
void NativeUtils::GetSysLocation() { NativeUtilsForAndroid::Call("getSysLocation"); }
bool NativeUtils::IsGpsEnable() { return NativeUtilsForAndroid::Flag(kHost, "isGpsEnable", false); }
void NativeUtils::OpenGPS() { NativeUtilsForAndroid::Call("openGPS"); }

void NativeUtils::OpenSysSetting() {
  try {
    NativeUtilsForAndroid::Call("openSystemUI", nlohmann::json{{"settings", "android.settings.SETTINGS"}}.dump());
  } catch (const std::exception& error) {
    Logger::Error(std::string("NativeUtils.OpenSysSetting: ") + error.what());
  }
}

void NativeUtils::OpenAppDetailsSetting() { NativeUtilsForAndroid::Call("openAppDetailsSetting"); }

void NativeUtils::CallBackToLua(const std::string& args) {
  const nlohmann::json parsed = nlohmann::json::parse(args, nullptr, false);
  if (!parsed.is_object() || !parsed.contains("Method")) {
    Logger::Warning("当前回调参数中找不到NativeEventConst.EVENT_ID_KEY， 回调失败！");
    return;
  }
  SDKMgr::Instance()->AndroidNotifyHandle(parsed.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::string NativeUtils::GetIDFA() { return NativeUtilsForAndroid::Text(kHost, "getAndroidID"); }
std::string NativeUtils::GetUUID() { return NativeUtilsForAndroid::Text(kHost, "getAndroidID"); }
std::int64_t NativeUtils::GetFreeDiskSpace() { return Marlo::Sdk::LongOf(Host(kHost, "GetFreeDiskSpace"), 0); }
bool NativeUtils::GetOpenNotification() {
  return NativeUtilsForAndroid::Flag(kNotification, "OpenNotificationSetting", false);
}
void NativeUtils::GotoSetting() { Host(kNotification, "Gotosettting"); }
