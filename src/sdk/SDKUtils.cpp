#include "sdk/SDKUtils.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "base/Logger.h"
#include "sdk/HostBridge.h"
#include "sdk/SdkHookup.h"

namespace {

constexpr const char* kShare = "com.tessalworks.social.Share";
constexpr const char* kUtil = "com.tessalworks.util.Util";

// "_runOnUiThread" from any JSON object; text that is not one stops the call.
bool RunsOnUiThread(const std::string& caller, const std::string& jsonData) {
  const nlohmann::json parsed = nlohmann::json::parse(jsonData, nullptr, false);
  if (!parsed.is_object()) throw std::invalid_argument(caller + ": jsonData is not a JSON object");
  const auto flag = parsed.find("_runOnUiThread");
  return flag != parsed.end() && flag->is_string() && flag->get<std::string>() == "true";
}

}  // namespace

SDKForAndroid::SDKForAndroid() { JavaObj(); }

std::optional<Marlo::NativeHost::HostObject> SDKForAndroid::JavaObj() {
  const Marlo::NativeHost::INativeHost* host = &Marlo::NativeHost::Get();
  if (fetchedFrom != host) javaObj.reset();
  if (!javaObj) {
    fetchedFrom = host;
    javaObj = Marlo::Sdk::ChannelSdkObject("SDKForAndroid.getSDkObj");
  }
  return javaObj;
}

int SDKForAndroid::Wrapped(const char* logName, const char* hostMethod, const std::string& jsonData, bool returnsInt) {
  const auto object = JavaObj();
  if (!object) {
    Logger::Warning(std::string("[SDKForAndroid.") + logName + "]javaObj is null!");
    return -1;
  }
  const std::string caller = std::string("SDKUtils.") + hostMethod;
  if (RunsOnUiThread(caller, jsonData)) {
    const Marlo::NativeHost::HostObject target = *object;
    const std::string method = hostMethod;
    const std::string argument = jsonData;
    const Marlo::NativeHost::Result result = Marlo::NativeHost::Get().RunOnUiThread(target, [target, method, argument] {
      // On the UI thread nobody waits for the answer: a failure is logged.
      const auto done = Marlo::NativeHost::Get().Call(target, method, {argument});
      if (!done.ok) Logger::Error("SDKForAndroid." + method + " on the UI thread failed: " + done.error);
    });
    if (!result.ok) {
      if (!result.offered) {
        Logger::Log(caller + ": runOnUiThread not offered by this platform's host (" + result.error + ")");
      } else {
        throw Marlo::Sdk::HostError(caller + ": runOnUiThread: " + result.error);
      }
    }
    return 0;
  }
  const auto value = Marlo::Sdk::CallOn(caller, *object, hostMethod, {jsonData});
  return returnsInt ? Marlo::Sdk::IntOf(value, -1) : 0;
}

int SDKForAndroid::InitSDK(const std::string& jsonData) { return Wrapped("Init", "Init", jsonData, true); }
void SDKForAndroid::Login(const std::string& jsonData) { Wrapped("Login", "Login", jsonData, false); }
void SDKForAndroid::Logout(const std::string& jsonData) { Wrapped("LogOut", "Logout", jsonData, false); }
void SDKForAndroid::Pay(const std::string& jsonData) { Wrapped("Pay", "Pay", jsonData, false); }
void SDKForAndroid::SubmitExtendData(const std::string& jsonData) {
  Wrapped("SubmitExtendData", "SubmitExtendData", jsonData, false);
}
void SDKForAndroid::CreateFloatButton(const std::string& jsonData) {
  Wrapped("CreateFloatButton", "CreateFloatButton", jsonData, false);
}
void SDKForAndroid::DestoryFloatButton(const std::string& jsonData) {
  Wrapped("DestoryFloatButton", "DestoryFloatButton", jsonData, false);
}
void SDKForAndroid::ExitGame(const std::string& jsonData) {
  if (!Marlo::Sdk::OnAndroid()) return;
  Wrapped("ExitGame", "ExitGame", jsonData, false);
}
void SDKForAndroid::Contact(const std::string& jsonData) { Wrapped("Contact", "Contact", jsonData, false); }

void SDKForAndroid::GetProductDetail(const std::string& productNos) {
  if (const auto object = JavaObj())
    Marlo::Sdk::CallOn("SDKUtils.GetProductDetail", *object, "getProductDetail", {productNos});
}

void SDKForAndroid::GotoScorePage(const std::string&) {
  const auto answer = Marlo::Sdk::CallStatic("SDKUtils.GotoScorePage", VtSDK, "GoScorePage",
                                             {Marlo::Sdk::CurrentSettings().appPackageName});
  if (Marlo::Sdk::TextOf(answer) == "false") Marlo::Sdk::Raise({{"Method", "GoogleScoreReply"}});
}

void SDKForAndroid::ShareBySystem(const std::string& jsonData) {
  Marlo::Sdk::CallStatic("SDKUtils.ShareBySystem", kShare, "ShareBySystem", {jsonData});
}

void SDKForAndroid::ShareToApp(const std::string& jsonData) {
  Marlo::Sdk::CallStatic("SDKUtils.ShareToApp", kShare, "ShareToApp", {jsonData});
}

bool SDKForAndroid::IsInstalled(const std::string& packageName) {
  return Marlo::Sdk::BoolOf(Marlo::Sdk::CallStatic("SDKUtils.IsInstalled", kShare, "IsInstalled", {packageName}), true);
}

std::string SDKForAndroid::GetSystemLanguage() {
  return Marlo::Sdk::TextOf(Marlo::Sdk::CallStatic("SDKUtils.GetSystemLanguage", kUtil, "getSystemLanguage"));
}

std::unique_ptr<SDKBase>& SDKUtils::front() {
  static std::unique_ptr<SDKBase> sdk;
  return sdk;
}

SDKBase* SDKUtils::sdk() {
  if (!front()) front() = std::make_unique<SDKForAndroid>();
  return front().get();
}

void SDKUtils::Reset() { front().reset(); }
